#include "design/widgets/markdown_view.h"

#include "design/tokens/app_text_style.h"
#include "design/widgets/slim_scroll_bar.h"
#include "utils/markdown/markdown_tables.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextTable>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {

void collectCodeFrames(QTextFrame *frame, QList<QTextFrame *> &out) {
    for (QTextFrame *child : frame->childFrames()) {
        if (child->frameFormat().boolProperty(markdown::kCodeBlockProperty)) out.append(child);
        collectCodeFrames(child, out);
    }
}

// The sideways bar under a block wider than the view.
const SlimScrollBarLook kWideBlockBar{6, {0, 0, 0, 0}, 3, 32};

// How tall a long text is at a width it is not laid out at yet (it is laid out there in slices).
constexpr int kRelaidHeight = 1000;
// How many widths the view remembers its height at (a layout asks for a few in turn).
constexpr qsizetype kKnownHeights = 4;
// How far above its first text a top-level frame may start at most, beyond its top margin.
constexpr qreal kFrameSlack = 64;

// Whether `frame` continues the table part before it (markdown_tables.h).
bool continuesTable(const QTextFrame *frame, int part) {
    const auto *table = qobject_cast<const QTextTable *>(frame);
    return table && part > 0 && table->format().intProperty(markdown::kTablePartProperty) == part;
}

}  // namespace

MarkdownView::MarkdownView(StyleFor style, QWidget *parent)
    : QTextBrowser(parent),
      styleFor_(std::move(style)),
      builder_(std::make_unique<markdown::DocumentBuilder>(*document())),
      slices_(new QTimer(this)) {
    // A slice waits for the events that came meanwhile.
    slices_->setSingleShot(true);
    slices_->setInterval(0);
    connect(slices_, &QTimer::timeout, this, &MarkdownView::layOutSlice);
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
    // The view never scrolls sideways as a whole (a wide block scrolls on its own): paint and hit
    // tests take no sideways offset but that of the block under them.
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
        if (max != 0) horizontalScrollBar()->setRange(0, 0);
    });
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &MarkdownView::scheduleBars);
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
    const markdown::DocumentStyle style = styleFor_(builtBrightness_, builtScale_);
    const bool grows = builds_ > 0 && !long_ && !loading_ && style == style_ && markdown_.startsWith(builtText_);
    style_ = style;
    builtText_ = markdown_;
    if (markdown_.size() >= kLongText && !grows) {
        loadLong();
        return;
    }
    ++generation_;
    loading_ = false;
    dropBuild();
    if (long_) {
        // A short text after a long one: in a document of its own.
        stopLayout();
        long_ = false;
        showDocument(newDocument(), nullptr);
    }
    // Parsed and built in place: while an answer grows only its end is parsed and built again.
    builder_->build(parser_.parse(markdown_), style_);
    ++builds_;
    noteRules();
    heights_.clear();
    updateGeometry();
    viewport()->update();
}

QTextDocument *MarkdownView::newDocument() {
    auto *doc = new QTextDocument(this);
    doc->setUndoRedoEnabled(false);
    doc->setDocumentMargin(0);
    doc->setDefaultFont(document()->defaultFont());
    return doc;
}

void MarkdownView::showDocument(QTextDocument *doc, std::unique_ptr<markdown::DocumentBuilder> builder) {
    QTextDocument *old = document();
    const bool ours = old->parent() == this;
    builder_ = builder ? std::move(builder) : std::make_unique<markdown::DocumentBuilder>(*doc);
    // The browser lays the document out (lazily) and drops its own first one.
    setDocument(doc);
    connect(doc->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &MarkdownView::scheduleBars);
    if (ours && old != doc) delete old;
    heights_.clear();
}

MarkdownView::~MarkdownView() {
    dropBuild();
}

void MarkdownView::noteRules() {
    ruled_ = false;
    for (QTextFrame *f : document()->rootFrame()->childFrames())
        ruled_ =
            ruled_ || (qobject_cast<QTextTable *>(f) && f->frameFormat().hasProperty(markdown::kTablePartProperty));
}

