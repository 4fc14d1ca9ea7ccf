#include "design/widgets/markdown_view.h"

// The long text of a MarkdownView: its first screen at once, the whole built off the window's
// thread, then laid out on the window's thread in slices.

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>

namespace {

// A long text is built off the window's thread in this many parts (of at least so many top-level
// blocks), and stops between two when dropped.
constexpr int kBuildParts = 16;
constexpr int kFewestBuiltBlocks = 256;
// What a slice of a long text's layout may take of the window's thread (ns), and how far it goes
// at a time until then. A slice lays out at least what Qt lays out at once: two thousand
// characters, then on to its next check point (2000 pixels down).
constexpr qint64 kSliceBudgetNs = 8'000'000;
constexpr int kSliceStep = 1000;
// About how many characters of a long text its first screen holds: a screen or so, no higher than
// Qt lays out at once (kQtStepHeight), so that the whole document shows in its place at once.
constexpr qsizetype kFirstScreen = 1000;
// Qt lays out a document lazily to a check point at least this far down at a time (pixels).
constexpr qreal kQtStepHeight = 2000;

// The first screen of a long text: about kFirstScreen characters, up to the end of a line (any
// block cut there shows its beginning as it would whole; fenced code runs to the end).
QString firstScreenOf(const QString &text) {
    const qsizetype end = text.indexOf(QLatin1Char('\n'), std::min(kFirstScreen, text.size()));
    return end < 0 ? text : text.left(end);
}

// The first block of the document's top level at or after `position` (past the frames around it).
QTextBlock topLevelBlockAt(const QTextDocument &document, int position) {
    QTextBlock block = document.findBlock(position);
    for (QTextFrame *frame = QTextCursor(block).currentFrame(); block.isValid() && frame != document.rootFrame();
         frame = QTextCursor(block).currentFrame()) {
        while (frame->parentFrame() && frame->parentFrame() != document.rootFrame()) frame = frame->parentFrame();
        block = document.findBlock(frame->lastPosition() + 1);
    }
    return block.isValid() ? block : document.lastBlock();
}

}  // namespace

// A long text parsed and built off the window's thread; it stops when the view drops it.
struct MarkdownView::LongBuild {
    markdown::GrowingParser parser;
    std::unique_ptr<QTextDocument> document;
    std::unique_ptr<markdown::DocumentBuilder> builder;
    std::atomic<bool> dropped = false;
};

void MarkdownView::loadLong() {
    const quint64 generation = ++generation_;
    stopLayout();
    loading_ = true;
    parser_ = markdown::GrowingParser();
    // The first screen now: in the document shown, unless that holds a long text.
    if (long_) showDocument(newDocument(), nullptr);
    long_ = false;
    builder_->build(markdown::parse(firstScreenOf(markdown_)), style_);
    ++builds_;
    noteRules();
    updateGeometry();
    viewport()->update();
    // The whole text on a thread of its own, in a document that has no layout yet (its tables
    // measured for the view's width); a text shown meanwhile in its place drops it. The thread
    // ends on its own when the view goes first (the application waits for it).
    dropBuild();
    auto built = std::make_shared<LongBuild>();
    building_ = built;
    QThread *worker =
        QThread::create([built, text = markdown_, style = style_, width = qreal(width()), home = thread()] {
            built->document = std::make_unique<QTextDocument>();
            built->document->setTextWidth(width);
            built->builder = std::make_unique<markdown::DocumentBuilder>(*built->document);
            // In a few parts, to stop soon once dropped.
            const markdown::Node tree = built->parser.parse(text);
            const int blocks = int(tree.children.size());
            const int part = std::max(kFewestBuiltBlocks, blocks / kBuildParts);
            for (int count = 0; !built->dropped && (count < blocks || count == 0);) {
                count = std::min(blocks, count + part);
                built->builder->build(tree, style, count);
                if (blocks == 0) break;
            }
            built->document->moveToThread(home);
        });
    connect(worker, &QThread::finished, this, [this, built, generation] { takeBuilt(generation, built); });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, worker, [worker] { worker->wait(); });
    worker->start();
}

void MarkdownView::dropBuild() {
    if (building_) building_->dropped = true;
    building_.reset();
}

void MarkdownView::takeBuilt(quint64 generation, const std::shared_ptr<LongBuild> &built) {
    if (generation != generation_ || built->dropped || !built->document) return;
    building_.reset();
    loading_ = false;
    long_ = true;
    // The parser knows the text now: a text that grows from it is parsed from its end.
    parser_ = std::move(built->parser);
    QTextDocument *doc = built->document.release();
    doc->setParent(this);
    markdown::fitTables(*doc, width());
    // As high as the first screen until the first slice (Qt lays out more at once).
    const int shown = heightForWidth(width());
    showDocument(doc, std::move(built->builder));
    noteRules();
    startLayout(shown);
}

void MarkdownView::startLayout(qreal heightSoFar) {
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    if (!layingOut_) layout->installEventFilter(this);
    layingOut_ = true;
    laidTo_ = 0;
    laidHeight_ = std::min(heightSoFar, kQtStepHeight);
    laidWidth_ = width();
    slices_->start();
}

void MarkdownView::stopLayout() {
    slices_->stop();
    if (layingOut_) document()->documentLayout()->removeEventFilter(this);
    layingOut_ = false;
}

void MarkdownView::layOutSlice() {
    if (!layingOut_) return;
    QTextDocument *doc = document();
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    const int end = doc->characterCount() - 1;
    QElapsedTimer clock;
    clock.start();
    // A little further each time, up to the end of a block of the top level (which gives the
    // height so far): Qt lays out a step of a few thousand characters when it has to.
    do {
        const QTextBlock block = topLevelBlockAt(*doc, std::min(end, laidTo_ + kSliceStep));
        laidHeight_ = std::max(laidHeight_, layout->blockBoundingRect(block).bottom());
        laidTo_ = block.next().isValid() ? block.position() + block.length() : end;
    } while (laidTo_ < end && clock.nsecsElapsed() < kSliceBudgetNs);
    if (laidTo_ < end) {
        slices_->start();
    } else {
        stopLayout();
        scheduleBars();
        Q_EMIT laidOut();
    }
    heights_.clear();
    updateGeometry();
    viewport()->update();
}

bool MarkdownView::eventFilter(QObject *watched, QEvent *event) {
    // While the slices go on, Qt's own lazy layout of the document waits (its steps grow to 200000
    // characters), and so do its size reports (the slices report the size).
    if (layingOut_ && event->type() == QEvent::Timer && watched == document()->documentLayout()) return true;
    return QTextBrowser::eventFilter(watched, event);
}
