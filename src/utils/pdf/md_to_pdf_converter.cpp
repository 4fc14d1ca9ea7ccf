#include "utils/pdf/md_to_pdf_converter.h"

#include "design/tokens/report_palette.h"
#include "utils/logger.h"
#include "utils/pdf/font_locator.h"
#include "utils/pdf/pdf_faces.h"
#include "utils/pdf/pdf_markdown.h"
#include "utils/pdf/pdf_report.h"
#include "utils/pdf/pdf_text_map.h"
#include "utils/save_file.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCoro/QCoroThread>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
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
// How far past the body's sides the page draws: ink that overhangs its line a little (a mark, an
// italic) is drawn into the margin, not cut.
constexpr qreal kSideRoom = 20 * kUnit;

pdf::FontLocator *&testLocator() {
    static pdf::FontLocator *locator = nullptr;
    return locator;
}

using StepHook = std::function<void(const MdToPdfConverter::Progress &)>;

// Read on the caller's thread when an export starts; the conversion keeps its own copy.
StepHook &stepHook() {
    static StepHook hook;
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

// Laid-out text the pages would not show.
struct Undrawn : std::runtime_error {
    explicit Undrawn(const QString &t)
        : std::runtime_error("laid-out text would not be drawn: " + t.toStdString()), text(t) {}
    QString text;
};

// The written file could not be saved.
struct NotWritten : std::runtime_error {
    explicit NotWritten(const QString &error) : std::runtime_error(error.toStdString()), reason(error) {}
    QString reason;
};

void stopIfCancelled(const MdToPdfConverter::Progress *progress) {
    if (progress && progress->cancelled.load()) throw MdToPdfConverter::Cancelled();
}

// Paints the report's pages, with the title above and the page numbers below.
void paintPages(QPdfWriter &writer, pdf::ReportLayout &report, const QString &title, const pdf::PdfFonts &fonts,
                MdToPdfConverter::Progress *progress, const StepHook &stepped) {
    using C = MdToPdfConverter;
    const qreal bodyWidth = (C::kPageWidth - 2 * C::kMargin) * kUnit;
    const QPointF body(C::kMargin * kUnit, (C::kMargin + C::kHeaderHeight) * kUnit);
    const ReportPalette::PdfColors colors = ReportPalette::pdf();
    const QFont small = pdf::pdfFont(fonts.family, 9, false, kUnit);
    const QRectF headerBand(body.x(), C::kMargin * kUnit, bodyWidth, C::kHeaderHeight * kUnit);
    const QRectF footerBand(body.x(), (C::kPageHeight - C::kMargin - C::kFooterHeight) * kUnit, bodyWidth,
                            C::kFooterHeight * kUnit);
    const QString shownTitle = QFontMetricsF(small).elidedText(title, Qt::ElideRight, bodyWidth);
    const int count = int(report.pages().size());

    QPainter painter;
    if (!painter.begin(&writer)) throw std::runtime_error("the PDF writer cannot start a page");
    for (int page = 0; page < count; ++page) {
        stopIfCancelled(progress);
        if (page > 0 && !writer.newPage()) throw std::runtime_error("the PDF writer cannot add a page");
        painter.setFont(small);
        painter.setPen(colors.titleFooter);
        pdf::drawReadableLine(painter, headerBand, Qt::AlignRight | Qt::AlignTop, shownTitle, small, fonts);
        pdf::drawReadableLine(painter, footerBand, Qt::AlignHCenter | Qt::AlignBottom,
                              QStringLiteral("第 %1 页 / 共 %2 页").arg(page + 1).arg(count), small, fonts);
        report.paintBody(painter, page, body, kSideRoom);
        if (progress) {
            progress->pagesWritten = page + 1;
            if (stepped) stepped(*progress);
        }
    }
    painter.end();
}

struct Converted {
    QByteArray pdf;
    QStringList warnings;  // for the caller's thread to log
    int missing = 0;
};

// The whole conversion in the given fonts, on any thread: it touches no state but its own.
Converted convertWith(const pdf::PdfFonts &fonts, const QString &markdown, const QString &title,
                      MdToPdfConverter::Progress *progress, const StepHook &stepped) {
    using C = MdToPdfConverter;
    const QString text = appendRiskDisclaimer(markdown);
    Converted out;
    // Every character is drawn from the first face that has it; one that none has shows the
    // placeholder, and the export says how many.
    QList<char32_t> missed;
    auto shown = [&](const QString &t) { return fonts.shownText(t, &out.missing, &missed); };
    // Per mille of the report read: parsed, then in the fonts' text, then its tables fitted and laid
    // out (the shares of a report of many tables).
    constexpr int kParsed = 320, kShown = 410;
    auto prepared = [progress, &stepped](int perMille) {
        stopIfCancelled(progress);
        if (!progress) return;
        progress->prepared = perMille;
        if (stepped) stepped(*progress);
    };
    const markdown::Node parsed = markdown::parse(text, true);
    prepared(kParsed);
    const markdown::Node tree = pdf::pdfTree(parsed, shown);
    const QString shownTitle = shown(title);
    if (out.missing > 0) {
        QStringList points;
        for (const char32_t c : std::as_const(missed).first(std::min<qsizetype>(missed.size(), 8)))
            points << QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
        out.warnings << QStringLiteral("%1 个字符没有可用的字体，以 %2 代替: %3")
                            .arg(out.missing)
                            .arg(QString::fromUcs4(std::array{fonts.placeholder()}.data(), 1),
                                 points.join(QStringLiteral(", ")));
    }
    prepared(kShown);
    const qreal bodyWidth = (C::kPageWidth - 2 * C::kMargin) * kUnit;
    const qreal bodyHeight = (C::kPageHeight - 2 * C::kMargin - C::kHeaderHeight - C::kFooterHeight) * kUnit;
    pdf::ReportLayout::Steps steps;
    steps.tables = [&prepared](qreal done) { prepared(kShown + int((1000 - kShown) * done)); };
    steps.built = [progress, &stepped](qreal done) {
        stopIfCancelled(progress);
        if (!progress) return;
        progress->prepared = 1000;  // (with no tables, the tables' share is done too)
        progress->built = int(1000 * done);
        if (stepped) stepped(*progress);
    };
    steps.laidOut = [progress, &stepped](qreal done) {
        stopIfCancelled(progress);
        if (!progress) return;
        progress->laidOut = int(1000 * done);
        if (stepped) stepped(*progress);
    };
    pdf::ReportLayout report(tree, fonts, bodyWidth, bodyHeight, kUnit, steps);
    if (progress) progress->pages = int(report.pages().size());
    if (report.tightened() > 0)
        out.warnings << QStringLiteral("%1 处过宽的文字已缩小以放入页面").arg(report.tightened());
    // Text the pages would not show is a failed export, never a saved one.
    if (const std::optional<QString> lost = report.undrawn(kSideRoom)) throw Undrawn(lost->left(40));

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        writer.setResolution(C::kResolution);
        writer.setTitle(title);
        paintPages(writer, report, shownTitle, fonts, progress, stepped);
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
    QString placeholder;
    Converted result;
    std::optional<QString> saved;
    QString writeError;
    std::exception_ptr error;
};

}  // namespace

