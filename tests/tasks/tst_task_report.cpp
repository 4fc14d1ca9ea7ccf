// The report viewer (content, empty, failed, the download in every state, what a report may not do,
// its size, a long report shown at once and laid out while the window answers) and the export
// (names, the risk notice once, Markdown and PDF files read back, the failures and the toasts, the
// private temporary folder, the format dialog), against the stand-in; screenshots of the viewer in
// both themes. A running export's progress: tst_task_export_progress.
#include "design/tokens/app_fonts.h"
#include "design/widgets/markdown_view.h"
#include "design/widgets/styled_text.h"
#include "features/tasks/task_export_dialog.h"
#include "features/tasks/task_report_export.h"
#include "features/tasks/task_report_style.h"
#include "features/tasks/task_report_viewer.h"
#include "features/tasks/tasks_page.h"
#include "screenshot.h"
#include "standin/task_state.h"
#include "task_export_fixtures.h"
#include "task_fakes.h"
#include "tasks_page_host.h"
#include "test_env.h"
#include "test_main.h"
#include "user_input.h"
#include "utils/pdf/md_to_pdf_converter.h"

#include <QAbstractButton>
#include <QCoro/QCoroSignal>
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// Returns the file as UTF-8 text, or the literal "<missing>" when it cannot be opened, so a
// missing file shows up plainly in a failed comparison.
QString readText(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<missing>");
    return QString::fromUtf8(f.readAll());
}

// Byte-exact counterpart of readText, for checks where re-encoding would hide a difference (CRLF
// endings, bytes that are not UTF-8).
QByteArray readBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A page-sized host for one viewer.
struct Host {
    // Owns the page. Destroying the Host deletes the page and with it the viewer, its child.
    std::unique_ptr<QWidget> page = std::make_unique<QWidget>();
    // Incremented by the viewer's close callback. The callback only counts, so a "closed" viewer
    // still exists until it is deleted.
    int closed = 0;
    // Every task the viewer asked to export, in request order.
    QList<TaskItem> exported;
    std::function<void()> exporting;  // called as the viewer asks for the export
    // A QPointer, so tests can check that the viewer became null after it was deleted.
    QPointer<TaskReportViewer> viewer;

    // The page is resized and shown before the viewer is made, so the viewer starts inside a
    // visible parent of the given size. An empty fetch, as in viewerContent, leaves the viewer
    // loading from the server's report route.
    explicit Host(const TaskItem &task, TaskReportFetch fetch = {}, QSize size = {1200, 800}) {
        page->resize(size);
        page->show();
        // The arguments are the parent, the task, the close callback, the export callback, and the
        // fetch. The callbacks capture this, so the Host must outlive the viewer's use of them.
        viewer = new TaskReportViewer(
            page.get(), task, [this] { ++closed; },
            [this](const TaskItem &t) {
                // The task is recorded before the hook runs, so the hook sees the export already
                // counted and can sample the viewer's state at the moment of the request.
                exported << t;
                if (exporting) exporting();
            },
            std::move(fetch));
        viewer->show();
    }
};

// Calls `seen` for each event of one type a widget gets.
struct EventCount : QObject {
    // Installs itself as an event filter on the watched widget. It counts for as long as this
    // object lives.
    EventCount(QWidget *watched, QEvent::Type type, std::function<void()> seen) : type(type), seen(std::move(seen)) {
        watched->installEventFilter(this);
    }
    // Returns false, so counting never swallows the event and the widget still paints or handles
    // it.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == type) seen();
        return false;
    }
    QEvent::Type type;
    std::function<void()> seen;
};

// Runs the event loop a turn at a time until `done` holds (or ten seconds pass): a view laid out
// in slices takes one slice a turn.
bool pumpUntil(const std::function<bool()> &done) {
    // Unlike QTRY macros, this loop never sleeps. It runs one processEvents turn and re-checks, so
    // a state that exists only between two layout slices can still be caught.
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 10000) QCoreApplication::processEvents();
    // Re-evaluated rather than remembered, so a timeout returns false and a late success returns
    // true.
    return done();
}

// A fetch the test releases.
struct Held {
    // Shared with every coroutine made by fetch, so the signal object stays alive while a fetch is
    // suspended, even after the Held is gone.
    std::shared_ptr<TaskEndSignal> gate = std::make_shared<TaskEndSignal>();
    // The returned fetch ignores the task id. It waits for the gate's ended signal, then throws a
    // connection error if fail is set, and otherwise returns answer.
    TaskReportFetch fetch(ReportData answer, bool fail = false) {
        return [gate = gate, answer, fail](QString) -> QCoro::Task<ReportData> {
            co_await qCoro(gate.get(), &TaskEndSignal::ended);
            if (fail) throw ApiError(ErrorKind::connectionError, QStringLiteral("断开"));
            co_return answer;
        };
    }
    // Emitting resumes every fetch waiting on this gate. Draining afterwards lets the viewer's
    // continuation run, so the test can check the phase on the very next line.
    void release() {
        Q_EMIT gate->ended();
        drainEvents();
    }
};

// TMPDIR pointed at a folder of the test's own while it lives.
struct TempFolder {
    // Declared before before. The folder therefore exists when the constructor body points TMPDIR
    // at it, and it is removed only after the destructor has restored the old value.
    QTemporaryDir dir;
    // Captured before the constructor changes TMPDIR, which is why it is a member initializer
    // rather than being read in the body.
    QByteArray before = qgetenv("TMPDIR");
    TempFolder() { qputenv("TMPDIR", dir.path().toUtf8()); }
    ~TempFolder() { qputenv("TMPDIR", before); }
    QString path() const { return dir.path(); }
};

}  // namespace

