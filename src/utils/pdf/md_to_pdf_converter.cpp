#include "utils/pdf/md_to_pdf_converter.h"

#include "design/tokens/report_palette.h"
#include "utils/logger.h"
#include "utils/markdown/markdown_document.h"
#include "utils/pdf/font_locator.h"
#include "utils/pdf/pdf_faces.h"
#include "utils/pdf/pdf_markdown.h"
#include "utils/pdf/pdf_pages.h"
#include "utils/pdf/pdf_text_map.h"
#include "utils/save_file.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QCoreApplication>
#include <QCoro/QCoroThread>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <algorithm>
#include <array>
#include <stdexcept>

const QString MdToPdfConverter::kRiskSentence = QStringLiteral("澜策®为投研辅助工具");
const QString MdToPdfConverter::kRiskHeading = QStringLiteral("⚠️ 风险提示");
const QString MdToPdfConverter::kRiskBlock = QStringLiteral(
    "\n\n---\n\n> **⚠️ 风险提示**\n> "
    "澜策®为投研辅助工具，生成内容仅供参考，不构成任何投资建议。市场有风险，投资需谨慎。\n");

namespace {

const QString kMdToPdfConverterTag = QStringLiteral("MdToPdf");
constexpr qreal kUnit = MdToPdfConverter::kResolution / 72.0;
// Runs left out of one export before it counts as failed: more means the fonts cannot draw the
// report at all.
constexpr int kMostRunsLeftOut = 8;

pdf::FontLocator *&testLocator() {
    static pdf::FontLocator *locator = nullptr;
    return locator;
}

using PageWrittenHook = std::function<void(const MdToPdfConverter::Progress &)>;

// Read on the caller's thread when an export starts; the conversion keeps its own copy.
PageWrittenHook &pageWrittenHook() {
    static PageWrittenHook hook;
    return hook;
}

pdf::FontLocator &locator() {
    return testLocator() ? *testLocator() : pdf::FontLocator::shared();
}

QString appendRiskDisclaimer(const QString &markdown) {
    if (markdown.contains(MdToPdfConverter::kRiskSentence) && markdown.contains(MdToPdfConverter::kRiskHeading))
        return markdown;
    QString s = markdown;
    if (s.endsWith(QLatin1Char('\n'))) s.chop(1);
    while (!s.isEmpty() && s.back().isSpace()) s.chop(1);
    return s + MdToPdfConverter::kRiskBlock;
}

void stopIfCancelled(const MdToPdfConverter::Progress *progress) {
    if (progress && progress->cancelled.load()) throw MdToPdfConverter::Cancelled();
}

// Paints the laid-out document page by page, with the title above and the page numbers below.
void paintPages(QPdfWriter &writer, QTextDocument &doc, const QString &title, const pdf::PdfFonts &fonts,
                MdToPdfConverter::Progress *progress, const PageWrittenHook &pageWritten, QStringList &warnings) {
    using C = MdToPdfConverter;
    const qreal bodyWidth = (C::kPageWidth - 2 * C::kMargin) * kUnit;
    const qreal bodyHeight = (C::kPageHeight - 2 * C::kMargin - C::kHeaderHeight - C::kFooterHeight) * kUnit;
    const qreal left = C::kMargin * kUnit, top = C::kMargin * kUnit;
    doc.setPageSize(QSizeF(bodyWidth, bodyHeight));
    // Rules still unmet after the last round leave text that runs across a page's end written a
    // second time, out of sight: a flaw of the text layer, not lost text.
    const auto afterRound = [progress] {
        stopIfCancelled(progress);
        if (progress) ++progress->layoutRounds;
    };
    if (!pdf::applyPageRules(doc, afterRound))
        warnings << QStringLiteral("分页规则在 %1 轮后仍未稳定").arg(pdf::kPageRuleRounds);
    // A run the pages cannot show whole (a stack of marks taller than a page) is left out for the
    // placeholder, and the rest is saved; a page that would still leave out laid-out text is a
    // failed export, never a saved one.
    int leftOut = 0;
    for (std::optional<pdf::UndrawnRun> lost = pdf::undrawnRun(doc); lost; lost = pdf::undrawnRun(doc)) {
        if (leftOut == kMostRunsLeftOut)
            throw std::runtime_error("laid-out text would not be drawn: " + lost->text.left(40).toStdString());
        ++leftOut;
        pdf::replaceWithPlaceholder(doc, lost->position, lost->length, fonts);
        pdf::applyPageRules(doc, afterRound);
    }
    if (leftOut > 0)
        warnings << QStringLiteral("%1 段文字无法在页面上画出，以 %2 代替")
                        .arg(leftOut)
                        .arg(QString::fromUcs4(std::array{fonts.placeholder()}.data(), 1));
    const int pages = doc.pageCount();
    if (progress) progress->pages = pages;

    const ReportPalette::PdfColors colors = ReportPalette::pdf();
    const QFont small = pdf::pdfFont(fonts.family, 9, false, kUnit);
    const QRectF headerBand(left, top, bodyWidth, C::kHeaderHeight * kUnit);
    const QRectF footerBand(left, (C::kPageHeight - C::kMargin - C::kFooterHeight) * kUnit, bodyWidth,
                            C::kFooterHeight * kUnit);
    const QString shownTitle = QFontMetricsF(small).elidedText(title, Qt::ElideRight, bodyWidth);
    // Room below the last line for a cell's or code block's padding and its border.
    const qreal below = 12 * kUnit;
    const QList<qreal> bottoms = pdf::contentBottoms(doc, pages);
    const QList<qreal> tops = pdf::contentTops(doc, pages);

    QPainter painter;
    if (!painter.begin(&writer)) throw std::runtime_error("the PDF writer cannot start a page");
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, colors.text);
    for (int page = 0; page < pages; ++page) {
        stopIfCancelled(progress);
        if (page > 0 && !writer.newPage()) throw std::runtime_error("the PDF writer cannot add a page");
        painter.setFont(small);
        painter.setPen(colors.titleFooter);
        pdf::drawReadableLine(painter, headerBand, Qt::AlignRight | Qt::AlignTop, shownTitle, small, fonts);
        pdf::drawReadableLine(painter, footerBand, Qt::AlignHCenter | Qt::AlignBottom,
                              QStringLiteral("第 %1 页 / 共 %2 页").arg(page + 1).arg(pages), small, fonts);

        painter.save();
        // Up to the first line of the next page, which Qt would draw here too when it reaches above
        // that page's top.
        const qreal end = std::min({(page + 1) * bodyHeight, bottoms[page] + below, tops[page + 1] - 1});
        const QRectF clip(0, page * bodyHeight, bodyWidth, std::max<qreal>(0, end - page * bodyHeight));
        painter.translate(left, top + C::kHeaderHeight * kUnit - page * bodyHeight);
        painter.setClipRect(clip);
        context.clip = clip;
        doc.documentLayout()->draw(&painter, context);
        painter.restore();
        if (progress) {
            progress->pagesWritten = page + 1;
            if (pageWritten) pageWritten(*progress);
        }
    }
    painter.end();
}

