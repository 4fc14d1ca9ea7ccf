#pragma once

// Markdown reports as A4 PDF documents with Chinese text: the title at the top right of every
// page, "第 x 页 / 共 n 页" at the bottom, and the product's risk notice appended once. Also the
// rule that appends that notice to a saved Markdown report.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace pdf {
class FontLocator;
}

class MdToPdfConverter {
public:
    MdToPdfConverter() = delete;

    static const QString kRiskSentence;  // "澜策®为投研辅助工具"
    static const QString kRiskHeading;   // "⚠️ 风险提示"
    static const QString kRiskBlock;     // the rule and the quoted notice that are appended

    // The text unchanged when it holds both markers; else without its trailing white space and
    // with the notice block appended.
    static QString appendRiskDisclaimerToMarkdown(const QString &markdown);

    // What a running export has done, shared by the thread that converts and its caller, and the
    // caller's way to stop it (the conversion stops at its next step: the report parsed, a table
    // laid out, a few blocks built or laid out, or a page written).
    struct Progress {
        std::atomic<int> prepared{0};  // per mille of the report read and its tables laid out
        std::atomic<int> built{0};     // per mille of the report's blocks built
        std::atomic<int> laidOut{0};   // per mille of the document laid out
        std::atomic<int> pages{0};     // the document's pages, once they are cut
        std::atomic<int> pagesWritten{0};
        std::atomic<bool> cancelled{false};
        // 0..99 while it runs, moving with each of those steps.
        int percent() const;
    };
    // Raised by a conversion whose Progress was cancelled.
    struct Cancelled : std::runtime_error {
        Cancelled() : std::runtime_error("the export was cancelled") {}
    };

    // The PDF of the text (the notice appended), or none when no Chinese font can be loaded.
    // Characters the Chinese font lacks are drawn from the fallback faces; one that no face has
    // shows the placeholder (U+FFFD), with a warning that counts them; a letter too wide for any
    // line is set smaller. Other failures are raised.
    static std::optional<QByteArray> convert(const QString &markdown, const QString &title,
                                             Progress *progress = nullptr);

    // What a save gave.
    struct Saved {
        std::optional<QString> path;  // the file written
        int missing = 0;              // characters no face has, drawn as the placeholder
        QString placeholder;          // that placeholder
        bool noFonts = false;         // no Chinese font could be loaded
        bool stopped = false;         // stopped through its Progress
        QString failure;              // the cause when it failed otherwise, for the user
        // For the user after a saved path: "（N 个字符没有可用的字体，以 � 显示）", or empty.
        QString missingNote() const;
    };
    // Converts and writes the PDF to `outputPath`, or, when that name is taken, to its first free
    // numbered name ("报告 (1).pdf"): nothing in the user's folder is replaced. The conversion and
    // the write run on a thread of their own, so the caller's event loop goes on; `progress`
    // follows it and can stop it, and then nothing is written. Failures are logged. Never raises.
    static QCoro::Task<Saved> save(QString markdown, QString outputPath, QString title,
                                   std::shared_ptr<Progress> progress = {});

    // Page geometry in points.
    static constexpr qreal kPageWidth = 595.28, kPageHeight = 841.89, kMargin = 40;
    static constexpr qreal kHeaderHeight = 20, kFooterHeight = 20;  // title and page-number bands
    static constexpr int kResolution = 720;                         // device units: 10 per point

    // Tests: the fonts come from this locator; nullptr: the shared one.
    static void setFontLocatorForTests(pdf::FontLocator *locator);
    // Tests: called on the converting thread after each step of an export with a Progress (blocks
    // built, a part laid out, a page written), so that a test can follow the progress step by step
    // or hold an export midway (a stop asked meanwhile takes effect at the next step); empty: none.
    static void setStepHookForTests(std::function<void(const Progress &progress)> hook);
};
