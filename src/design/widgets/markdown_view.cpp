#include "design/widgets/markdown_view.h"

#include "design/tokens/app_text_style.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextFrame>
#include <QWheelEvent>
#include <cmath>
#include <memory>

namespace {

void collectCodeFrames(QTextFrame *frame, QList<QTextFrame *> &out) {
    for (QTextFrame *child : frame->childFrames()) {
        if (child->frameFormat().boolProperty(markdown::kCodeBlockProperty)) out.append(child);
        collectCodeFrames(child, out);
    }
}

}  // namespace

MarkdownView::MarkdownView(StyleFor style, QWidget *parent)
    : QTextBrowser(parent), styleFor_(std::move(style)), builder_(*document()) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    // Selectable by mouse only: no caret blinks in an answer.
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QSizePolicy p = sizePolicy();
    p.setHeightForWidth(true);
    setSizePolicy(p);
    // The application's style sheet gives text boxes a fill, a border and padding; this one is text.
    setStyleSheet(QStringLiteral("MarkdownView { background: transparent; border: none; padding: 0px; }"));
    viewport()->setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        if (!followLinks_ || !markdown::isOpenableLink(url)) return;
        Q_EMIT linkOpenRequested(url);
        QDesktopServices::openUrl(url);
    });
}

void MarkdownView::setFollowLinks(bool follow) {
    followLinks_ = follow;
    Qt::TextInteractionFlags flags = Qt::TextSelectableByMouse;
    if (follow) flags |= Qt::LinksAccessibleByMouse;
    setTextInteractionFlags(flags);
}

void MarkdownView::setMarkdown(const QString &text) {
    if (text == markdown_ && builds_ > 0) return;
    markdown_ = text;
    rebuild();
}

void MarkdownView::rebuild() {
    builtBrightness_ = AppTheme::brightnessOf(window());
    builtScale_ = AppTextStyle::scaleFactor(this);
    style_ = styleFor_(builtBrightness_, builtScale_);
    // Built in place: while an answer grows only its last blocks are built again.
    builder_.build(markdown::parse(markdown_), style_);
    ++builds_;
    cachedWidth_ = -1;
    updateGeometry();
    viewport()->update();
}

void MarkdownView::restyleIfNeeded() {
    if (builds_ == 0) return;
    if (AppTheme::brightnessOf(window()) != builtBrightness_ || AppTextStyle::scaleFactor(this) != builtScale_)
        rebuild();
}

int MarkdownView::heightForWidth(int width) const {
    if (width == cachedWidth_) return cachedHeight_;
    QTextDocument *doc = document();
    // The layout is kept at the width asked for last; the view is resized to it right after.
    // Setting the same width again would lay the whole document out anew.
    if (doc->textWidth() != width) doc->setTextWidth(width);
    qreal height = doc->size().height();
    if (doc->textWidth() != width) {
        // The size change made the view lay out its viewport (resized while hidden, as before the
        // first show), which put the document back to the viewport's width: measured on a copy.
        const std::unique_ptr<QTextDocument> copy(doc->clone());
        copy->setTextWidth(width);
        height = copy->size().height();
    }
    cachedWidth_ = width;
    cachedHeight_ = int(std::ceil(height));
    return cachedHeight_;
}

QSize MarkdownView::sizeHint() const {
    const int w = width() > 0 ? width() : 400;
    return QSize(w, heightForWidth(w));
}

QSize MarkdownView::minimumSizeHint() const {
    return QSize(0, 0);
}

QList<QRectF> MarkdownView::codeBlockRects() const {
    QList<QTextFrame *> frames;
    collectCodeFrames(document()->rootFrame(), frames);
    QList<QRectF> rects;
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    const QPointF offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    for (QTextFrame *f : frames) {
        // The bounding rectangle holds the frame's margins; the box is inside them.
        const QTextFrameFormat ff = f->frameFormat();
        const QRectF r = layout->frameBoundingRect(f).adjusted(ff.leftMargin(), ff.topMargin(), -ff.rightMargin(),
                                                               -ff.bottomMargin());
        rects.append(r.translated(offset));
    }
    return rects;
}

QVariant MarkdownView::loadResource(int, const QUrl &) {
    // Nothing is ever fetched: no image, style sheet or other document.
    return {};
}

void MarkdownView::paintEvent(QPaintEvent *event) {
    if (!style_.codeBlockBoxInDocument) {
        const QList<QRectF> rects = codeBlockRects();
        if (!rects.isEmpty()) {
            QPainter p(viewport());
            p.setRenderHint(QPainter::Antialiasing);
            for (const QRectF &r : rects) {
                QPainterPath path;
                const QRectF box = r.adjusted(0.5, 0.5, -0.5, -0.5);
                path.addRoundedRect(box, kCodeBlockRadius, kCodeBlockRadius);
                p.fillPath(path, style_.codeBlockBackground);
                if (style_.codeBlockBorder.isValid()) {
                    p.setPen(QPen(style_.codeBlockBorder, 1));
                    p.drawPath(path);
                }
            }
        }
    }
    QTextBrowser::paintEvent(event);
}

void MarkdownView::changeEvent(QEvent *event) {
    QTextBrowser::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) restyleIfNeeded();
}

void MarkdownView::resizeEvent(QResizeEvent *event) {
    QTextBrowser::resizeEvent(event);
    cachedWidth_ = -1;
    restyleIfNeeded();
}

bool MarkdownView::viewportEvent(QEvent *event) {
    if (event->type() == QEvent::Wheel) {
        // The view never scrolls itself: the turn goes to the scrolling list around it.
        for (QWidget *w = parentWidget(); w; w = w->parentWidget())
            if (auto *area = qobject_cast<QAbstractScrollArea *>(w)) {
                QCoreApplication::sendEvent(area->verticalScrollBar(), event);
                return true;
            }
        event->ignore();
        return false;
    }
    return QTextBrowser::viewportEvent(event);
}