void MdToPdfConverter::setFontLocatorForTests(pdf::FontLocator *l) {
    testLocator() = l;
}

void MdToPdfConverter::setStepHookForTests(std::function<void(const Progress &)> hook) {
    stepHook() = std::move(hook);
}

QString MdToPdfConverter::appendRiskDisclaimerToMarkdown(const QString &markdown) {
    return appendRiskDisclaimer(markdown);
}

int MdToPdfConverter::Progress::percent() const {
    // The shares of a long report's time: reading it and laying out its tables, building its
    // blocks, laying them out, writing the pages.
    constexpr int kPrepared = 29, kBuilt = 10, kLaidOut = 18, kWritten = 42;
    const int total = pages.load();
    const int writing = total > 0 ? kWritten * pagesWritten.load() / total : 0;
    return std::min(99,
                    (kPrepared * prepared.load() + kBuilt * built.load() + kLaidOut * laidOut.load()) / 1000 + writing);
}

std::optional<QByteArray> MdToPdfConverter::convert(const QString &markdown, const QString &title, Progress *progress) {
    const std::optional<pdf::PdfFonts> fonts = locator().fonts();
    if (!fonts) return std::nullopt;
    Converted converted = convertWith(*fonts, markdown, title, progress, stepHook());
    logWarnings(converted.warnings);
    return std::move(converted.pdf);
}

QCoro::Task<MdToPdfConverter::Saved> MdToPdfConverter::save(QString markdown, QString outputPath, QString title,
                                                            std::shared_ptr<Progress> progress) {
    if (!progress) progress = std::make_shared<Progress>();
    Saved result;
    try {
        // The fonts are located and registered on the export's thread too (the first export of a
        // process reads them), and the file is written there, so the caller's event loop never
        // waits for either.
        pdf::FontLocator *fontsFrom = &locator();
        auto run = std::make_shared<ExportRun>();
        std::unique_ptr<QThread> thread(
            QThread::create([run, progress, fontsFrom, markdown, title, outputPath, stepped = stepHook()] {
                try {
                    const std::optional<pdf::PdfFonts> fonts = fontsFrom->fonts();
                    if (!fonts) {
                        run->noFonts = true;
                        return;
                    }
                    stopIfCancelled(progress.get());
                    run->placeholder = QString::fromUcs4(std::array{fonts->placeholder()}.data(), 1);
                    run->result = convertWith(*fonts, markdown, title, progress.get(), stepped);
                    stopIfCancelled(progress.get());
                    run->saved = SaveFile::writeNew(outputPath, run->result.pdf, &run->writeError);
                    run->result.pdf.clear();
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
            result.noFonts = true;
            co_return result;
        }
        logWarnings(run->result.warnings);
        if (run->error) std::rethrow_exception(run->error);
        if (!run->saved) throw NotWritten(run->writeError);
        result.path = run->saved;
        result.missing = run->result.missing;
        result.placeholder = run->placeholder;
    } catch (const Cancelled &) {
        Logger::i(kMdToPdfConverterTag, QStringLiteral("PDF导出已取消: ") + outputPath);
        result.stopped = true;
    } catch (const std::exception &e) {
        Logger::e(kMdToPdfConverterTag, QStringLiteral("PDF转换/保存异常"), errorText(e));
        // The cause in the user's words where it is known.
        if (const auto *undrawn = dynamic_cast<const Undrawn *>(&e))
            result.failure = QStringLiteral("部分文字无法在页面上画出：") + undrawn->text;
        else if (const auto *written = dynamic_cast<const NotWritten *>(&e))
            result.failure = QStringLiteral("无法写入 %1：%2").arg(outputPath, written->reason);
        else
            result.failure = errorText(e);
        if (result.failure.isEmpty()) result.failure = QStringLiteral("未知错误");
    }
    co_return result;
}

QString MdToPdfConverter::Saved::missingNote() const {
    if (!path || missing <= 0) return {};
    return QStringLiteral("（%1 个字符没有可用的字体，以 %2 显示）").arg(missing).arg(placeholder);
}