// Qt Test suite for report export and the report viewer. Each private slot is one test, and a slot
// named with _data fills the rows for the slot of the same name. Export tests replace the export's
// dependencies through the Export fixture and then read the written files back. Viewer tests hold
// the report fetch with a Held gate, so each state can be checked before and after the answer
// arrives.
class TestTaskReport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- names and the notice ----

    void exportNames_data() {
        // The test checks the Markdown path; the PDF path is derived from it in exportNames.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("markdown");
        // The colon and the slash each become an underscore and the space stays, giving "报告_ A_B".
        // Then "_" and the day as yyyyMMdd are added: 20250501 for kDay.
        QTest::newRow("colon, space and slash") << "报告: A/B" << kDay << "/out/报告_ A_B_20250501.md";
        // An empty name leaves only the separator and the date.
        QTest::newRow("empty name: the date alone") << "" << kDay << "/out/_20250501.md";
        QTest::newRow("all nine characters")
            << "a\\b/c:d*e?f\"g<h>i|j" << kDay << "/out/a_b_c_d_e_f_g_h_i_j_20250501.md";
        // Dots and CJK text are kept. 9 January 2026 becomes 20260109, so the month and the day
        // are zero-padded.
        QTest::newRow("dots stay, padding") << "v1.2 周报" << QDate(2026, 1, 9) << "/out/v1.2 周报_20260109.md";
    }
    void exportNames() {
        QFETCH(QString, name);
        QFETCH(QDate, day);
        QFETCH(QString, markdown);
        // Computes both target paths from the folder, the name and the day, without writing
        // anything.
        const report_export::Targets t = report_export::targets(QStringLiteral("/out"), name, day);
        QCOMPARE(t.markdown, markdown);
        // The PDF shares the Markdown's base name. chopped(3) drops ".md" before ".pdf" is
        // appended.
        QCOMPARE(t.pdf, markdown.chopped(3) + QStringLiteral(".pdf"));
    }

    // The slash and the colon in the id become underscores, as in file names. The number appears
    // as given, and the pattern ends in XXXXXX.md for the temporary file to fill in.
    void tempName() {
        QCOMPARE(report_export::tempFileTemplate(QStringLiteral("cron/1:x"), 1746057600123),
                 QStringLiteral("quen_task_cron_1_x_1746057600123_XXXXXX.md"));
    }

    void riskNotice_data() {
        // The exact suffix the converter appends. The sentence and the heading are the two markers
        // that, together, count as a notice already present.
        const QString block = MdToPdfConverter::kRiskBlock;
        const QString sentence = QStringLiteral("澜策®为投研辅助工具，仅供参考");
        const QString heading = QStringLiteral("> **⚠️ 风险提示**");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        // The trailing newline is trimmed before the block is appended.
        QTest::newRow("appended") << "# 报告\n\n正文\n"
                                  << "# 报告\n\n正文" + block;
        // Spaces, tabs and blank lines at the end are all trimmed.
        QTest::newRow("trailing white space dropped") << "正文  \n\n\t\n"
                                                      << "正文" + block;
        // Empty input gets the block alone.
        QTest::newRow("empty") << "" << block;
        // Text that already ends with the block comes back unchanged.
        QTest::newRow("already there") << "正文" + block << "正文" + block;
        // Heading and sentence both present, here at the very start, mean the text is returned as
        // is, trailing newline included and not trimmed.
        QTest::newRow("both anywhere: kept as it is") << heading + "\n" + sentence + "\n\n正文\n"
                                                      << heading + "\n" + sentence + "\n\n正文\n";
        // Either marker on its own still gets the full block appended.
        QTest::newRow("the sentence alone is not enough") << sentence << sentence + block;
        QTest::newRow("the heading alone is not enough") << heading << heading + block;
    }
    void riskNotice() {
        QFETCH(QString, text);
        QFETCH(QString, result);
        // Each row's expected result is then fed back in below, which also checks that every
        // result is a fixed point.
        QCOMPARE(MdToPdfConverter::appendRiskDisclaimerToMarkdown(text), result);
        // Added once: a second pass changes nothing.
        QCOMPARE(MdToPdfConverter::appendRiskDisclaimerToMarkdown(result), result);
    }

    // ---- the export ----

    // MD: the report saved under its name and the day, the notice appended once, the toast; the
    // download waited in a private folder that is gone afterwards.
    void exportMarkdown() {
        // Provides the local server, its request log and the captured log lines checked below.
        testenv::TestEnv env;
        QTemporaryDir out;
        // Points TMPDIR at a folder the test can list, to see where the download waited.
        const TempFolder tmp;
        QWidget page;
        Export ex(out.path() + QStringLiteral("/年报/2025"));  // made with its parents
        const TaskItem task = demoRow(QStringLiteral("cron-101"));
        ex.run(&page, task);

        // The name is built from safeName of the task name and the same 20250501 suffix that the
        // exportNames rows expect for kDay.
        const QString target = ex.folder.value() + QLatin1Char('/') + report_export::safeName(task.taskName) +
                               QStringLiteral("_20250501.md");
        const QString report = standin::demoTaskReports().value(QStringLiteral("cron-101"));
        // The saved file is the downloaded report with the notice appended. It is compared after
        // passing through the same function that the export uses.
        QCOMPARE(readText(target), MdToPdfConverter::appendRiskDisclaimerToMarkdown(report));
        // Counting the sentence catches a double append that a plain contains check would miss.
        QCOMPARE(readText(target).count(QStringLiteral("澜策®为投研辅助工具")), 1);
        QCOMPARE(ex.toasts, QStringList{QStringLiteral("报告已保存: ") + target});
        // The export uses the download route, unlike the viewer, which reads from the report
        // route.
        QCOMPARE(env.server().requests().last().path, QStringLiteral("/api/task-center/download/cron-101"));
        QVERIFY(!env.logLines().filter(QStringLiteral("[INFO] [TasksPage] 导出报告 cron-101")).isEmpty());
        // TMPDIR is empty afterwards, hidden entries included, so both the private folder and the
        // file inside it were removed.
        QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());

        // The same day again keeps the earlier file: the new one gets a number, as file managers do.
        env.server().script("GET", QStringLiteral("/api/task-center/download/:taskId"),
                            standin::Reply::raw("# 新版\n", "text/markdown"), 1);
        // The reply scripted above changes the body of the next download only, so the second
        // export gets different text.
        ex.toasts.clear();
        ex.run(&page, task);
        // The copy number goes before the extension: "name (1).md".
        const QString second = target.chopped(3) + QStringLiteral(" (1).md");
        // The first file still holds the original report, so the second export did not overwrite
        // it.
        QCOMPARE(readText(target), MdToPdfConverter::appendRiskDisclaimerToMarkdown(report));
        QCOMPARE(readText(second), MdToPdfConverter::appendRiskDisclaimerToMarkdown(QStringLiteral("# 新版\n")));
        QCOMPARE(ex.toasts, QStringList{QStringLiteral("报告已保存: ") + second});
        // Exactly the two reports are in the folder and nothing else was left there.
        QCOMPARE(filesIn(ex.folder.value()).size(), 2);
    }

    // A link planted where the Markdown goes is neither written through nor replaced: the report
    // takes the next free name and the file the link points to stays as it was.
    void markdownThroughPlantedLink() {
        testenv::TestEnv env;
        QTemporaryDir out;
        QWidget page;
        Export ex(out.path());
        const TaskItem task = demoRow(QStringLiteral("cron-101"));
        // A file outside the report's name whose contents must survive the export.
        const QString victim = out.filePath(QStringLiteral("victim.txt"));
        QFile v(victim);
        QVERIFY(v.open(QIODevice::WriteOnly));
        v.write("keep");
        v.close();
        const QString target = report_export::targets(out.path(), task.taskName, kDay).markdown;
        // A symbolic link at the exact path the report would take, pointing at the victim.
        QVERIFY(QFile::link(victim, target));
        ex.run(&page, task);
        // The link is still a link, so the export neither removed it nor replaced it with a
        // regular file.
        QVERIFY(QFileInfo(target).isSymLink());
        // The victim's four bytes are untouched, so the export did not write through the link.
        QCOMPARE(readBytes(victim), QByteArray("keep"));
        const QString report = standin::demoTaskReports().value(QStringLiteral("cron-101"));
        // The link's name counts as taken, so the report goes to the " (1)" name as it would for
        // an existing file.
        const QString saved = target.chopped(3) + QStringLiteral(" (1).md");
        QCOMPARE(readText(saved), MdToPdfConverter::appendRiskDisclaimerToMarkdown(report));
        QCOMPARE(ex.toasts, QStringList{QStringLiteral("报告已保存: ") + saved});
    }

    // The download waits in an owner-only folder of its own, under a name nobody can guess.
    void privateTemporaryFile() {
        testenv::TestEnv env;
        QTemporaryDir out;
        const TempFolder tmp;
        QWidget page;
        Export ex(out.path());
        // Filled from inside the notice hook, while the download still sits in its temporary
        // location.
        QStringList seenDirs, seenFiles;
        QFile::Permissions dirPermissions;
        // The notice is added while the download still waits in its temporary file: look there then.
        ex.deps.appendRiskNotice = [&](const QString &text) {
            // Every subfolder of TMPDIR at that moment is recorded with its name, its permissions
            // and the files inside it.
            for (const QFileInfo &d : QDir(tmp.path()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                seenDirs << d.fileName();
                dirPermissions = d.permissions();
                for (const QString &f : QDir(d.filePath()).entryList(QDir::Files)) seenFiles << f;
            }
            // Returns the real result, so the export itself proceeds unchanged.
            return MdToPdfConverter::appendRiskDisclaimerToMarkdown(text);
        };
        // Task 7002's name appears in the expected temporary file prefix below.
        ex.run(&page, demoRow(QStringLiteral("7002")));
        // Exactly one private folder exists while the download waits.
        QCOMPARE(seenDirs.size(), 1);
        QVERIFY2(seenDirs.first().startsWith(QStringLiteral("quen_reports_")), qPrintable(seenDirs.first()));
        // Masks the group and other bits. An empty result means only the owner can enter, read or
        // write the folder.
        QCOMPARE(dirPermissions & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                   QFile::WriteOther | QFile::ExeOther),
                 QFile::Permissions());
        // The file itself may have no name in the folder at all (an unnamed temporary file).
        for (const QString &f : std::as_const(seenFiles))
            QVERIFY2(f.startsWith(QStringLiteral("quen_task_7002_1746057600000_")) &&
                         f.endsWith(QStringLiteral(".md")) &&
                         f != QStringLiteral("quen_task_7002_1746057600000_XXXXXX.md"),
                     qPrintable(f));
        // The folder is removed once the export is done.
        QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    // A PDF is made after the download's folder is gone: a window closed while it is made (the
    // export never resumes then) leaves no empty folder behind.
    void privateFolderGoneBeforeTheConversion() {
        testenv::TestEnv env;
        QTemporaryDir out;
        const TempFolder tmp;
        QWidget page;
        Export ex(out.path());
        // Only the PDF path converts, so only it reaches the replaced converter.
        ex.format = ReportFormat::pdf;
        std::optional<QStringList> during;
        // The fake converter lists TMPDIR at the moment conversion starts and returns a default
        // Saved, without writing any file.
        ex.deps.convertToPdf =
            [&during, &tmp](QString, QString, QString,
                            std::shared_ptr<MdToPdfConverter::Progress>) -> QCoro::Task<MdToPdfConverter::Saved> {
            during = QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
            co_return MdToPdfConverter::Saved{};
        };
        ex.run(&page, demoRow(QStringLiteral("7002")));
        // Set only if the converter was actually reached.
        QVERIFY(during);
        // Empty at conversion time, so the private folder was deleted before the conversion began.
        QCOMPARE(*during, QStringList());
    }

    // Markdown that already carries the notice is saved byte for byte; an empty name gives "_<date>".
    void markdownWithNotice() {
        testenv::TestEnv env;
        QTemporaryDir out;
        QWidget page;
        Export ex(out.path());
        // The notice is already present and the lines end in CRLF. Any rewrite of the text would
        // change these bytes.
        const QByteArray bytes =
            MdToPdfConverter::appendRiskDisclaimerToMarkdown(QStringLiteral("# 已有提示\r\n\r\n正文")).toUtf8();
        env.server().script("GET", QStringLiteral("/api/task-center/download/:taskId"),
                            standin::Reply::raw(bytes, "text/markdown"));
        TaskItem task = demoRow(QStringLiteral("7002"));
        // An empty task name leaves the date alone in the file name.
        task.taskName.clear();
        ex.run(&page, task);
        // Only "_20250501.md" exists, so the empty name did not break the target or produce a
        // second file.
        QCOMPARE(filesIn(out.path()), QStringList{QStringLiteral("_20250501.md")});
        // Byte for byte, so neither a second notice nor a line-ending change happened.
        QCOMPARE(readBytes(out.filePath(QStringLiteral("_20250501.md"))), bytes);
    }

    // Bytes that are not UTF-8: saved as they came, the notice skipped with a warning, still a success.
    void markdownNotUtf8() {
        testenv::TestEnv env;
        QTemporaryDir out;
        QWidget page;
        Export ex(out.path());
        // 0xFF and 0xFE can never occur in valid UTF-8, so this body fails decoding.
        const QByteArray bytes("# \xff\xfe report\n", 13);
        env.server().script("GET", QStringLiteral("/api/task-center/download/:taskId"),
                            standin::Reply::raw(bytes, "application/octet-stream"));
        const TaskItem task = demoRow(QStringLiteral("7002"));
        ex.run(&page, task);
        const QString target = report_export::targets(out.path(), task.taskName, kDay).markdown;
        // Saved exactly as received, despite the failed decoding.
        QCOMPARE(readBytes(target), bytes);
        QCOMPARE(ex.toasts, QStringList{QStringLiteral("报告已保存: ") + target});
        // The skipped notice produces exactly one warning line, and that line names the saved
        // path.
        QCOMPARE(env.logLines()
                     .filter(QStringLiteral("[WARN] [TasksPage] MD导出文件追加风险提示失败 path=") + target)
                     .size(),
                 1);

        // The PDF path cannot read them.
        ex.format = ReportFormat::pdf;
        ex.toasts.clear();
        ex.run(&page, task);
        // The PDF path needs text, so the same bytes fail there with a toast that gives the cause.
        QCOMPARE(ex.toasts, QStringList{QStringLiteral("导出失败: 报告文件不是有效的 UTF-8 文本")});
        // The PDF failure is logged once as an error, unlike the MD warning above.
        QCOMPARE(env.logLines().filter(QStringLiteral("[ERROR] [TasksPage] 导出报告失败")).size(), 1);
        // Only the earlier MD file is present and no PDF was written.
        QCOMPARE(filesIn(out.path()).size(), 1);  // no PDF
    }

    // PDF: the converter's file, read back: the report's text and the notice once.
    void exportPdf() {
        testenv::TestEnv env;
        QTemporaryDir out;
        QWidget page;
        Export ex(out.path());
        // The default converter runs, so a real PDF is produced and read back.
        ex.format = ReportFormat::pdf;
        const TaskItem task = demoRow(QStringLiteral("cron-101"));
        ex.run(&page, task);
        const QString target = report_export::targets(out.path(), task.taskName, kDay).pdf;
        // The PDF toast uses its own prefix, which differs from the Markdown one.
        QCOMPARE(ex.toasts, QStringList{QStringLiteral("PDF 已保存: ") + target});
        // Only the PDF remains, so no intermediate Markdown is left in the target folder.
        QCOMPARE(filesIn(out.path()), QStringList{QFileInfo(target).fileName()});
        // Every PDF file starts with the "%PDF" header.
        QVERIFY(readBytes(target).startsWith("%PDF"));
        // Text extracted from the PDF by the pdfText fixture, so content checks see what was
        // actually drawn.
        const QString text = pdfText(target);
        QVERIFY2(text.contains(QStringLiteral("贵州茅台（600519）个股深度分析")), qPrintable(text.left(400)));
        QVERIFY(text.contains(QStringLiteral("1505")) && text.contains(QStringLiteral("营业收入")));
        // The notice is drawn exactly once even though the converter and the Markdown step could
        // each add it.
        QCOMPARE(text.count(QStringLiteral("不构成任何投资建议")), 1);

        // A report that carries the notice already gets no second one.
        env.server().script("GET", QStringLiteral("/api/task-center/download/:taskId"),
                            standin::Reply::raw(MdToPdfConverter::appendRiskDisclaimerToMarkdown(
                                                    QStringLiteral("# 第二份\n\n正文 2025Q1 数据\n"))
                                                    .toUtf8(),
                                                "text/markdown"));
        // The second export of the day keeps the first: it gets a number.
        ex.toasts.clear();
        ex.run(&page, task);
        // chopped(4) drops ".pdf"; the copy number goes before the extension, as with Markdown.
        const QString second = target.chopped(4) + QStringLiteral(" (1).pdf");
        QCOMPARE(ex.toasts, QStringList{QStringLiteral("PDF 已保存: ") + second});
        // The first PDF still holds the first report's title.
        QVERIFY(pdfText(target).contains(QStringLiteral("贵州茅台（600519）个股深度分析")));
        const QString again = pdfText(second);
        QVERIFY2(again.contains(QStringLiteral("正文 2025Q1 数据")), qPrintable(again));
        // The report already carried the notice, so the PDF still shows it once.
        QCOMPARE(again.count(QStringLiteral("不构成任何投资建议")), 1);
    }

    // What the converter gives is what the user hears: no Chinese font, the conversion toast; a
    // failure, its cause; a stop, nothing; a file with characters no face has, the file and how
    // many were drawn as the placeholder.
    void pdfConversionOutcomes_data() {
        // Selects which field of Saved the fake converter fills: 0 noFonts, 1 failure, 2 stopped,
        // 3 a path with missing characters.
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QStringList>("toasts");
        // noFonts gives a fixed message that points the user to the MD format.
        QTest::newRow("no Chinese font") << 0
                                         << QStringList{QStringLiteral(
                                                "PDF 转换失败：中文字体加载失败或内容为空，请尝试 MD 格式")};
        // The failure text is shown after the generic failure prefix.
        QTest::newRow("a failure") << 1 << QStringList{QStringLiteral("导出失败: 部分文字无法在页面上画出：甲")};
        // A stopped conversion ends silently, with no toast at all.
        QTest::newRow("stopped") << 2 << QStringList();
        // Path "/x/报告.pdf", 2 missing characters and the placeholder U+FFFD give the saved toast
        // followed by the count and the placeholder.
        QTest::newRow("saved with placeholders")
            << 3 << QStringList{QStringLiteral("PDF 已保存: /x/报告.pdf（2 个字符没有可用的字体，以 \uFFFD 显示）")};
    }
    void pdfConversionOutcomes() {
        QFETCH(int, outcome);
        QFETCH(QStringList, toasts);
        testenv::TestEnv env;
        QTemporaryDir out;
        QWidget page;
        Export ex(out.path());
        ex.format = ReportFormat::pdf;
        QStringList titles;
        ex.deps.convertToPdf =
            [&titles, outcome](QString, QString, QString title,
                               std::shared_ptr<MdToPdfConverter::Progress>) -> QCoro::Task<MdToPdfConverter::Saved> {
            // Records the title that the export hands to the converter.
            titles << title;
            MdToPdfConverter::Saved saved;
            // Only one outcome is set per row, so each toast can be traced to one field.
            saved.noFonts = outcome == 0;
            if (outcome == 1) saved.failure = QStringLiteral("部分文字无法在页面上画出：甲");
            saved.stopped = outcome == 2;
            // Only outcome 3 carries a path, so only it reports a saved file.
            if (outcome == 3) {
                saved.path = QStringLiteral("/x/报告.pdf");
                saved.missing = 2;
                saved.placeholder = QString(QChar(0xFFFD));
            }
            co_return saved;
        };
        TaskItem task = demoRow(QStringLiteral("7002"));
        task.taskName = QStringLiteral("报告: A/B");
        ex.run(&page, task);
        // The converter gets the task name unchanged, colon and slash included, unlike the
        // sanitised file name.
        QCOMPARE(titles, QStringList{QStringLiteral("报告: A/B")});  // the title as it is
        QCOMPARE(ex.toasts, toasts);
        // The fake writes nothing, so an empty folder shows the export itself left no Markdown
        // behind in any row.
        QCOMPARE(filesIn(out.path()), QStringList());
    }

    // Nothing chosen, nothing done; unusable and failed downloads.
    void stopsAndFailures() {
        testenv::TestEnv env;
        QTemporaryDir out;
        QWidget page;
        const TaskItem task = demoRow(QStringLiteral("7002"));
        // Counts requests to any download route, to show whether an export got far enough to
        // download.
        const auto downloads = [&env] {
            int n = 0;
            for (const standin::Request &r : env.server().requests())
                n += r.path.startsWith(QStringLiteral("/api/task-center/download/"));
            return n;
        };

        Export dismissed(out.path());
        // An empty format stands for a dismissed format dialog.
        dismissed.format.reset();
        dismissed.run(&page, task);
        Export noFolder(out.path());
        // An empty folder stands for a cancelled folder choice.
        noFolder.folder.reset();
        noFolder.run(&page, task);
        QCOMPARE(dismissed.toasts + noFolder.toasts, QStringList());
        // Both exports stop before any download is requested.
        QCOMPARE(downloads(), 0);

        Export ex(out.path());
        env.server().script("GET", QStringLiteral("/api/task-center/download/:taskId"),
                            standin::Reply::raw("# x\n", "text/markdown", 201), 1);
        // The reply scripted above answers with status 201, which yields only the bare failure
        // toast without a cause.
        ex.run(&page, task);
        QCOMPARE(ex.toasts, QStringList{QStringLiteral("导出失败")});

        ex.toasts.clear();
        // Task 7001 has no report on the server, which answers 404.
        ex.run(&page, demoRow(QStringLiteral("7001")));  // no report: 404
        QCOMPARE(ex.toasts.size(), 1);
        // The toast names the cause, and that cause includes the 404.
        QVERIFY2(ex.toasts.first().startsWith(QStringLiteral("导出失败: ")) &&
                     ex.toasts.first().contains(QStringLiteral("404")),
                 qPrintable(ex.toasts.first()));
        // The cause text carries no exception type prefix.
        QVERIFY(!ex.toasts.first().contains(QStringLiteral("Exception: ")));
        // By this point the log holds exactly one such error line.
        QCOMPARE(env.logLines().filter(QStringLiteral("[ERROR] [TasksPage] 导出报告失败")).size(), 1);
        // Neither failure left a file in the folder.
        QCOMPARE(filesIn(out.path()), QStringList());
    }

    // An answer of the report route that cannot be the report's Markdown is no report: nothing is
    // saved and the export says why, as MD and as PDF.
    void unusableAnswersSaveNothing_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("toast");
        // An HTML error page of the kind a gateway sends in place of the real answer.
        const QByteArray page =
            "<!DOCTYPE html>\n<html><head><title>502 Bad Gateway</title></head><body>502</body></html>";
        const QString unreadable = QStringLiteral("导出失败: 服务器返回了无法识别的内容");
        // Every row is added once for MD and once for PDF, so both formats reject the same
        // answers.
        for (const ReportFormat format : {ReportFormat::md, ReportFormat::pdf}) {
            const char *as = format == ReportFormat::md ? "MD" : "PDF";
            QTest::addRow("%s of a gateway's page", as) << page << QByteArray("text/html") << int(format) << unreadable;
            // The same page sent as text/plain is still refused, so the content type alone does
            // not make it acceptable.
            QTest::addRow("%s of a page sent as text", as)
                << page << QByteArray("text/plain") << int(format) << unreadable;
            // An empty body is refused even with a Markdown content type.
            QTest::addRow("%s of an empty answer", as)
                << QByteArray() << QByteArray("text/markdown") << int(format) << unreadable;
            QTest::addRow("%s of an empty object", as)
                << QByteArray("{}") << QByteArray("application/json") << int(format) << unreadable;
            // JSON that breaks off inside the data string.
            QTest::addRow("%s of cut-off JSON", as) << QByteArray("{\"code\":200,\"data\":\"# 报")
                                                    << QByteArray("application/json") << int(format) << unreadable;
            // An envelope whose data is itself an error object. Its message becomes the toast's
            // cause.
            QTest::addRow("%s of a refusal inside data", as)
                << QByteArray(R"({"code":200,"data":{"code":403,"message":"无权下载"}})")
                << QByteArray("application/json") << int(format) << QStringLiteral("导出失败: 无权下载");
        }
    }
    void unusableAnswersSaveNothing() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, type);
        QFETCH(int, format);
        QFETCH(QString, toast);
        testenv::TestEnv env;
        QTemporaryDir out;
        QWidget page;
        Export ex(out.path());
        // The row stores the format as an int; this converts it back.
        ex.format = ReportFormat(format);
        env.server().script("GET", QStringLiteral("/api/task-center/download/:taskId"),
                            standin::Reply::raw(body, type));
        ex.run(&page, demoRow(QStringLiteral("cron-101")));
        QCOMPARE(ex.toasts, QStringList{toast});
        QCOMPARE(filesIn(out.path()), QStringList());
    }

    // A page that went while the export ran hears nothing of its success, but the file is saved.
    void pageGoneMeanwhile() {
        testenv::TestEnv env;
        QTemporaryDir out;
        // Held in a unique_ptr, so it can be destroyed while the export is suspended.
        auto page = std::make_unique<QWidget>();
        Export ex(out.path());
        auto gate = std::make_shared<TaskEndSignal>();
        // The folder choice waits on the gate, which holds the export at that step until the test
        // releases it.
        ex.deps.pickFolder = [gate, folder = out.path()](QPointer<QWidget>) -> QCoro::Task<std::optional<QString>> {
            co_await qCoro(gate.get(), &TaskEndSignal::ended);
            co_return folder;
        };
        bool done = false;
        // Its values as parameters: the lambda object is gone once the task is suspended.
        auto running = [](QPointer<QWidget> host, ReportExportDeps deps, bool *finished) -> QCoro::Task<> {
            // Runs the export directly, outside the Export fixture, so the host pointer is the
            // only link to the page.
            co_await exportTaskReport(host, demoRow(QStringLiteral("7002")), std::move(deps));
            *finished = true;
        }(QPointer<QWidget>(page.get()), ex.deps, &done);
        // Destroys the page while the export waits for the folder, which makes the QPointer null.
        page.reset();
        // Resumes the export with the page gone.
        Q_EMIT gate->ended();
        QTRY_VERIFY(done);
        // A missing page means no toast, success or failure.
        QCOMPARE(ex.toasts, QStringList());
        // The file is still written after the page is gone.
        QCOMPARE(filesIn(out.path()).size(), 1);
    }

    // The real format dialog: "MD" goes on to the folder; Escape and a tap outside answer nothing.
    void formatDialog() {
        testenv::TestEnv env(false);
        QWidget window;
        window.resize(900, 700);
        window.show();
        // Starts the real dialog's ask and stores the answer and the completion through pointers.
        // The caller keeps the returned task alive.
        const auto open = [&window](std::optional<ReportFormat> *answer, bool *done) {
            // The values are passed as parameters, not captures, for the same reason as in
            // pageGoneMeanwhile.
            return [](QWidget *w, std::optional<ReportFormat> *a, bool *d) -> QCoro::Task<> {
                *a = co_await TaskExportFormatDialog::ask(QPointer<QWidget>(w));
                *d = true;
            }(&window, answer, done);
        };
        // Lists the format dialogs currently shown in the window.
        const auto shown = [&window] { return OverlayDialog::shownIn<TaskExportFormatDialog>(&window); };

        std::optional<ReportFormat> answer;
        bool done = false;
        auto first = open(&answer, &done);
        // The dialog is already shown by the time open returns, before any answer is given.
        QCOMPARE(shown().size(), 1);
        TaskExportFormatDialog *dialog = shown().first();
        QCOMPARE(dialog->findChild<StyledText *>()->text(), QStringLiteral("选择导出格式"));
        QCOMPARE(dialog->pdfOption()->text(), QStringLiteral("PDF"));
        QCOMPARE(dialog->mdOption()->text(), QStringLiteral("MD"));
        // The click helper pumps events until done, so the answer is set when the comparison runs.
        QVERIFY(userinput::click(dialog->mdOption(), [&done] { return done; }));
        QCOMPARE(answer, std::optional<ReportFormat>(ReportFormat::md));

        done = false;
        auto second = open(&answer, &done);
        // A second ask shows a fresh dialog; the first one closed after its answer.
        QVERIFY(userinput::click(shown().first()->pdfOption(), [&done] { return done; }));
        QCOMPARE(answer, std::optional<ReportFormat>(ReportFormat::pdf));

        done = false;
        auto third = open(&answer, &done);
        // Escape closes the dialog with no answer.
        QVERIFY(userinput::pressKey(shown().first(), Qt::Key_Escape, [&done] { return done; }));
        QTRY_VERIFY(done);
        QCOMPARE(answer, std::nullopt);

        done = false;
        auto fourth = open(&answer, &done);
        // A click at (5, 5) lands outside the panel, in the dimmed area, and also yields no
        // answer.
        QVERIFY(userinput::click(shown().first(), {}, QPoint(5, 5)));
        QTRY_VERIFY(done);
        QCOMPARE(answer, std::nullopt);
    }

    // ---- the viewer ----

    // The report from the stand-in as Markdown, the risk card under it, the footer.
    void viewerContent() {
        testenv::TestEnv env;
        const TaskItem task = demoRow(QStringLiteral("cron-101"));
        Host host(task);
        // Loading right after construction, before the fetch has answered.
        QCOMPARE(host.viewer->phase(), TaskReportViewer::Phase::loading);
        QTRY_COMPARE(host.viewer->phase(), TaskReportViewer::Phase::content);
        // The viewer reads the report route, not the download route used by the export.
        QCOMPARE(env.server().requests().last().path, QStringLiteral("/api/task-center/report/cron-101"));
        // The view shows the raw report. The notice is not appended to it because the risk card
        // shows it separately.
        QCOMPARE(host.viewer->markdownView()->markdown(), standin::demoTaskReports().value(QStringLiteral("cron-101")));
        QVERIFY(host.viewer->markdownView()->isVisible());
        QVERIFY(host.viewer->riskCard()->isVisible());
        // Both positions are in the risk card parent's coordinates. The card starts below the top
        // of the Markdown view.
        QVERIFY(host.viewer->riskCard()->geometry().top() >
                host.viewer->markdownView()->mapTo(host.viewer->riskCard()->parentWidget(), QPoint(0, 0)).y());
        QCOMPARE(host.viewer->findChild<StyledText *>(QStringLiteral("TaskReportTitle"))->text(), task.taskName);
        QCOMPARE(
            host.viewer->findChild<StyledText *>(QStringLiteral("TaskReportFooter"))->text(),
            QStringLiteral("— 澜策®为投研辅助工具，生成内容仅供参考，不构成任何投资建议。市场有风险，投资需谨慎。 —"));
        // Links are not followed, but the text remains selectable with the mouse.
        QVERIFY(!host.viewer->markdownView()->followsLinks());
        QVERIFY(host.viewer->markdownView()->textInteractionFlags() & Qt::TextSelectableByMouse);
    }

    // Table cells take the table font, 13 px, the header row semi-bold; the body text stays 14 px.
    void viewerTableFont() {
        // Builds the document directly with the report style, without a viewer.
        QTextDocument doc;
        markdown::build(QStringLiteral("正文\n\n| 指标 | 值 |\n|---|---|\n| ROE | 31% |"), doc,
                        task_report::markdownStyle(Brightness::light));
        QTextTable *table = nullptr;
        // Takes the first child frame that is a table.
        for (QTextFrame *f : doc.rootFrame()->childFrames())
            if (!table) table = qobject_cast<QTextTable *>(f);
        QVERIFY(table);
        auto fontAt = [table](int row, int column) {
            return QTextCursor(table->cellAt(row, column).firstCursorPosition()).charFormat().font();
        };
        // Uses the pixel size when set and falls back to the point size, so fonts defined either
        // way compare on one scale.
        auto pixels = [](const QFont &f) { return f.pixelSize() > 0 ? qreal(f.pixelSize()) : f.pointSizeF(); };
        // Row 0 is the header row.
        QCOMPARE(pixels(fontAt(0, 0)), pixels(AppFonts::ui(AppFonts::Size::compact)));
        QCOMPARE(fontAt(0, 0).weight(), QFont::DemiBold);
        // The body cell has the same size as the header but normal weight.
        QCOMPARE(pixels(fontAt(1, 1)), pixels(AppFonts::ui(AppFonts::Size::compact)));
        QCOMPARE(fontAt(1, 1).weight(), QFont::Normal);
        // The first block is the paragraph before the table, which stays at body size.
        QCOMPARE(pixels(doc.begin().charFormat().font()), pixels(AppFonts::ui(AppFonts::Size::body)));
    }

    // Raw HTML stays text, nothing is fetched for an image, links are not followed.
    void viewerSafety() {
        testenv::TestEnv env;
        // Image URLs point at the local server, so any image fetch would appear in its request
        // log.
        const QString base = env.server().baseUrl().toString();
        const QString md = QStringLiteral(
                               "# 标题\n\n<script>alert(1)</script>\n\n<b>粗</b> 与 <img src=\"%1/pixel.png\">\n\n"
                               "![图](%1/chart.png)\n\n[外链](https://example.com/a) [脚本](javascript:alert(1))\n")
                               .arg(base);
        Held held;
        // The held fetch delivers exactly this Markdown, independent of the server's reports.
        Host host(demoRow(QStringLiteral("cron-101")), held.fetch(ReportData{md}));
        held.release();
        QTRY_COMPARE(host.viewer->phase(), TaskReportViewer::Phase::content);
        MarkdownView *view = host.viewer->markdownView();
        const QString plain = view->document()->toPlainText();
        // The script tag appears as literal text in the document.
        QVERIFY2(plain.contains(QStringLiteral("<script>alert(1)</script>")), qPrintable(plain));
        QVERIFY(plain.contains(QStringLiteral("<b>粗</b>")));
        QSignalSpy opened(view, &MarkdownView::linkOpenRequested);
        // Walks every fragment. None may be an image, and each anchor is clicked at the cursor
        // rectangle one character inside it.
        for (QTextBlock b = view->document()->begin(); b.isValid(); b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                QVERIFY(!it.fragment().charFormat().isImageFormat());
                if (!it.fragment().charFormat().isAnchor()) continue;
                const QRect r = view->cursorRect([&] {
                    QTextCursor c(view->document());
                    c.setPosition(it.fragment().position() + 1);
                    return c;
                }());
                QVERIFY(userinput::click(view->viewport(), {}, r.center()));
            }
        }
        drainEvents();
        // No click on any anchor produced a link request.
        QCOMPARE(opened.count(), 0);
        // No image was requested from the server.
        for (const standin::Request &r : env.server().requests())
            QVERIFY2(!r.path.endsWith(QStringLiteral(".png")), qPrintable(r.path));
    }

    // An empty report; a failed request; "下载" runs the export in every state and keeps the viewer.
    void viewerStates() {
        testenv::TestEnv env;
        {
            // Task 7005 has an empty report.
            Host host(demoRow(QStringLiteral("7005")));
            QTRY_COMPARE(host.viewer->phase(), TaskReportViewer::Phase::empty);
            QStringList texts;
            for (StyledText *t : host.viewer->findChildren<StyledText *>())
                if (t->isVisible()) texts << t->text();
            QVERIFY(texts.contains(QStringLiteral("暂无报告内容")));
            // Download works in the empty state and reports the task that is shown.
            QVERIFY(userinput::click(host.viewer->downloadButton()));
            QCOMPARE(host.exported.size(), 1);
            QCOMPARE(host.exported.first().taskId, QStringLiteral("7005"));
        }
        {
            Host host(demoRow(QStringLiteral("7001")));  // no report: 404
            QTRY_COMPARE(host.viewer->phase(), TaskReportViewer::Phase::failed);
            // The failed state shows a fixed error text.
            QCOMPARE(host.viewer->errorText(), QStringLiteral("报告加载失败"));
            // The load failure is logged exactly once.
            QCOMPARE(env.logLines().filter(QStringLiteral("[ERROR] [ReportViewer] 加载报告失败")).size(), 1);
            QVERIFY(userinput::click(host.viewer->downloadButton()));
            QCOMPARE(host.exported.size(), 1);
            // Exporting from the failed state does not close the viewer.
            QCOMPARE(host.closed, 0);
        }
        {
            Held held;
            Host host(demoRow(QStringLiteral("7002")), held.fetch(ReportData{QStringLiteral("# x")}));
            QVERIFY(userinput::click(host.viewer->downloadButton()));  // while loading
            QCOMPARE(host.exported.size(), 1);
            // The export request does not change the loading phase.
            QCOMPARE(host.viewer->phase(), TaskReportViewer::Phase::loading);
            held.release();
            // Content immediately after release, because release drains events.
            QCOMPARE(host.viewer->phase(), TaskReportViewer::Phase::content);
            QVERIFY(userinput::click(host.viewer->downloadButton()));
            QCOMPARE(host.exported.size(), 2);
            QCOMPARE(host.closed, 0);
            // The viewer still exists after two exports.
            QVERIFY(host.viewer);
        }
    }

    // A long report shows its first screen as it answers, drawn at once, and is laid out while the
    // window answers: 下载, the wheel and the cross work meanwhile; once laid out all of it is
    // there, above the risk card; a viewer closed in the middle goes cleanly.
    void longReportAnswersWhileItLaysOut() {
        testenv::TestEnv env(false);
        QString report;
        // Builds a report of at least three times the long-text threshold, so the view lays it out
        // in slices.
        for (int i = 1; report.size() < 3 * MarkdownView::kLongText; ++i)
            report += QStringLiteral(
                          "## 第 %1 部分\n\n本部分梳理供需格局与公司跟踪，结论如下，并提示相关风险。\n\n"
                          "| 公司 | 营收(亿元) |\n|---|---:|\n| 样本公司%1 | %2 |\n\n")
                          .arg(i)
                          .arg(i * 37);
        // An end marker, to confirm the last slice made it in.
        report += QStringLiteral("全文完");
        Held held;
        Host host(demoRow(QStringLiteral("7002")), held.fetch(ReportData{report}));
        MarkdownView *view = host.viewer->markdownView();
        // Drawn with the report's beginning before all of it is laid out.
        int early = 0;
        // Counts paints that happen while the view is not yet laid out but already shows the
        // report's first section.
        EventCount drawn(view->viewport(), QEvent::Paint, [&] {
            if (!view->isLaidOut() && view->document()->toPlainText().startsWith(QStringLiteral("第 1 部分"))) ++early;
        });
        // Emits the signal directly rather than calling release. release would drain events and
        // could finish the layout before any early paint is counted.
        Q_EMIT held.gate->ended();
        // Stops at the first early paint or at finished layout. Only the early paint passes the
        // next check.
        QVERIFY(pumpUntil([&] {
            return early > 0 || (host.viewer->phase() == TaskReportViewer::Phase::content && view->isLaidOut());
        }));
        QVERIFY(early > 0);

        bool laidOutAtExport = true;
        // Samples the layout state at the moment the viewer asks for the export.
        host.exporting = [&] { laidOutAtExport = view->isLaidOut(); };
        QVERIFY(userinput::click(host.viewer->downloadButton(), [&] { return !host.exported.isEmpty(); }));
        // The export was requested while the layout was still running.
        QVERIFY(!laidOutAtExport);
        auto *scroll = host.viewer->findChild<QScrollArea *>();
        QVERIFY(scroll);
        // A delta of -240 is two wheel notches downward, at 120 per notch.
        QWheelEvent wheel(QPointF(50, 50), scroll->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -240),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(scroll->viewport(), &wheel);
        // The scroll area moved while the layout was still running.
        QVERIFY(scroll->verticalScrollBar()->value() > 0);
        QVERIFY(!view->isLaidOut());

        // The layout finishes within 30 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(view->isLaidOut(), 30000);
        QVERIFY(view->document()->toPlainText().endsWith(QStringLiteral("全文完")));
        drainEvents();
        const QWidget *content = host.viewer->riskCard()->parentWidget();
        // The risk card starts at or below the full height of the laid-out text, so nothing
        // overlaps it.
        QVERIFY(host.viewer->riskCard()->geometry().top() >=
                view->mapTo(content, QPoint(0, view->heightForWidth(view->width()))).y());

        Held again;
        // A second viewer with the same report, closed before its layout ends.
        Host closing(demoRow(QStringLiteral("7002")), again.fetch(ReportData{report}));
        MarkdownView *closed = closing.viewer->markdownView();
        Q_EMIT again.gate->ended();
        // The whole text is present before the layout is done.
        QVERIFY(pumpUntil([&] { return closed->document()->toPlainText().contains(QStringLiteral("全文完")); }));
        QVERIFY(!closed->isLaidOut());
        // The cross works mid-layout. It only runs the callback, so the viewer must still be
        // deleted afterwards.
        QVERIFY(userinput::click(closing.viewer->closeButton(), [&] { return closing.closed == 1; }));
        // Deleted while layout slices are still pending.
        delete closing.viewer;
        // Pending slices run after the deletion and must not touch the deleted view.
        drainEvents();
        // The QPointer shows that the viewer is gone.
        QVERIFY(!closing.viewer);
    }

    // The cross and the dimmed area close it, the panel does not; a late report changes nothing.
    void viewerClosing() {
        testenv::TestEnv env(false);
        Held held;
        // Heap-allocated, so the viewer can be deleted while the Host still exists.
        auto host =
            std::make_unique<Host>(demoRow(QStringLiteral("7002")), held.fetch(ReportData{QStringLiteral("# x")}));
        TaskReportViewer *v = host->viewer;
        QCOMPARE(v->closeButton()->toolTip(), QStringLiteral("关闭"));
        // A click on the card's centre does not close the viewer.
        QVERIFY(userinput::click(v, {}, v->cardGeometry().center()));
        QCOMPARE(host->closed, 0);
        QVERIFY(userinput::click(v->closeButton()));
        QCOMPARE(host->closed, 1);
        // A click at (5, 5), in the dimmed area, closes it again. Closing only counts, so a second
        // close is possible.
        QVERIFY(userinput::click(v, {}, QPoint(5, 5)));
        QCOMPARE(host->closed, 2);
        // Deleted before the fetch answers.
        delete v;
        // The fetch resumes with no viewer left and must not touch it.
        held.release();
        QVERIFY(!host->viewer);
    }

    // 90 % of the window's width but at most 960, 85 % of its height, centred.
    void viewerSize_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QRect>("panel");
        // 1400 wide: 90% is 1260, capped to 960, so x = (1400 - 960) / 2 = 220. 85% of 900 is 765,
        // so y = 67.5, truncated to 67.
        QTest::newRow("wide") << QSize(1400, 900) << QRect(220, 67, 960, 765);
        // 800 wide: 90% is 720, under the cap, so x = 40. 85% of 600 is 510, so y = 45.
        QTest::newRow("narrow") << QSize(800, 600) << QRect(40, 45, 720, 510);
    }
    void viewerSize() {
        QFETCH(QSize, window);
        QFETCH(QRect, panel);
        testenv::TestEnv env(false);
        Held held;
        // Held, so the viewer stays loading. The panel geometry does not depend on the content.
        Host host(demoRow(QStringLiteral("7002")), held.fetch(ReportData{}), window);
        QCOMPARE(host.viewer->cardGeometry(), panel);
        // Releases the gate so the pending fetch completes before the host goes.
        held.release();
    }

    // The page's own overlays are these views: "报告" opens the viewer, its "下载" the format choice.
    void hostedByThePage() {
        testenv::TestEnv env;
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        // Zero margins, so the page fills the 1200 by 800 window.
        layout->setContentsMargins(0, 0, 0, 0);
        auto *page = new TasksPage(testTasksPageOptions(), &window);
        layout->addWidget(page);
        window.resize(1200, 800);
        window.show();
        // Opens the report through the page state, the same path the row's report button takes.
        page->state()->openReport(demoRow(QStringLiteral("cron-next-102")));
        // The viewer is the page's overlay named "report".
        auto *viewer = qobject_cast<TaskReportViewer *>(page->overlay(QStringLiteral("report")));
        QVERIFY(viewer);
        QTRY_COMPARE(viewer->phase(), TaskReportViewer::Phase::content);
        QVERIFY(userinput::click(viewer->downloadButton()));
        // The viewer's download leads to the format dialog inside the window.
        QTRY_COMPARE(OverlayDialog::shownIn<TaskExportFormatDialog>(&window).size(), 1);
        QVERIFY(userinput::pressKey(
            OverlayDialog::shownIn<TaskExportFormatDialog>(&window).first(), Qt::Key_Escape,
            [&window] { return OverlayDialog::shownIn<TaskExportFormatDialog>(&window).isEmpty(); }));
        drainEvents();
        QVERIFY(page->overlay(QStringLiteral("report")));  // the viewer stays
        QVERIFY(userinput::click(viewer->closeButton()));
        // Closing the viewer clears the report task in the page state.
        QVERIFY(!page->state()->reportTask());
    }

    void screenshots() {
        MIREL_PICTURES_ONLY();
        testenv::TestEnv env;
        // Returns a factory that builds a TasksPage backed by a fake listing the first 10 demo
        // rows out of the total, with no templates. It then opens the report and waits up to five
        // seconds for the phase.
        const auto make = [](const QString &taskId, TaskReportViewer::Phase phase) {
            return [=]() -> QWidget * {
                auto backend = std::make_shared<FakeTaskBackend>();
                backend->autoList = [](int, std::optional<QString>) {
                    QList<TaskItem> rows;
                    for (const QJsonValue &v : standin::demoTaskRows()) rows << TaskItem::fromJson(v.toObject());
                    return page(rows.mid(0, 10), rows.size());
                };
                backend->autoTemplates = [] { return QList<TaskTemplate>{}; };
                auto *p = new TasksPage(testTasksPageOptions(backend));
                p->setFixedHeight(800);
                p->resize(1200, 800);
                p->state()->start();
                drainEvents();
                p->state()->openReport(demoRow(taskId));
                auto *viewer = qobject_cast<TaskReportViewer *>(p->overlay(QStringLiteral("report")));
                // On timeout it only warns; the screenshot is still taken.
                if (!viewer || !QTest::qWaitFor([&] { return viewer->phase() == phase; }, 5000))
                    qWarning("the viewer did not load");
                return p;
            };
        };
        // Renders both themes at 1200 wide. The two images must differ.
        const auto [light, dark] =
            screenshot::renderBoth(make(QStringLiteral("cron-101"), TaskReportViewer::Phase::content),
                                   QStringLiteral("task_report_viewer"), 1200);
        QVERIFY(light != dark);
        screenshot::renderBoth(make(QStringLiteral("cron-101"), TaskReportViewer::Phase::content),
                               QStringLiteral("task_report_viewer_narrow"), 760);
        screenshot::renderBoth(make(QStringLiteral("7005"), TaskReportViewer::Phase::empty),
                               QStringLiteral("task_report_empty"), 1200);
        screenshot::renderBoth(make(QStringLiteral("7001"), TaskReportViewer::Phase::failed),
                               QStringLiteral("task_report_failed"), 1200);

        // The risk card at the end of the report, scrolled into view, and the format choice.
        const auto scrolled = [=]() -> QWidget * {
            // The page from make, then scrolled to the bottom so the risk card is in view.
            QWidget *w = make(QStringLiteral("7002"), TaskReportViewer::Phase::content)();
            auto *viewer =
                qobject_cast<TaskReportViewer *>(static_cast<TasksPage *>(w)->overlay(QStringLiteral("report")));
            if (viewer) {
                auto *area = viewer->findChild<QScrollArea *>();
                // Scrolls to the maximum, so the end of the report shows.
                if (area) area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            }
            return w;
        };
        screenshot::renderBoth(scrolled, QStringLiteral("task_report_short"), 1200);
        // A plain fixed-size widget to host the format dialog.
        const auto choice = [] {
            auto *w = new QWidget;
            w->setFixedSize(900, 560);
            return w;
        };
        for (Brightness b : {Brightness::light, Brightness::dark}) {
            screenshot::Shot shot = screenshot::render(choice(), b, 900, 560, 0);
            // Made on the shot's host; deleting the host below deletes the dialog with it.
            auto *dialog = new TaskExportFormatDialog(shot.host);
            // One event turn so the dialog is shown before the grab.
            QCoreApplication::processEvents();
            const QImage image = shot.host->grab().toImage();
            screenshot::save(image, QStringLiteral("task_export_format_") +
                                        (b == Brightness::light ? QStringLiteral("light") : QStringLiteral("dark")));
            Q_UNUSED(dialog);
            delete shot.host;
        }
    }
};

MIREL_TEST_MAIN(TestTaskReport)
#include "tst_task_report.moc"