QList<MarkdownView::WideBand> MarkdownView::wideBands() const {
    QList<WideBand> out;
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    const qreal limit = viewport()->width() + 0.5;
    const QList<QTextFrame *> frames = document()->rootFrame()->childFrames();
    for (qsizetype i = 0; i < frames.size(); ++i) {
        // A frame, with the parts of a table that continue it. Top-level frames start at the left
        // edge and hold their margins; the corner Qt gives for a table is its first cell's text,
        // so the height comes from the block after them, which starts where they end.
        const qsizetype first = i;
        while (i + 1 < frames.size() && continuesTable(frames[i + 1], int(i + 1 - first))) ++i;
        qreal height = 0, right = 0;
        for (qsizetype k = first; k <= i; ++k) {
            const QRectF r = layout->frameBoundingRect(frames[k]);
            height += r.height();
            right = std::max(right, r.width());
        }
        if (right <= limit) continue;
        const QTextBlock after = document()->findBlock(frames[i]->lastPosition() + 1);
        if (!after.isValid()) continue;
        const qreal end = layout->blockBoundingRect(after).top();
        const qreal below = frames[i]->frameFormat().bottomMargin();
        out.append({end - height + frames[first]->frameFormat().topMargin(), end - below,
                    frames[first]->frameFormat().leftMargin(), right - limit, below});
    }
    return out;
}

void MarkdownView::scheduleBars() {
    // After the layout that asked for it has finished, and once for many changes.
    if (barsPending_) return;
    barsPending_ = true;
    QMetaObject::invokeMethod(this, &MarkdownView::updateBars, Qt::QueuedConnection);
}

