#pragma once

// A read-only Markdown text: the document of markdown_document.h shown in a text browser that
// grows with its content (no vertical scroll bar of its own; the wheel goes to the page),
// selectable and copyable through the system context menu. It loads no resource, ever. Links are
// followed only when asked, and then only http and https, in the system browser.
//
// A table (or other block) wider than the view scrolls sideways on its own, with a slim bar under
// it and the sideways wheel over it; the text around it stays where it is. Tables built in parts
// (markdown_tables.h) are sized for the view's width.
//
// A long text (a report) is shown at once and laid out without holding the window: its first screen
// is built in a document of its own and shown right away; the whole text is parsed and built into
// another document on a thread of its own, which then takes the first screen's place; and Qt lays
// that document out on the window's thread in slices of a few milliseconds, the view growing as
// they go. (Qt's own lazy layout of a document would take steps of up to 200000 characters, and
// building a long document in place would have Qt look through all of it at every step.) The view
// answers throughout; a text that grows by its end (a streaming answer) is built where it grew. A
// new width lays a long text out again the same way, from its top.

#include "design/theme/app_theme.h"
#include "utils/markdown/markdown_document.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBrowser>
#include <functional>
#include <memory>

class QPainter;
class QScrollBar;
class QTextFrame;
class QTimer;

class MarkdownView : public QTextBrowser {
    Q_OBJECT
public:
    // The style for a brightness and the window's text scale; asked again when either changes.
    using StyleFor = std::function<markdown::DocumentStyle(Brightness brightness, double scale)>;

    explicit MarkdownView(StyleFor style, QWidget *parent = nullptr);
    ~MarkdownView() override;

    // Rebuilds the document when the text differs from the one shown.
    void setMarkdown(const QString &text);
    QString markdown() const { return markdown_; }

    void setFollowLinks(bool follow);
    bool followsLinks() const { return followLinks_; }
    // Whether all of the text is built and laid out (a long one is some time after its first
    // screen shows; laidOut() says when).
    bool isLaidOut() const { return !loading_ && !layingOut_; }
    // How many times the document was built (tests and benchmarks; a long text counts once), and
    // from which top-level block the last build started.
    int buildCount() const { return builds_; }
    int rebuiltFrom() const { return builder_->rebuiltFrom(); }
    // The rounded boxes behind the code blocks, in viewport coordinates.
    QList<QRectF> codeBlockRects() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // From this many characters on, a text is long (built off the window's thread, laid out in
    // slices), unless it grows from the text shown.
    static constexpr int kLongText = 12000;

Q_SIGNALS:
    void linkOpenRequested(const QUrl &url);  // an http(s) link was clicked while links are followed
    void laidOut();                           // a long text is all laid out

protected:
    QVariant loadResource(int type, const QUrl &name) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct LongBuild;

    // A stretch of the view (document coordinates) holding blocks wider than the view.
    struct WideBand {
        qreal top = 0, bottom = 0;  // the blocks' top and their bottom without the space below
        qreal left = 0, overflow = 0;
        qreal space = 0;  // below the blocks
    };

    void rebuild();
    void loadLong();
    void takeBuilt(quint64 generation, const std::shared_ptr<LongBuild> &built);
    void dropBuild();
    QTextDocument *newDocument();
    void showDocument(QTextDocument *document, std::unique_ptr<markdown::DocumentBuilder> builder);
    void startLayout(qreal heightSoFar);
    void layOutSlice();
    void stopLayout();
    // The top-level frames that reach into `clip` (document coordinates), of those laid out: the
    // first and one past the last of `frames` (the root frame's).
    std::pair<qsizetype, qsizetype> framesMeeting(const QList<QTextFrame *> &frames, const QRectF &clip) const;
    QRectF codeBoxOf(QTextFrame *frame) const;
    void noteRules();
    void restyleIfNeeded();
    qreal measuredHeight(int width) const;
    QList<WideBand> wideBands() const;
    void scheduleBars();
    void updateBars();
    void styleBars();
    // How far the band at document height `y` is scrolled, and its bar (null: none there).
    QScrollBar *barAt(qreal y) const;
    qreal shiftAt(qreal y) const;
    QAbstractTextDocumentLayout::PaintContext paintContext() const;
    void paintTableGrids(QPainter &p, const QRectF &clip) const;
    void paintCodeBoxes(QPainter &p, const QRectF &clip) const;
    bool forwardShifted(QEvent *event);

    StyleFor styleFor_;
    markdown::GrowingParser parser_;
    std::unique_ptr<markdown::DocumentBuilder> builder_;  // of the document shown
    markdown::DocumentStyle style_;
    QString markdown_;
    Brightness builtBrightness_ = Brightness::light;
    double builtScale_ = 0;
    bool followLinks_ = false;
    int builds_ = 0;
    mutable QList<QPoint> heights_;  // the height of the document at a few widths (x: width, y: height)
    QList<WideBand> bands_;
    QList<QScrollBar *> bars_;
    bool updatingBars_ = false;
    bool barsPending_ = false;
    bool ruled_ = false;  // the document holds a table built in parts

    // A long text.
    QString builtText_;                    // the text the document was last built from
    bool long_ = false;                    // the document shown holds a long text, laid out in slices
    bool loading_ = false;                 // its first screen is shown while the whole is built
    bool layingOut_ = false;               // its slices go on
    int laidTo_ = 0;                       // the document position they have laid out
    int laidWidth_ = -1;                   // at this width of the view
    qreal laidHeight_ = 0;                 // this high
    quint64 generation_ = 0;               // of the text shown
    std::shared_ptr<LongBuild> building_;  // its build under way
    QTimer *slices_ = nullptr;
};