// List items run left to right whatever their script: an item that opens in Arabic or Hebrew
// would be set right to left, its number hanging (from three digits on) past the body's right
// edge. Its text keeps its own order within each line.
void listsLeftToRight(QTextDocument &doc) {
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat format = b.blockFormat();
        const bool item = b.textList() || format.textIndent() < 0;  // numbers hang in the indent
        if (!item || format.layoutDirection() == Qt::LeftToRight) continue;
        cursor.setPosition(b.position());
        QTextBlockFormat direction;
        direction.setLayoutDirection(Qt::LeftToRight);
        cursor.mergeBlockFormat(direction);
    }
    cursor.endEditBlock();
}

struct Converted {
    QByteArray pdf;
    QStringList warnings;  // for the caller's thread to log
};

// The whole conversion in the given fonts, on any thread: it touches no state but its own.
Converted convertWith(const pdf::PdfFonts &fonts, const QString &markdown, const QString &title,
                      MdToPdfConverter::Progress *progress, const PageWrittenHook &pageWritten) {
    using C = MdToPdfConverter;
    const QString text = appendRiskDisclaimer(markdown);
    Converted out;
    // Every character is drawn from the first face that has it; one that none has shows the
    // placeholder, and the export says how many.
    int missing = 0;
    QList<char32_t> missed;
    auto shown = [&](const QString &t) { return fonts.shownText(t, &missing, &missed); };
    markdown::Node tree = pdf::pdfTree(markdown::parse(text, true), shown);
    const QString shownTitle = shown(title);
    if (missing > 0) {
        QStringList points;
        for (const char32_t c : std::as_const(missed).first(std::min<qsizetype>(missed.size(), 8)))
            points << QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
        out.warnings << QStringLiteral("%1 个字符没有可用的字体，以 %2 代替: %3")
                            .arg(missing)
                            .arg(QString::fromUcs4(std::array{fonts.placeholder()}.data(), 1),
                                 points.join(QStringLiteral(", ")));
    }
    markdown::DocumentStyle style = pdf::pdfStyle(fonts.family, kUnit);
    tree = pdf::fitTablesToWidth(tree, style, (C::kPageWidth - 2 * C::kMargin) * kUnit);
    stopIfCancelled(progress);

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        writer.setResolution(C::kResolution);
        writer.setTitle(title);
        // Laid out without a paint device: every size in the style is in the writer's units
        // already (fonts in pixels), and a device would scale lengths by its resolution again.
        QTextDocument doc;
        doc.setUseDesignMetrics(true);
        markdown::build(tree, doc, style);
        listsLeftToRight(doc);
        pdf::useReadableFaces(doc, fonts);
        paintPages(writer, doc, shownTitle, fonts, progress, pageWritten, out.warnings);
    }
    // The writer names no glyph of a character above U+FFFF in the text layer: ours do.
    std::optional<QByteArray> pdf = pdf::withPrivateCodesNamed(buffer.data(), fonts.privateCodesByStem());
    if (!pdf) {
        out.warnings << QStringLiteral("文本层未能补全 U+FFFF 以上的字符");
        out.pdf = buffer.data();
    } else {
        out.pdf = std::move(*pdf);
    }
    return out;
}