void MarkdownView::updateBars() {
    barsPending_ = false;
    // Once a long text is laid out: each look goes through all of its blocks.
    if (updatingBars_ || layingOut_) return;
    updatingBars_ = true;
    bands_ = wideBands();
    bool added = false;
    while (bars_.size() > bands_.size()) delete bars_.takeLast();
    while (bars_.size() < bands_.size()) {
        auto *bar = new QScrollBar(Qt::Horizontal, viewport());
        bar->setCursor(Qt::ArrowCursor);
        bar->setSingleStep(40);
        connect(bar, &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
        bars_.append(bar);
        added = true;
    }
    if (added) styleBars();
    const int barHeight = kWideBlockBar.width;
    const int yOffset = verticalScrollBar()->value();
    for (qsizetype i = 0; i < bands_.size(); ++i) {
        const WideBand &band = bands_[i];
        QScrollBar *bar = bars_[i];
        const int left = int(band.left);
        bar->setRange(0, int(std::ceil(band.overflow)));
        bar->setPageStep(std::max(1, viewport()->width() - left));
        // In the space below the block, else over the bottom of its last row.
        const int y = band.space >= barHeight + 1 ? int(band.bottom) + 1 : int(band.bottom) - barHeight - 1;
        bar->setGeometry(left, y - yOffset, std::max(0, viewport()->width() - left), barHeight);
        bar->show();
    }
    updatingBars_ = false;
    viewport()->update();
}

void MarkdownView::styleBars() {
    const QString sheet = slimScrollBarSheet(kWideBlockBar, AppTheme::brightnessOf(window()), Qt::Horizontal);
    for (QScrollBar *bar : bars_)
        if (bar->styleSheet() != sheet) bar->setStyleSheet(sheet);
}

QScrollBar *MarkdownView::barAt(qreal y) const {
    for (qsizetype i = 0; i < bands_.size() && i < bars_.size(); ++i)
        if (y >= bands_[i].top && y < bands_[i].bottom + bands_[i].space) return bars_[i];
    return nullptr;
}

qreal MarkdownView::shiftAt(qreal y) const {
    const QScrollBar *bar = barAt(y);
    return bar ? bar->value() : 0;
}

void MarkdownView::restyleIfNeeded() {
    if (builds_ == 0) return;
    if (AppTheme::brightnessOf(window()) != builtBrightness_ || AppTextStyle::scaleFactor(this) != builtScale_)
        rebuild();
}

int MarkdownView::heightForWidth(int width) const {
    if (long_) {
        // A long text is laid out at the view's own width only, in slices (resizeEvent): at another
        // width it is a screen high until laid out there; while the slices go on, it is as high as
        // what they laid out.
        if (width != laidWidth_) return kRelaidHeight;
        if (layingOut_) return int(std::ceil(laidHeight_));
    }
    QTextDocument *doc = document();
    // A width asked for again: as measured, unless the view is at that width and the document was
    // left at another (measured there last).
    for (const QPoint &known : std::as_const(heights_))
        if (known.x() == width && (width != this->width() || doc->textWidth() == width)) return known.y();
    const int height = int(std::ceil(long_ ? doc->size().height() : measuredHeight(width)));
    heights_.removeIf([width](const QPoint &known) { return known.x() == width; });
    heights_.append(QPoint(width, height));
    if (heights_.size() > kKnownHeights) heights_.removeFirst();
    return height;
}

qreal MarkdownView::measuredHeight(int width) const {
    QTextDocument *doc = document();
    // The document as shown, when the view is at that width; else measured on a copy, the view
    // keeping its layout (a layout asks for a few widths before it sets one).
    if (width == viewport()->width() && doc->textWidth() == width) {
        markdown::fitTables(*doc, width);
        return doc->size().height();
    }
    const std::unique_ptr<QTextDocument> copy(doc->clone());
    markdown::fitTables(*copy, width);
    copy->setTextWidth(width);
    return copy->size().height();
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
    const QPointF offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    for (QTextFrame *f : frames) {
        const QRectF r = codeBoxOf(f);
        rects.append(r.translated(offset - QPointF(shiftAt(r.center().y()), 0)));
    }
    return rects;
}

QRectF MarkdownView::codeBoxOf(QTextFrame *frame) const {
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    const QTextFrameFormat ff = frame->frameFormat();
    if (!layingOut_) {
        // The bounding rectangle holds the frame's margins; the box is inside them.
        return layout->frameBoundingRect(frame).adjusted(ff.leftMargin(), ff.topMargin(), -ff.rightMargin(),
                                                         -ff.bottomMargin());
    }
    // While the slices go on (the frame's rectangle would have all of the text laid out first):
    // its text's, with the padding around it.
    const qreal inset = ff.padding() + ff.border();
    const QRectF first = layout->blockBoundingRect(document()->findBlock(frame->firstPosition()));
    const QRectF last = layout->blockBoundingRect(document()->findBlock(frame->lastPosition()));
    return QRectF(QPointF(first.left() - inset, first.top() - inset),
                  QPointF(first.right() + inset, last.bottom() + inset));
}

std::pair<qsizetype, qsizetype> MarkdownView::framesMeeting(const QList<QTextFrame *> &frames,
                                                            const QRectF &clip) const {
    QTextDocument *doc = document();
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    // Of the frames laid out: the place of any other would lay out all of the text before it.
    const auto laid = layingOut_
                          ? std::partition_point(frames.begin(), frames.end(),
                                                 [this](const QTextFrame *f) { return f->lastPosition() < laidTo_; })
                          : frames.end();
    // A frame ends where the block after it starts.
    const auto first = std::partition_point(frames.begin(), laid, [&](const QTextFrame *f) {
        const QTextBlock after = doc->findBlock(f->lastPosition() + 1);
        return after.isValid() && layout->blockBoundingRect(after).top() < clip.top();
    });
    auto last = first;
    while (last != laid) {
        const QTextFrame *f = *last;
        const qreal top = layout->blockBoundingRect(doc->findBlock(f->firstPosition())).top() -
                          f->frameFormat().topMargin() - kFrameSlack;
        if (top > clip.bottom()) break;
        ++last;
    }
    return {first - frames.begin(), last - frames.begin()};
}

QVariant MarkdownView::loadResource(int, const QUrl &) {
    // Nothing is ever fetched: no image, style sheet or other document.
    return {};
}

void MarkdownView::paintEvent(QPaintEvent *event) {
    // With no wide band and no table to rule, the browser paints the text (over the code boxes).
    const int yOffset = verticalScrollBar()->value();
    const QRect dirty = event->rect();
    if (bands_.isEmpty() && !ruled_) {
        if (!style_.codeBlockBoxInDocument) {
            QPainter p(viewport());
            paintCodeBoxes(p, QRectF(dirty).translated(0, yOffset));
        }
        QTextBrowser::paintEvent(event);
        return;
    }
    // Otherwise the text as the browser draws it, with the tables' grids, each wide band moved by
    // its own bar; one painter for all of it.
    QPainter p(viewport());
    if (!style_.codeBlockBoxInDocument) paintCodeBoxes(p, QRectF(dirty).translated(0, yOffset));
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    QAbstractTextDocumentLayout::PaintContext context = paintContext();
    QRegion rest(dirty);
    QList<std::pair<QRect, qreal>> strips;
    for (qsizetype i = 0; i < bands_.size() && i < bars_.size(); ++i) {
        const WideBand &band = bands_[i];
        const QRect strip(0, int(std::floor(band.top)) - yOffset, viewport()->width(),
                          int(std::ceil(band.bottom + band.space - std::floor(band.top))));
        rest -= strip;
        strips.append({strip & dirty, bars_[i]->value()});
    }
    if (!rest.isEmpty()) {
        p.save();
        if (!strips.isEmpty()) p.setClipRegion(rest);
        p.translate(0, -yOffset);
        context.clip = QRectF(rest.boundingRect()).translated(0, yOffset);
        layout->draw(&p, context);
        paintTableGrids(p, context.clip);
        p.restore();
    }
    for (const auto &[strip, shift] : strips) {
        if (strip.isEmpty()) continue;
        p.save();
        p.setClipRect(strip);
        p.translate(-shift, -yOffset);
        context.clip = QRectF(strip).translated(shift, yOffset);
        layout->draw(&p, context);
        paintTableGrids(p, context.clip);
        p.restore();
    }
}

void MarkdownView::paintCodeBoxes(QPainter &p, const QRectF &clip) const {
    // Those of the frames in the clip (document coordinates), and of the frames inside them.
    const QList<QTextFrame *> top = document()->rootFrame()->childFrames();
    const auto [first, last] = framesMeeting(top, clip);
    QList<QTextFrame *> frames;
    for (qsizetype i = first; i < last; ++i) {
        if (top[i]->frameFormat().boolProperty(markdown::kCodeBlockProperty)) frames.append(top[i]);
        collectCodeFrames(top[i], frames);
    }
    if (frames.isEmpty()) return;
    const QPointF offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    QList<QRectF> rects;
    for (QTextFrame *f : std::as_const(frames)) {
        const QRectF r = codeBoxOf(f);
        rects.append(r.translated(offset - QPointF(shiftAt(r.center().y()), 0)));
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    for (const QRectF &r : rects) {
        QPainterPath path;
        const QRectF box = r.adjusted(0.5, 0.5, -0.5, -0.5);
        path.addRoundedRect(box, style_.codeBlockRadius, style_.codeBlockRadius);
        p.fillPath(path, style_.codeBlockBackground);
        if (style_.codeBlockBorder.isValid()) {
            p.setPen(QPen(style_.codeBlockBorder, 1));
            p.drawPath(path);
        }
    }
    p.restore();
}

void MarkdownView::paintTableGrids(QPainter &p, const QRectF &clip) const {
    // The grid of the tables built in parts, which carry no borders (markdown_tables.h); of those in
    // the clip.
    const QList<QTextFrame *> frames = document()->rootFrame()->childFrames();
    const auto [first, last] = framesMeeting(frames, clip);
    for (qsizetype k = first; k < last; ++k) {
        auto *part = qobject_cast<QTextTable *>(frames[k]);
        if (!part || !part->format().hasProperty(markdown::kTablePartProperty)) continue;
        const markdown::TableGrid grid = markdown::tableGrid(*part);
        if (grid.rows.size() < 2 || grid.columns.size() < 2) continue;
        if (grid.rows.first() > clip.bottom() + 1 || grid.rows.last() < clip.top() - 1) continue;
        // Whole pixels; the last column's line and the table's last line inside the box. A part
        // that another continues leaves its bottom line to that one's top.
        const bool continued =
            k + 1 < frames.size() &&
            continuesTable(frames[k + 1], part->format().intProperty(markdown::kTablePartProperty) + 1);
        const int line = std::max(1, int(std::round(style_.tableBorderWidth)));
        const int left = int(std::floor(grid.columns.first())), right = int(std::floor(grid.columns.last())) - line;
        const int top = int(std::floor(grid.rows.first()));
        const int bottom = int(std::floor(grid.rows.last())) - (continued ? 0 : line);
        // Lines as fills of whole pixels: Qt's fast path for an opaque colour.
        for (qsizetype i = 0; i + (continued ? 1 : 0) < grid.rows.size(); ++i) {
            const int y = i + 1 == grid.rows.size() ? bottom : int(std::floor(grid.rows[i]));
            if (y >= clip.top() - line && y <= clip.bottom() + line)
                p.fillRect(QRect(left, y, right - left + line, line), style_.tableBorder);
        }
        const int from = std::max(top, int(std::floor(clip.top())) - line);
        const int to = std::min(bottom + line, int(std::ceil(clip.bottom())) + line);
        if (to > from)
            for (qsizetype i = 0; i < grid.columns.size(); ++i) {
                const int x = i + 1 == grid.columns.size() ? right : int(std::floor(grid.columns[i]));
                p.fillRect(QRect(x, from, line, to - from), style_.tableBorder);
            }
    }
}

QAbstractTextDocumentLayout::PaintContext MarkdownView::paintContext() const {
    // As the browser paints: its palette, and the selection in the highlight colours.
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    const QTextCursor cursor = textCursor();
    if (cursor.hasSelection()) {
        const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = cursor;
        selection.format.setBackground(palette().brush(group, QPalette::Highlight));
        selection.format.setForeground(palette().brush(group, QPalette::HighlightedText));
        context.selections.append(selection);
    }
    return context;
}

void MarkdownView::changeEvent(QEvent *event) {
    QTextBrowser::changeEvent(event);
    // A new font has Qt lay a document out anew, lazily: a long one is laid out in slices.
    if ((event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange) && long_)
        startLayout(kRelaidHeight);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        restyleIfNeeded();
        styleBars();
    }
}

void MarkdownView::resizeEvent(QResizeEvent *event) {
    if (long_ && event->oldSize().width() != event->size().width()) {
        // A long text is laid out anew in slices: the browser would lay out all of it now, as high
        // as the view was. Without a page size Qt drops the layout and lays nothing out while the
        // tables take their widths.
        QAbstractScrollArea::resizeEvent(event);
        QTextDocument *doc = document();
        doc->setPageSize(QSizeF());
        markdown::fitTables(*doc, event->size().width());
        doc->setPageSize(QSizeF(viewport()->width(), -1));
        startLayout(kRelaidHeight);
        restyleIfNeeded();
        return;
    }
    // Tables built in parts take their widths for the new width before the browser lays it out.
    markdown::fitTables(*document(), event->size().width());
    QTextBrowser::resizeEvent(event);
    restyleIfNeeded();
    scheduleBars();
}

bool MarkdownView::forwardShifted(QEvent *event) {
    // A pointer over a wide band points into the band as it is scrolled.
    const int yOffset = verticalScrollBar()->value();
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: {
            auto *e = static_cast<QMouseEvent *>(event);
            const qreal shift = shiftAt(e->position().y() + yOffset);
            if (shift == 0) return false;
            QMouseEvent moved(e->type(), e->position() + QPointF(shift, 0), e->scenePosition(), e->globalPosition(),
                              e->button(), e->buttons(), e->modifiers(), e->pointingDevice());
            QTextBrowser::viewportEvent(&moved);
            event->setAccepted(moved.isAccepted());
            return true;
        }
        case QEvent::ContextMenu: {
            auto *e = static_cast<QContextMenuEvent *>(event);
            const qreal shift = shiftAt(e->pos().y() + yOffset);
            if (shift == 0) return false;
            QContextMenuEvent moved(e->reason(), e->pos() + QPoint(int(shift), 0), e->globalPos(), e->modifiers());
            QTextBrowser::viewportEvent(&moved);
            event->setAccepted(moved.isAccepted());
            return true;
        }
        default:
            return false;
    }
}

bool MarkdownView::viewportEvent(QEvent *event) {
    if (forwardShifted(event)) return true;
    if (event->type() == QEvent::Wheel) {
        // A sideways turn over a wide band scrolls it (Shift turns the wheel sideways).
        auto *wheel = static_cast<QWheelEvent *>(event);
        const QPoint pixels = wheel->pixelDelta(), angle = wheel->angleDelta();
        int sideways = !pixels.isNull() ? pixels.x() : angle.x() / 2;
        if (sideways == 0 && (wheel->modifiers() & Qt::ShiftModifier))
            sideways = !pixels.isNull() ? pixels.y() : angle.y() / 2;
        if (sideways != 0) {
            if (QScrollBar *bar = barAt(wheel->position().y() + verticalScrollBar()->value())) {
                bar->setValue(bar->value() - sideways);
                event->accept();
                return true;
            }
        }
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
