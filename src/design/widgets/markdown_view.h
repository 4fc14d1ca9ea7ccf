#pragma once

// A read-only Markdown text: the document of markdown_document.h shown in a text browser that
// grows with its content (no vertical scroll bar of its own; the wheel goes to the page),
// selectable and copyable through the system context menu. It loads no resource, ever. Links are
// followed only when asked, and then only http and https, in the system browser.
//
// A table (or other block) wider than the view scrolls sideways on its own, with a slim bar under
// it and the sideways wheel over it; the text around it stays where it is. Tables built in parts
// (markdown_tables.h) are sized for the view's width.

#include "design/theme/app_theme.h"
#include "utils/markdown/markdown_document.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBrowser>
#include <functional>

class QPainter;
class QScrollBar;

class MarkdownView : public QTextBrowser {
    Q_OBJECT
public:
    // The style for a brightness and the window's text scale; asked again when either changes.
    using StyleFor = std::function<markdown::DocumentStyle(Brightness brightness, double scale)>;

    explicit MarkdownView(StyleFor style, QWidget *parent = nullptr);

    // Rebuilds the document when the text differs from the one shown.
    void setMarkdown(const QString &text);
    QString markdown() const { return markdown_; }

    void setFollowLinks(bool follow);
    bool followsLinks() const { return followLinks_; }
    // How many times the document was built (tests and benchmarks), and from which top-level block
    // the last build started.
    int buildCount() const { return builds_; }
    int rebuiltFrom() const { return builder_.rebuiltFrom(); }
    // The rounded boxes behind the code blocks, in viewport coordinates.
    QList<QRectF> codeBlockRects() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void linkOpenRequested(const QUrl &url);  // an http(s) link was clicked while links are followed

protected:
    QVariant loadResource(int type, const QUrl &name) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    // A stretch of the view (document coordinates) holding blocks wider than the view.
    struct WideBand {
        qreal top = 0, bottom = 0;  // the blocks' top and their bottom without the space below
        qreal left = 0, overflow = 0;
        qreal space = 0;  // below the blocks
    };

    void rebuild();
    void restyleIfNeeded();
    QList<WideBand> wideBands() const;
    void scheduleBars();
    void updateBars();
    void styleBars();
    // How far the band at document height `y` is scrolled, and its bar (null: none there).
    QScrollBar *barAt(qreal y) const;
    qreal shiftAt(qreal y) const;
    QAbstractTextDocumentLayout::PaintContext paintContext() const;
    void paintTableGrids(QPainter &p, const QRectF &clip) const;
    void paintCodeBoxes(QPainter &p) const;
    bool forwardShifted(QEvent *event);

    StyleFor styleFor_;
    markdown::GrowingParser parser_;
    markdown::DocumentBuilder builder_;
    markdown::DocumentStyle style_;
    QString markdown_;
    Brightness builtBrightness_ = Brightness::light;
    double builtScale_ = 0;
    bool followLinks_ = false;
    int builds_ = 0;
    mutable int cachedWidth_ = -1;
    mutable int cachedHeight_ = 0;
    QList<WideBand> bands_;
    QList<QScrollBar *> bars_;
    bool updatingBars_ = false;
    bool barsPending_ = false;
};