void logWarnings(const QStringList &warnings) {
    for (const QString &w : warnings) Logger::w(kMdToPdfConverterTag, w);
}

// What an export's thread leaves for its caller.
struct ExportRun {
    bool noFonts = false;
    Converted result;
    std::exception_ptr error;
};

}  // namespace

void MdToPdfConverter::setFontLocatorForTests(pdf::FontLocator *l) {
    testLocator() = l;
}

void MdToPdfConverter::setPageWrittenHookForTests(std::function<void(const Progress &)> hook) {
    pageWrittenHook() = std::move(hook);
}

QString MdToPdfConverter::appendRiskDisclaimerToMarkdown(const QString &markdown) {
    return appendRiskDisclaimer(markdown);
}

int MdToPdfConverter::Progress::percent() const {
    const int total = pages.load();
    if (total <= 0) return std::min(49, 30 + 5 * layoutRounds.load());
    return std::min(99, 50 + 50 * pagesWritten.load() / total);
}

std::optional<QByteArray> MdToPdfConverter::convert(const QString &markdown, const QString &title, Progress *progress) {
    const std::optional<pdf::PdfFonts> fonts = locator().fonts();
    if (!fonts) return std::nullopt;
    Converted converted = convertWith(*fonts, markdown, title, progress, pageWrittenHook());
    logWarnings(converted.warnings);
    return std::move(converted.pdf);
}

QCoro::Task<std::optional<QString>> MdToPdfConverter::convertAndSave(QString markdown, QString outputPath,
                                                                     QString title,
                                                                     std::shared_ptr<Progress> progress) {
    if (!progress) progress = std::make_shared<Progress>();
    try {
        // The fonts are located and registered on the export's thread too (the first export of a
        // process reads them), so the caller's event loop never waits for them.
        pdf::FontLocator *fontsFrom = &locator();
        auto run = std::make_shared<ExportRun>();
        std::unique_ptr<QThread> thread(
            QThread::create([run, progress, fontsFrom, markdown, title, pageWritten = pageWrittenHook()] {
                try {
                    const std::optional<pdf::PdfFonts> fonts = fontsFrom->fonts();
                    if (!fonts) {
                        run->noFonts = true;
                        return;
                    }
                    stopIfCancelled(progress.get());
                    run->result = convertWith(*fonts, markdown, title, progress.get(), pageWritten);
                } catch (...) {
                    run->error = std::current_exception();
                }
            }));
        QThread *worker = thread.get();
        // A thread still converting when the application quits is stopped and waited for: its
        // document and fonts must not outlive the application.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, worker, [worker, progress] {
            progress->cancelled = true;
            worker->wait();
        });
        thread->start();
        co_await qCoro(worker).waitForFinished();
        thread->wait();
        thread.reset();
        if (run->noFonts) {
            Logger::w(kMdToPdfConverterTag, QStringLiteral("PDF转换失败: convert返回null（字体加载失败）"));
            co_return std::nullopt;
        }
        logWarnings(run->result.warnings);
        if (run->error) std::rethrow_exception(run->error);
        if (progress->cancelled.load()) throw Cancelled();
        QString error;
        const std::optional<QString> saved = SaveFile::writeNew(outputPath, run->result.pdf, &error);
        if (!saved) throw std::runtime_error(error.toStdString());
        co_return *saved;
    } catch (const Cancelled &) {
        Logger::i(kMdToPdfConverterTag, QStringLiteral("PDF导出已取消: ") + outputPath);
    } catch (const std::exception &e) {
        Logger::e(kMdToPdfConverterTag, QStringLiteral("PDF转换/保存异常"), errorText(e));
    }
    co_return std::nullopt;
}
