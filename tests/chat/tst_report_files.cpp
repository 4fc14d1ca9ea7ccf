// Report files: the naming and grouping rules, artifact downloads against the stand-in server over
// loopback (encoded paths, refused names, cut connections, planted links, the private folder), and
// the card's save, convert and open flows with the folder picker and the system opener replaced.
#include "data/models/attached_file.h"
#include "design/widgets/toast.h"
#include "features/chat/reports/file_card_state.h"
#include "features/chat/reports/report_download.h"
#include "features/chat/reports/report_file_rules.h"
#include "pdf_read.h"
#include "report_dirs.h"
#include "report_fakes.h"
#include "standin/chat_state.h"
#include "test_env.h"
#include "test_main.h"
#include "utils/async.h"
#include "utils/logger.h"
#include "utils/pdf/font_locator.h"
#include "utils/pdf/md_to_pdf_converter.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using standin::Reply;

namespace {

// Default thread for file() and addArtifact(); tests that need reports of the same name in another
// thread use "thread-8" or "t/1" instead.
const QString kThread = QStringLiteral("thread-7");
// Server-side prefix that report names are appended to. kOutputs on its own is a path with an
// empty last segment, which the name rules refuse.
const QString kOutputs = QStringLiteral("/mnt/user-data/outputs/");
// Markdown body used as artifact content. Its UTF-8 byte count, not its character count, is what
// the completion log line must show.
const QByteArray kReport = "# 周报\n\n营收同比增长 12.3%。\n";

// A file that cannot be opened reads as an empty array. A missing file therefore fails a content
// comparison instead of aborting the test, but it cannot be told apart from an empty one.
QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY inside this void helper records the failure and returns from the helper only. The
// calling test keeps running and then fails on its own checks.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Builds the entry the way the chat would receive it. For example, file("a b/报告.md") has the
// server path "/mnt/user-data/outputs/a b/报告.md" in kThread, which matches what addArtifact stores
// under the same name.
AttachedFile file(const QString &name, const QString &thread = kThread) {
    return AttachedFile::fromServerPath(kOutputs + name, thread);
}

// Messages of one toast type, in the notifier's order. The notifier is a process-wide instance, so
// init and cleanup reset it to keep each test's toasts apart.
QStringList toastTexts(ToastType type) {
    QStringList out;
    for (const ToastMessage &t : ToastNotifier::instance().state())
        if (t.type == type) out << t.message;
    return out;
}

// Hidden and system entries are included, so dot-files and planted links count. An empty list
// means the folder holds nothing at all.
QStringList entries(const QString &dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Every file below `dir`, relative to it.
QStringList filesUnder(const QString &dir) {
    // Only files are collected, so empty folders left behind in the private folder do not count as
    // leftovers.
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(dir).relativeFilePath(it.next());
    return out;
}

}  // namespace

// Each slot gets a fresh TestEnv and ReportDirs from init() and loses them in cleanup(), so server
// state, recorded requests and log lines never carry over between tests.
class TestReportFiles : public QObject {
    Q_OBJECT

    std::unique_ptr<testenv::TestEnv> env_;
    // Gives the save folder and the root under which the private report folder used by these tests
    // lives.
    std::unique_ptr<ReportDirs> dirs_;
    // saveDir_ is what FakeFolderPicker answers with. tempDir_ is where fetched copies land, and
    // tests check it for leftover files after each flow.
    QString saveDir_, tempDir_;

    // The server's chat state holds the artifacts. copiesNeverCollide edits an artifact's content
    // here to simulate a later change on the server.
    standin::ChatState &chat() { return env_->server().state<standin::ChatState>(); }
    // The thread is created on first use, so several artifacts can share one thread. Each artifact
    // is stored under kOutputs + name, the same path file(name, thread) carries.
    void addArtifact(const QString &name, const QByteArray &content, const QString &thread = kThread) {
        standin::ChatState &s = chat();
        if (!s.thread(thread)) s.createThread(thread, QJsonObject{}, QDateTime::currentDateTimeUtc());
        s.addArtifact(*s.thread(thread), kOutputs + name, content, QDateTime::currentDateTimeUtc());
    }
    // Keeps only recorded requests whose path holds "/artifacts/". Their count shows whether a
    // flow reached the network at all.
    QList<standin::Request> artifactRequests() {
        QList<standin::Request> out;
        for (const standin::Request &r : env_->server().requests())
            if (r.path.contains(QLatin1String("/artifacts/"))) out << r;
        return out;
    }
    // A plain substring search over all log lines joined by newlines, so the expected text may be
    // any part of a line.
    bool logged(const QString &part) const { return env_->logLines().join(QLatin1Char('\n')).contains(part); }

private Q_SLOTS:
    // A new environment per test starts with an empty server, request record and log.
    void init() {
        env_ = std::make_unique<testenv::TestEnv>();
        // The same relative name is passed here and looked up for tempDir_. Later checks show that
        // fetched copies land under tempDir_.
        dirs_ = std::make_unique<ReportDirs>(QStringLiteral("cache/quen_reports"));
        saveDir_ = dirs_->save;
        tempDir_ = dirs_->filePath(QStringLiteral("cache/quen_reports"));
        // The toast notifier outlives tests, so leftovers from an earlier test are cleared before
        // this one begins.
        ToastNotifier::instance().resetForTests();
    }
    void cleanup() {
        // pdfConversionFails installs a locator that lives on its own stack. Clearing it here
        // keeps later conversions from reaching that object after the test returns.
        MdToPdfConverter::setFontLocatorForTests(nullptr);
        ToastNotifier::instance().resetForTests();
        env_.reset();
        dirs_.reset();
    }

    // ---- rules

    void grouping() {
        // Six names cover the grouping cases. "周报.md" and "周报.pdf" share a base name. ".md" and
        // "README" have no usable suffix. "a.b.md" splits only at its last dot.
        const QList<AttachedFile> files = {file(QStringLiteral("周报.md")),  file(QStringLiteral("data.xlsx")),
                                           file(QStringLiteral("周报.pdf")), file(QStringLiteral(".md")),
                                           file(QStringLiteral("a.b.md")),   file(QStringLiteral("README"))};
        const QList<QList<AttachedFile>> groups = ReportFiles::groupAttachedFiles(files);
        QStringList shape;
        for (const auto &g : groups) {
            QStringList names;
            for (const AttachedFile &f : g) names << f.fileName;
            // Each group becomes "name=files/formats/source", so one comparison checks the
            // grouping, the order, the formats and the chosen source file together.
            shape << ReportFiles::reportName(g) + QLatin1Char('=') + names.join(QLatin1Char('+')) + QLatin1Char('/') +
                         ReportFiles::availableFormats(g).join(QLatin1Char(',')) + QLatin1Char('/') +
                         ReportFiles::sourceFile(g).fileName;
        }
        // Groups follow the order in which their first file appears: "周报" comes first although
        // "周报.pdf" sits after "data.xlsx". ".md" and "README" get no formats but still form groups
        // of their own.
        QCOMPARE(shape, (QStringList{QStringLiteral("周报=周报.md+周报.pdf/md,pdf/周报.md"),
                                     QStringLiteral("data=data.xlsx/xlsx/data.xlsx"), QStringLiteral(".md=.md//.md"),
                                     QStringLiteral("a.b=a.b.md/md/a.b.md"), QStringLiteral("README=README//README")}));
        // A group without Markdown works on its first file; the Markdown one wins whatever its place.
        QCOMPARE(ReportFiles::sourceFile({file(QStringLiteral("r.pdf")), file(QStringLiteral("r.MD"))}).fileName,
                 QStringLiteral("r.MD"));
        // Suffixes are compared case-insensitively and listed once, so "r.PDF" and "r.pdf" yield a
        // single "pdf".
        QCOMPARE(ReportFiles::availableFormats({file(QStringLiteral("r.PDF")), file(QStringLiteral("r.pdf"))}),
                 QStringList{QStringLiteral("pdf")});
    }

    void names_data() {
        QTest::addColumn<QString>("serverPath");
        // The empty string stands for nullopt from localFileName, via value_or in names().
        QTest::addColumn<QString>("local");  // empty: refused
        QTest::newRow("plain") << kOutputs + QStringLiteral("报告.md") << QStringLiteral("报告.md");
        QTest::newRow("space") << kOutputs + QStringLiteral("报告 1.md") << QStringLiteral("报告 1.md");
        // Only the last path segment becomes the local name, so the folder "a b" is dropped.
        QTest::newRow("folder with a space") << kOutputs + QStringLiteral("a b/报告.md") << QStringLiteral("报告.md");
        QTest::newRow("trailing slash") << kOutputs << QString();
        QTest::newRow("dot") << kOutputs + QStringLiteral(".") << QString();
        QTest::newRow("dot dot") << kOutputs + QStringLiteral("..") << QString();
        // A leading dot is refused even when the rest looks like a report, as in the hidden-report
        // row below.
        QTest::newRow("dot-file") << kOutputs + QStringLiteral(".bashrc") << QString();
        QTest::newRow("hidden report") << kOutputs + QStringLiteral(".报告.md") << QString();
        // Backslashes are refused outright rather than replaced, unlike the characters in the rows
        // that follow.
        QTest::newRow("backslash") << kOutputs + QStringLiteral("..\\..\\evil.md") << QString();
        // The colon becomes an underscore, so no drive letter or stream name survives into the
        // local name.
        QTest::newRow("drive or stream") << kOutputs + QStringLiteral("C:evil.md") << QStringLiteral("C_evil.md");
        // Each of : * ? < > | " becomes its own underscore. The five marks after "利润" therefore
        // leave five underscores before ".md".
        QTest::newRow("characters Windows refuses")
            << kOutputs + QStringLiteral("季度:收入*利润?<>|\".md") << QStringLiteral("季度_收入_利润_____.md");
        // A control character is replaced the same way as a refused printable one.
        QTest::newRow("control character") << kOutputs + QStringLiteral("a\nb.md") << QStringLiteral("a_b.md");
    }
    void names() {
        QFETCH(QString, serverPath);
        QFETCH(QString, local);
        QCOMPARE(ReportFiles::localFileName(serverPath).value_or(QString()), local);
    }

    void nameCheck_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("safe");
        // The check is on a single name, not a path, so any slash fails. A space alone is allowed.
        QTest::newRow("a b/报告.md") << QStringLiteral("a b/报告.md") << false;
        QTest::newRow("报告 1.md") << QStringLiteral("报告 1.md") << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow(".") << QStringLiteral(".") << false;
        QTest::newRow("..") << QStringLiteral("..") << false;
        QTest::newRow(".env") << QStringLiteral(".env") << false;
        QTest::newRow("a\\b") << QStringLiteral("a\\b.md") << false;
        // ".." is refused only as the whole name. Two dots inside a name pass.
        QTest::newRow("dots inside") << QStringLiteral("v1..2.md") << true;
    }
    void nameCheck() {
        QFETCH(QString, name);
        QFETCH(bool, safe);
        QCOMPARE(ReportFiles::isSafeLocalName(name), safe);
    }

    void requestPath_data() {
        QTest::addColumn<QString>("threadId");
        QTest::addColumn<QString>("serverPath");
        QTest::addColumn<QString>("path");
        // API prefix placed before the encoded thread id and the server path.
        const QString base = QStringLiteral("/api/deerflow/api/threads/");
        // The server path loses its one leading slash and each segment is percent-encoded as
        // UTF-8, keeping the slashes. A space becomes %20 and "报" becomes %E6%8A%A5.
        QTest::newRow("folder with a space")
            << QStringLiteral("T") << kOutputs + QStringLiteral("a b/报告.md")
            << base + QStringLiteral("T/artifacts/mnt/user-data/outputs/a%20b/%E6%8A%A5%E5%91%8A.md");
        QTest::newRow("name with a space")
            << QStringLiteral("T") << kOutputs + QStringLiteral("报告 1.md")
            << base + QStringLiteral("T/artifacts/mnt/user-data/outputs/%E6%8A%A5%E5%91%8A%201.md");
        // Characters that URI-component encoding leaves alone (! ~ * ' ( ) _ - .) pass through
        // unchanged.
        QTest::newRow("URI component marks stay") << QStringLiteral("T") << QStringLiteral("/x/a!~*'()_-.md")
                                                  << base + QStringLiteral("T/artifacts/x/a!~*'()_-.md");
        // ? # % & + would change the URL's meaning, so each is encoded. "%" itself becomes %25.
        QTest::newRow("reserved characters encoded") << QStringLiteral("T") << QStringLiteral("/x/a?b#c%d&e+f.md")
                                                     << base + QStringLiteral("T/artifacts/x/a%3Fb%23c%25d%26e%2Bf.md");
        // The thread id is encoded as one segment, so its slash becomes %2F and cannot add a level
        // to the route.
        QTest::newRow("thread id is one segment")
            << QStringLiteral("a/b?c") << QStringLiteral("/r.md") << base + QStringLiteral("a%2Fb%3Fc/artifacts/r.md");
        // Only one leading slash is stripped, so "//r.md" keeps an empty segment and gives
        // "artifacts//r.md".
        QTest::newRow("only one leading slash removed")
            << QStringLiteral("T") << QStringLiteral("//r.md") << base + QStringLiteral("T/artifacts//r.md");
    }
    void requestPath() {
        QFETCH(QString, threadId);
        QFETCH(QString, serverPath);
        QFETCH(QString, path);
        QCOMPARE(ReportFiles::artifactRequestPath(threadId, serverPath), path);
    }

    void pdfNames() {
        QCOMPARE(ReportFiles::pdfFileName(QStringLiteral("季度:收入*利润")), QStringLiteral("季度_收入_利润"));
        QCOMPARE(ReportFiles::pdfFileName(QStringLiteral("a\\b/c:d*e?f\"g<h>i|j")),
                 QStringLiteral("a_b_c_d_e_f_g_h_i_j"));
        // pdfCopyKey turns a lowercase ".md" suffix into ".pdf". This key is where an exported
        // PDF's copy is recorded in the card.
        QCOMPARE(ReportFiles::pdfCopyKey(QStringLiteral("/o/周报.md")), QStringLiteral("/o/周报.pdf"));
        // The suffix match for the copy key is case-sensitive, so ".MD" is returned unchanged, and
        // so are other types such as ".xlsx".
        QCOMPARE(ReportFiles::pdfCopyKey(QStringLiteral("/o/周报.MD")), QStringLiteral("/o/周报.MD"));
        QCOMPARE(ReportFiles::pdfCopyKey(QStringLiteral("/o/data.xlsx")), QStringLiteral("/o/data.xlsx"));
    }

    void sizes_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << QStringLiteral("0 B");
        QTest::newRow("1023") << qint64(1023) << QStringLiteral("1023 B");
        // From 1024 bytes on, sizes are shown in KB with one decimal. For example, 1536 / 1024 =
        // 1.5 gives "1.5 KB".
        QTest::newRow("1024") << qint64(1024) << QStringLiteral("1.0 KB");
        QTest::newRow("1536") << qint64(1536) << QStringLiteral("1.5 KB");
        // 1048575 / 1024 = 1023.999… rounds to "1024.0 KB". The switch to MB happens only at
        // 1048576.
        QTest::newRow("1048575") << qint64(1048575) << QStringLiteral("1024.0 KB");
        QTest::newRow("1048576") << qint64(1048576) << QStringLiteral("1.0 MB");
    }
    void sizes() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(ReportFiles::fmtSize(bytes), text);
    }

    void openChoice_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("opens");
        // Extensions on the open list pass whatever their case, as "r.PDF" shows.
        for (const char *ok : {"r.md", "r.PDF", "r.html", "r.csv", "r.txt", "r.xlsx", "r.docx", "r.pptx"})
            QTest::newRow(ok) << QString::fromLatin1(ok) << true;
        // ".htm" is refused although ".html" opens. "r.md.exe" is judged by its last suffix. "md",
        // ".md" and "r." have no usable suffix.
        for (const char *no : {"r.exe", "r.bat", "r.sh", "r.lnk", "r.js", "r.htm", "r.md.exe", "md", ".md", "r."})
            QTest::newRow(no) << QString::fromLatin1(no) << false;
    }
    void openChoice() {
        QFETCH(QString, name);
        QFETCH(bool, opens);
        QCOMPARE(ReportFiles::opensWithSystem(name), opens);
        // A one-file card agrees with the rule, so the UI and the rule function cannot drift
        // apart.
        QCOMPARE(FileCardState({file(name)}).canOpen(), opens);
    }

    // ---- downloads over loopback

    void downloadSavesEncodedPaths_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("local");
        QTest::newRow("folder with a space") << QStringLiteral("a b/报告.md") << QStringLiteral("报告.md");
        QTest::newRow("name with a space") << QStringLiteral("报告 1.md") << QStringLiteral("报告 1.md");
    }
    void downloadSavesEncodedPaths() {
        QFETCH(QString, name);
        QFETCH(QString, local);
        // The artifact is stored under the raw name with its space. The server has to decode the
        // encoded request path to find it.
        addArtifact(name, kReport);
        const std::optional<QString> saved =
            testenv::run(ReportFiles::downloadArtifactToLocal(saveDir_, kOutputs + name, kThread));
        // The file lands directly in the chosen folder under the last segment only, so a
        // server-side folder never becomes a local one.
        QCOMPARE(saved, std::optional<QString>(saveDir_ + QLatin1Char('/') + local));
        QCOMPARE(readAll(*saved), kReport);
        const QList<standin::Request> requests = artifactRequests();
        QCOMPARE(requests.size(), 1);
        // The server records the decoded request path, so it equals the raw server path. The log
        // line below carries the encoded form instead.
        QCOMPARE(requests[0].path, QStringLiteral("/api/deerflow/api/threads/") + kThread +
                                       QStringLiteral("/artifacts") + kOutputs + name);
        // Every artifact fetch asks the server for a download through the "download=true" query.
        QCOMPARE(requests[0].queryValue(QStringLiteral("download")), QStringLiteral("true"));
        // This log line joins the encoded request path and the target file with an arrow, at WARN
        // level.
        QVERIFY(logged(QStringLiteral("[WARN] [AttachedFile] 下载 artifact: ") +
                       ReportFiles::artifactRequestPath(kThread, kOutputs + name) + QStringLiteral(" → ") + *saved));
        // The size in the completion line is kReport.size(), a byte count.
        QVERIFY(logged(QStringLiteral("artifact 下载完成: %1 (%2 B)").arg(*saved).arg(kReport.size())));
        // Only the finished file is in the folder: no partial or helper file is left next to it.
        QCOMPARE(entries(saveDir_), QStringList{local});
    }

    // A thread id holding "/" stays one segment on its way to the server.
    void threadIdStaysOneSegment() {
        const QString thread = QStringLiteral("t/1");
        addArtifact(QStringLiteral("r.md"), kReport, thread);
        const auto saved =
            testenv::run(ReportFiles::downloadArtifactToLocal(saveDir_, kOutputs + QStringLiteral("r.md"), thread));
        QVERIFY(saved);
        // The server's ":id" route parameter receives the whole "t/1" after decoding, which shows
        // the %2F was not split into two segments.
        QCOMPARE(artifactRequests().first().params.value(QStringLiteral("id")), thread);
    }

    void refusedNamesNeverRequested_data() {
        QTest::addColumn<QString>("serverPath");
        QTest::newRow("trailing slash") << kOutputs;
        QTest::newRow("dot-file") << kOutputs + QStringLiteral(".profile");
        QTest::newRow("dot dot") << kOutputs + QStringLiteral("..");
        QTest::newRow("backslash") << kOutputs + QStringLiteral("..\\evil.md");
    }
    void refusedNamesNeverRequested() {
        QFETCH(QString, serverPath);
        // A refused name makes the save-to-folder call return nullopt without throwing. The
        // private-folder call below throws instead.
        QCOMPARE(testenv::run(ReportFiles::downloadArtifactToLocal(saveDir_, serverPath, kThread)),
                 std::optional<QString>());
        QVERIFY(logged(QStringLiteral("[ERROR] [AttachedFile] 下载 artifact 失败: ") + serverPath));
        bool raised = false;
        try {
            testenv::run(ReportFiles::downloadArtifactToTemp(serverPath, kThread));
        } catch (const ReportFiles::ReportFileError &e) {
            // The exception counts only if its text starts with the invalid-file-name message, so
            // any other failure leaves raised false.
            raised = errorText(e).startsWith(QStringLiteral("文件名无效，无法保存"));
        }
        QVERIFY(raised);
        QVERIFY(logged(QStringLiteral("[ERROR] [AttachedFile] 下载 artifact 到临时目录失败: ") + serverPath));
        // Neither call reached the server. The name is judged before any request is made.
        QVERIFY(artifactRequests().isEmpty());
        QVERIFY(entries(saveDir_).isEmpty());
        // The dirs_ root may hold at most two entries, so a refused name adds nothing beside what
        // was already there.
        QVERIFY(entries(dirs_->path()).size() <= 2);
    }

    // A connection that breaks off mid-body, or an error answer (also one in a 200's envelope),
    // leaves no file at all.
    void failedDownloadLeavesNothing_data() {
        // Selects which scripted server reply the test body installs for the artifact route.
        QTest::addColumn<int>("mode");
        QTest::newRow("cut connection") << 0;
        QTest::newRow("not found") << 1;
        QTest::newRow("server error") << 2;
        // The body stops early but the connection closes in good order. Only a length check can
        // tell that the file is incomplete.
        QTest::newRow("short body ended in good order") << 3;
        // A JSON error envelope sent with a normal status must still count as a failure, not be
        // saved as the report.
        QTest::newRow("refusal with status 200") << 4;
    }
    void failedDownloadLeavesNothing() {
        QFETCH(int, mode);
        const QString name = QStringLiteral("大报告.md");
        // 256 KiB = 262144 bytes, so a cut at 100 KiB (102400 bytes) falls well inside the body.
        const QByteArray big(256 * 1024, 'x');
        addArtifact(name, big);
        const QString pattern = QStringLiteral("/api/deerflow/api/threads/:id/artifacts/*");
        // Each mode replaces the normal artifact answer for every thread id and path under the
        // artifacts route.
        if (mode == 0) env_->server().script("GET", pattern, Reply::raw(big, "text/markdown").cutAfter(100 * 1024));
        if (mode == 1) env_->server().script("GET", pattern, Reply::error(404, QStringLiteral("Artifact not found")));
        if (mode == 2) env_->server().script("GET", pattern, Reply::error(500, QStringLiteral("boom")));
        if (mode == 3) env_->server().script("GET", pattern, Reply::raw(big, "text/markdown").endEarly(100 * 1024));
        if (mode == 4) env_->server().script("GET", pattern, Reply::raw(R"({"code":404,"message":"文件不存在"})"));
        // An older copy of the same name stays as it was.
        writeFile(saveDir_ + QStringLiteral("/old.md"), "old");
        // A cut is seen either as a failed reply or as a short body; repeated, both ways are met.
        for (int attempt = 0; attempt < (mode == 0 ? 4 : 1); ++attempt) {
            // On each attempt the save returns nullopt and leaves only "old.md" in the folder. The
            // private-folder fetch throws, and no file remains under tempDir_.
            QCOMPARE(testenv::run(ReportFiles::downloadArtifactToLocal(saveDir_, kOutputs + name, kThread)),
                     std::optional<QString>());
            QCOMPARE(entries(saveDir_), QStringList{QStringLiteral("old.md")});
            QVERIFY(logged(QStringLiteral("[ERROR] [AttachedFile] 下载 artifact 失败: ") + kOutputs + name));
            QVERIFY_THROWS_EXCEPTION(std::exception,
                                     testenv::run(ReportFiles::downloadArtifactToTemp(kOutputs + name, kThread)));
            // Only files are counted, so an empty copy folder left behind would still pass.
            QVERIFY(filesUnder(tempDir_).isEmpty());
        }
    }

    // Nothing in the chosen folder is replaced: a link planted at the name is left alone (never
    // followed), and the same report again gets the next number.
    void keepsWhatStandsThere() {
        addArtifact(QStringLiteral("r.md"), kReport);
        // The target of the planted link lives outside the save folder, so writing through the
        // link would change it.
        const QString victim = dirs_->filePath(QStringLiteral("victim.txt"));
        writeFile(victim, "keep me");
        // A symbolic link takes the report's own name before the download begins.
        QVERIFY(QFile::link(victim, saveDir_ + QStringLiteral("/r.md")));
        const auto saved =
            testenv::run(ReportFiles::downloadArtifactToLocal(saveDir_, kOutputs + QStringLiteral("r.md"), kThread));
        // An existing entry of that name, even a link, makes the save move on to "r (1).md".
        QCOMPARE(saved, std::optional<QString>(saveDir_ + QStringLiteral("/r (1).md")));
        // The link is still a link afterwards: it was neither followed, replaced nor removed.
        QVERIFY(QFileInfo(saveDir_ + QStringLiteral("/r.md")).isSymLink());
        QCOMPARE(readAll(*saved), kReport);
        QCOMPARE(readAll(victim), QByteArray("keep me"));
        // Again: the earlier copy stays as it is.
        writeFile(*saved, "edited by the user");
        // With "r.md" and "r (1).md" taken, the next free number is 2.
        QCOMPARE(
            testenv::run(ReportFiles::downloadArtifactToLocal(saveDir_, kOutputs + QStringLiteral("r.md"), kThread)),
            std::optional<QString>(saveDir_ + QStringLiteral("/r (2).md")));
        // The earlier copy keeps the user's edit, so no existing file is overwritten.
        QCOMPARE(readAll(*saved), QByteArray("edited by the user"));
    }

    void targetFolderFailureRaised() {
        // A regular file sits where a folder would be needed, so "<blocker>/sub" cannot be
        // created.
        const QString blocker = dirs_->filePath(QStringLiteral("file"));
        writeFile(blocker, "x");
        // A folder that cannot be made is thrown as ReportFileError. A refused name, by contrast,
        // only returns nullopt.
        QVERIFY_THROWS_EXCEPTION(ReportFiles::ReportFileError,
                                 testenv::run(ReportFiles::downloadArtifactToLocal(
                                     blocker + QStringLiteral("/sub"), kOutputs + QStringLiteral("r.md"), kThread)));
    }

    // The private folder: in the application's cache, owner-only, a planted link replaced.
    void privateReportFolder() {
        // An empty override returns the private folder to its default place under the cache
        // location.
        ReportFiles::setTempReportDirForTests(QString());
        // Qt's test mode points the standard locations at test-only folders, so the user's real
        // cache is untouched.
        QStandardPaths::setTestModeEnabled(true);
        const QString expected =
            QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/quen_reports");
        // Starting with no folder lets a link be planted at the exact path.
        QDir(expected).removeRecursively();
        const QString outside = dirs_->filePath(QStringLiteral("shared"));
        QDir().mkpath(outside);
        // The parent has to exist before QFile::link can create the link at the expected path.
        QDir().mkpath(QFileInfo(expected).path());
        QVERIFY(QFile::link(outside, expected));
        // Asking for the folder returns the expected path, and the checks below show the planted
        // link was replaced by a real folder.
        QCOMPARE(ReportFiles::tempReportDir(), expected);
        const QFileInfo info(expected);
        QVERIFY(info.isDir() && !info.isSymLink());
        // No group or other permission bits remain, while the owner can still write.
        QCOMPARE(info.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                       QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
                 QFileDevice::Permissions());
        QVERIFY(info.permissions().testFlag(QFileDevice::WriteOwner));
        addArtifact(QStringLiteral("r.md"), kReport);
        const QString copy =
            testenv::run(ReportFiles::downloadArtifactToTemp(kOutputs + QStringLiteral("r.md"), kThread));
        // A fetched copy goes to "<reportCopyFolder(thread, server path)>/<local name>", so the
        // thread and path pick the folder.
        QCOMPARE(copy,
                 ReportFiles::reportCopyFolder(kThread, kOutputs + QStringLiteral("r.md")) + QStringLiteral("/r.md"));
        QVERIFY(copy.startsWith(expected + QLatin1Char('/')));
        // Each folder on the way is the user's alone.
        for (QString dir = QFileInfo(copy).path(); dir != expected; dir = QFileInfo(dir).path())
            QCOMPARE(QFileInfo(dir).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                     QFileDevice::Permissions());
        // Nothing went through the old link into the outside folder.
        QVERIFY(entries(outside).isEmpty());
        // The folder is removed before test mode is turned off; the other order would make the
        // removal miss the test-only location.
        QDir(expected).removeRecursively();
        QStandardPaths::setTestModeEnabled(false);
    }

    void utf8Reading() {
        const QString path = dirs_->filePath(QStringLiteral("t.md"));
        writeFile(path, "\xEF\xBB\xBF# 标题\n");
        // A leading UTF-8 byte-order mark is dropped from the returned text.
        QCOMPARE(ReportFiles::readUtf8Text(path), QStringLiteral("# 标题\n"));
        writeFile(path, "# \xB1\xEA\xCC\xE2\n");  // GBK
        // Bytes that are not valid UTF-8 raise NotUtf8Error rather than being decoded loosely.
        QVERIFY_THROWS_EXCEPTION(ReportFiles::NotUtf8Error, ReportFiles::readUtf8Text(path));
        // A file that cannot be read raises ReportFileError.
        QVERIFY_THROWS_EXCEPTION(ReportFiles::ReportFileError,
                                 ReportFiles::readUtf8Text(path + QStringLiteral(".none")));
    }

    void folderPicker() {
        FakeFolderPicker picker;
        picker.answer = saveDir_;
        // The answered folder is returned as is, and the dialog's title is recorded once per call.
        QCOMPARE(testenv::run(pickSaveDirectory()), std::optional<QString>(saveDir_));
        QCOMPARE(picker.titles, QStringList{QStringLiteral("选择保存位置")});
        // reset() simulates the dialog being cancelled. Below, an empty answer and a failing
        // dialog also give nullopt, and the failure is logged.
        picker.answer.reset();
        QCOMPARE(testenv::run(pickSaveDirectory()), std::optional<QString>());
        picker.answer = QString();
        QCOMPARE(testenv::run(pickSaveDirectory()), std::optional<QString>());
        picker.fails = true;
        QCOMPARE(testenv::run(pickSaveDirectory()), std::optional<QString>());
        QVERIFY(logged(QStringLiteral("[ERROR] [AttachedFile] 选择目录失败")));
    }

    // ---- the card's flows

    // "MD": saved with the notice appended; opening then uses that copy until it is gone.
    // Reports of one name in other threads or at other paths keep copies of their own: a tap opens
    // its own report, and a PDF export removes only its own fetched copy. The same report fetched
    // again replaces its copy.
    void copiesNeverCollide() {
        FakeFolderPicker picker;
        FakeOpener opener;
        picker.answer = saveDir_;
        const QString other = QStringLiteral("thread-8");
        // Three artifacts share the name "周报.md": one in kThread, one in thread-8 and one under
        // the "旧" folder in kThread.
        addArtifact(QStringLiteral("周报.md"), "# A 周报\n");
        addArtifact(QStringLiteral("周报.md"), "# B 周报\n", other);
        addArtifact(QStringLiteral("旧/周报.md"), "# C 周报\n");
        FileCardState a({file(QStringLiteral("周报.md"))});
        FileCardState b({file(QStringLiteral("周报.md"), other)});
        FileCardState c({file(QStringLiteral("旧/周报.md"))});
        // No card has a saved copy yet, so each open fetches into the private folder and hands the
        // result to the opener.
        testenv::run(a.handleOpen());
        testenv::run(b.handleOpen());
        testenv::run(c.handleOpen());
        QTRY_COMPARE(opener.opened.size(), 3);
        // The opener receives native separators, so paths are converted back before they are
        // compared or read.
        const QString pathA = QDir::fromNativeSeparators(opener.opened[0]);
        const QString pathB = QDir::fromNativeSeparators(opener.opened[1]);
        const QString pathC = QDir::fromNativeSeparators(opener.opened[2]);
        // Three distinct paths: neither the thread nor the folder lets one copy overwrite another.
        QCOMPARE(QSet<QString>({pathA, pathB, pathC}).size(), 3);
        QCOMPARE(readAll(pathA), QByteArray("# A 周报\n"));
        QCOMPARE(readAll(pathB), QByteArray("# B 周报\n"));
        QCOMPARE(readAll(pathC), QByteArray("# C 周报\n"));

        // B's PDF export fetches and removes B's copy only.
        testenv::run(b.downloadByFormat(QStringLiteral("pdf")));
        // compactText drops whitespace from the PDF's text, so the heading "# B 周报" shows up as
        // "B周报".
        QVERIFY(pdfread::compactText(saveDir_ + QStringLiteral("/周报.pdf")).contains(QStringLiteral("B周报")));
        QCOMPARE(readAll(pathA), QByteArray("# A 周报\n"));
        QCOMPARE(readAll(pathC), QByteArray("# C 周报\n"));
        // A's fetched copy survived B's export, so opening A again gives the same path.
        testenv::run(a.handleOpen());
        QTRY_COMPARE(opener.opened.size(), 4);
        QCOMPARE(QDir::fromNativeSeparators(opener.opened[3]), pathA);

        // A later fetch of the same report overwrites its copy.
        for (auto &artifact : chat().thread(kThread)->artifacts)
            if (artifact.virtualPath == kOutputs + QStringLiteral("周报.md")) artifact.content = "# A2\n";
        // Fetching the same report again returns the same path and overwrites the copy with the
        // server's new content.
        QCOMPARE(testenv::run(ReportFiles::downloadArtifactToTemp(kOutputs + QStringLiteral("周报.md"), kThread)),
                 pathA);
        QCOMPARE(readAll(pathA), QByteArray("# A2\n"));
        // Only A's and C's copies remain. B's was removed by its PDF export.
        QCOMPARE(filesUnder(tempDir_).size(), 2);
    }

    void saveMarkdownThenOpenCopy() {
        FakeFolderPicker picker;
        FakeOpener opener;
        picker.answer = saveDir_;
        addArtifact(QStringLiteral("周报.md"), kReport);
        // A server PDF sits in the same group, but the "md" save still works from the Markdown
        // file.
        addArtifact(QStringLiteral("周报.pdf"), "%PDF-1.4 server copy");
        FileCardState state({file(QStringLiteral("周报.md")), file(QStringLiteral("周报.pdf"))});
        QCOMPARE(state.reportName(), QStringLiteral("周报"));
        QVERIFY(state.hasPdf());
        // Records every state change the card emits during the save.
        QSignalSpy changes(&state, &FileCardState::changed);
        testenv::run(state.downloadByFormat(QStringLiteral("md")));
        const QString saved = saveDir_ + QStringLiteral("/周报.md");
        // The saved file is the report with the risk disclaimer appended, not the server's bytes.
        QCOMPARE(readAll(saved), MdToPdfConverter::appendRiskDisclaimerToMarkdown(QString::fromUtf8(kReport)).toUtf8());
        QCOMPARE(toastTexts(ToastType::success), QStringList{QStringLiteral("报告已保存至: ") + saved});
        QVERIFY(!state.busy());
        // The change count is a lower bound: busy, the recorded copy and not busy are at least
        // three changes.
        QVERIFY(changes.size() >= 3);  // busy, the copy, not busy
        // Copies are keyed by server path, and the recorded size is that of the saved file with
        // its appended text.
        QCOMPARE(state.copies().value(kOutputs + QStringLiteral("周报.md")).localPath, saved);
        QCOMPARE(state.copies().value(kOutputs + QStringLiteral("周报.md")).size, QFileInfo(saved).size());

        // Clearing the record shows that the next open needs no request.
        env_->server().clearRequests();
        testenv::run(state.handleOpen());
        // The open uses the saved copy in native form, and no fetch happens.
        QTRY_COMPARE(opener.opened, QStringList{QDir::toNativeSeparators(saved)});
        QVERIFY(artifactRequests().isEmpty());

        // Once the copy is gone, the next tap fetches into the private folder.
        QFile::remove(saved);
        // The saved copy is deleted first, so this open has to fetch again.
        testenv::run(state.handleOpen());
        const QString fetched =
            ReportFiles::reportCopyFolder(kThread, kOutputs + QStringLiteral("周报.md")) + QStringLiteral("/周报.md");
        // The new copy lands under tempDir_, not in the save folder.
        QVERIFY(fetched.startsWith(tempDir_ + QLatin1Char('/')));
        QTRY_COMPARE(opener.opened.size(), 2);
        QCOMPARE(opener.opened.last(), QDir::toNativeSeparators(fetched));
        // The fetched copy holds the server's bytes without the disclaimer; only the save appends
        // it.
        QCOMPARE(readAll(fetched), kReport);
        // Exactly one request since the clear, the refetch after deletion.
        QCOMPARE(artifactRequests().size(), 1);
        QVERIFY(logged(QStringLiteral("[INFO] [FileCard] 打开文件")));
    }

    void saveMarkdownAlreadyNoted() {
        FakeFolderPicker picker;
        picker.answer = saveDir_;
        // The content already ends with the disclaimer and then two more line breaks.
        const QByteArray noted =
            MdToPdfConverter::appendRiskDisclaimerToMarkdown(QString::fromUtf8(kReport)).toUtf8() + "\n\n";
        addArtifact(QStringLiteral("r.md"), noted);
        FileCardState state({file(QStringLiteral("r.md"))});
        testenv::run(state.downloadByFormat(QStringLiteral("md")));
        // Saving leaves those bytes unchanged, so the disclaimer is not appended a second time
        // despite the trailing blank lines.
        QCOMPARE(readAll(saveDir_ + QStringLiteral("/r.md")), noted);
    }

    // A Markdown file that is not UTF-8 is kept byte for byte, and the user is told.
    void saveMarkdownNotUtf8() {
        FakeFolderPicker picker;
        picker.answer = saveDir_;
        // These bytes are not valid UTF-8.
        const QByteArray gbk = "# \xD6\xDC\xB1\xA8\n";
        addArtifact(QStringLiteral("gbk.md"), gbk);
        FileCardState state({file(QStringLiteral("gbk.md"))});
        testenv::run(state.downloadByFormat(QStringLiteral("md")));
        // The file is still saved exactly as received.
        QCOMPARE(readAll(saveDir_ + QStringLiteral("/gbk.md")), gbk);
        QVERIFY(toastTexts(ToastType::success).isEmpty());
        // One error toast and no success toast tell the user that the text could not be appended.
        QCOMPARE(toastTexts(ToastType::error).size(), 1);
        QVERIFY(toastTexts(ToastType::error).first().contains(QStringLiteral("不是有效的 UTF-8")));
        // The WARN line names the saved path so the unchanged file can be found.
        QVERIFY(logged(QStringLiteral("[WARN] [FileCard] MD文件追加风险提示失败，path=") + saveDir_ +
                       QStringLiteral("/gbk.md")));
        // Its PDF is refused in the same words, not exported.
        testenv::run(state.downloadByFormat(QStringLiteral("pdf")));
        // The PDF request stops at the UTF-8 check with this exact text.
        QCOMPARE(toastTexts(ToastType::error).last(), QStringLiteral("PDF 下载失败：文件不是有效的 UTF-8 文本"));
        // No PDF is written, and no fetched copy is left in the private folder.
        QVERIFY(!QFileInfo::exists(saveDir_ + QStringLiteral("/gbk.pdf")));
        QVERIFY(filesUnder(tempDir_).isEmpty());
    }

    // "PDF": converted under the report name; the file name made safe, the title kept.
    void saveAsPdf() {
        FakeFolderPicker picker;
        picker.answer = saveDir_;
        // A name with ":" and "*" and a small Markdown table as the report body.
        addArtifact(QStringLiteral("季度:收入*利润.md"), "# 季度收入\n\n| 项 | 值 |\n|---|---|\n| 收入 | 12 |\n");
        FileCardState named({file(QStringLiteral("季度:收入*利润.md"))});
        testenv::run(named.downloadByFormat(QStringLiteral("pdf")));
        // The PDF's file name replaces ":" and "*" with underscores.
        const QString pdf = saveDir_ + QStringLiteral("/季度_收入_利润.pdf");
        QVERIFY(QFileInfo::exists(pdf));
        // The document's Title metadata keeps the report name exactly as it was.
        QCOMPARE(pdfread::info(pdf).value(QStringLiteral("Title")), QStringLiteral("季度:收入*利润"));
        const QString text = pdfread::compactText(pdf);
        // The table's cells come through as text; with whitespace dropped, the row reads "收入12".
        QVERIFY(text.contains(QStringLiteral("收入12")));
        // The disclaimer heading appears exactly once in the PDF.
        QCOMPARE(pdfread::count(text, QStringLiteral("风险提示")), 1);
        QCOMPARE(toastTexts(ToastType::success), QStringList{QStringLiteral("PDF 已保存至: ") + pdf});
        // The PDF's copy is recorded under pdfCopyKey of the Markdown's server path, the ".md"
        // suffix swapped for ".pdf".
        const AttachedFile copy = named.copies().value(kOutputs + QStringLiteral("季度:收入*利润.pdf"));
        QCOMPARE(copy.localPath, pdf);
        // The recorded fileName keeps the original characters, while localPath is the made-safe
        // name on disk.
        QCOMPARE(copy.fileName, QStringLiteral("季度:收入*利润.pdf"));
        QCOMPARE(copy.threadId, std::optional<QString>(kThread));
        QVERIFY(copy.size > 0);
        // The fetched Markdown is gone from the private folder.
        QVERIFY(filesUnder(tempDir_).isEmpty());
    }

    void pdfConversionFails() {
        FakeFolderPicker picker;
        picker.answer = saveDir_;
        // The locator's only font path does not exist, which makes conversion fail.
        pdf::FontLocator none({{{QStringLiteral("/nonexistent/Deng.ttf"), {}}}, {}});
        MdToPdfConverter::setFontLocatorForTests(&none);
        addArtifact(QStringLiteral("r.md"), kReport);
        FileCardState state({file(QStringLiteral("r.md"))});
        testenv::run(state.downloadByFormat(QStringLiteral("pdf")));
        // A single error toast suggests the Markdown download instead.
        QCOMPARE(toastTexts(ToastType::error), QStringList{QStringLiteral("PDF 转换失败，请尝试下载 MD 格式")});
        // A failed conversion leaves nothing saved, no fetched Markdown and no recorded copy.
        QVERIFY(entries(saveDir_).isEmpty());
        QVERIFY(filesUnder(tempDir_).isEmpty());
        QVERIFY(state.copies().isEmpty());
    }

    // A spreadsheet: "MD" saves it unchanged, "PDF" fails as it is no UTF-8 text.
    void spreadsheetGroup() {
        FakeFolderPicker picker;
        picker.answer = saveDir_;
        static constexpr char kXlsx[] = "PK\x03\x04\x14\x00\x00\x00\x08\x00\xff\xfe binary";
        // sizeof counts the trailing NUL, hence the "- 1". Passing the length keeps the embedded
        // zero bytes that a length-less constructor would stop at.
        const QByteArray xlsx(kXlsx, sizeof kXlsx - 1);
        addArtifact(QStringLiteral("data.xlsx"), xlsx);
        FileCardState state({file(QStringLiteral("data.xlsx"))});
        QVERIFY(!state.hasPdf());
        // The group offers only its own format, and hasPdf is false.
        QCOMPARE(state.formats(), QStringList{QStringLiteral("xlsx")});
        // The "md" choice saves the group's source file, here the spreadsheet, byte for byte and
        // with nothing appended.
        testenv::run(state.downloadByFormat(QStringLiteral("md")));
        QCOMPARE(readAll(saveDir_ + QStringLiteral("/data.xlsx")), xlsx);
        testenv::run(state.downloadByFormat(QStringLiteral("pdf")));
        // The PDF path reads the source as UTF-8 text, so binary content is refused in the same
        // words as the not-UTF-8 Markdown.
        QCOMPARE(toastTexts(ToastType::error), QStringList{QStringLiteral("PDF 下载失败：文件不是有效的 UTF-8 文本")});
        // Only the spreadsheet is in the folder: the refused PDF wrote nothing.
        QCOMPARE(entries(saveDir_), QStringList{QStringLiteral("data.xlsx")});
    }

    // Files of other kinds are never handed to the system's program: they can only be saved.
    void otherKindsOnlySaved() {
        FakeFolderPicker picker;
        FakeOpener opener;
        picker.answer = saveDir_;
        addArtifact(QStringLiteral("setup.exe"), "MZ");
        FileCardState state({file(QStringLiteral("setup.exe"))});
        QVERIFY(!state.canOpen());
        // Opening a type off the list hands nothing to the opener, fetches nothing and shows one
        // info toast.
        testenv::run(state.handleOpen());
        QVERIFY(opener.opened.isEmpty());
        QVERIFY(artifactRequests().isEmpty());
        QCOMPARE(toastTexts(ToastType::info).size(), 1);
        // Saving is still allowed for such a type.
        testenv::run(state.downloadByFormat(QStringLiteral("md")));
        QCOMPARE(readAll(saveDir_ + QStringLiteral("/setup.exe")), QByteArray("MZ"));
        // A saved copy does not make it openable either.
        testenv::run(state.handleOpen());
        // A recorded copy does not bypass the extension rule.
        QVERIFY(opener.opened.isEmpty());
    }

    void cancelledPickerChangesNothing() {
        // Without an answer set, the picker acts as if it were cancelled.
        FakeFolderPicker picker;
        addArtifact(QStringLiteral("r.md"), kReport);
        FileCardState state({file(QStringLiteral("r.md"))});
        for (const QString &format : {QStringLiteral("md"), QStringLiteral("pdf")}) {
            // Both formats ask for the folder first, and a cancel ends the flow with busy cleared.
            testenv::run(state.downloadByFormat(format));
            QVERIFY(!state.busy());
        }
        // Two dialogs, but no toast, no request and no recorded copy.
        QCOMPARE(picker.titles.size(), 2);
        QVERIFY(ToastNotifier::instance().state().isEmpty());
        QVERIFY(artifactRequests().isEmpty());
        QVERIFY(state.copies().isEmpty());
    }

    void saveFailureToast() {
        FakeFolderPicker picker;
        picker.answer = saveDir_;
        addArtifact(QStringLiteral("r.md"), kReport);
        // The connection breaks after five bytes of the report.
        env_->server().script("GET", QStringLiteral("/api/deerflow/api/threads/:id/artifacts/*"),
                              Reply::raw(kReport).cutAfter(5));
        FileCardState state({file(QStringLiteral("r.md"))});
        testenv::run(state.downloadByFormat(QStringLiteral("md")));
        // A broken fetch during a save shows this general retry message.
        QCOMPARE(toastTexts(ToastType::error), QStringList{QStringLiteral("下载失败，请重试")});
        // No partial file is left in the chosen folder.
        QVERIFY(entries(saveDir_).isEmpty());
    }

    // One operation at a time: while a save waits, the menu and taps do nothing.
    void busyBlocksOverlap() {
        FakeFolderPicker picker;
        FakeOpener opener;
        picker.answer = saveDir_;
        addArtifact(QStringLiteral("r.md"), kReport);
        // The first artifact answer is delayed, which keeps the save in progress while the other
        // calls are made.
        env_->server().script(
            "GET", QStringLiteral("/api/deerflow/api/threads/:id/artifacts/*"),
            [](const standin::Request &) { return Reply::raw(kReport).after(400); }, 1);
        FileCardState state({file(QStringLiteral("r.md"))});
        // The save is started without waiting for it, and the card reports busy at once.
        detach(state.downloadByFormat(QStringLiteral("md")));
        QVERIFY(state.busy());
        // While busy, the PDF choice and the tap return without asking for a folder, fetching or
        // opening.
        testenv::run(state.downloadByFormat(QStringLiteral("pdf")));
        testenv::run(state.handleOpen());
        QCOMPARE(picker.titles.size(), 1);
        // QTRY waits for the delayed save to finish.
        QTRY_VERIFY(!state.busy());
        QVERIFY(opener.opened.isEmpty());
        // Only the first save's request reached the server.
        QCOMPARE(artifactRequests().size(), 1);
        QCOMPARE(toastTexts(ToastType::success).size(), 1);
    }

    // The card may go while a save waits: the file is still saved and the user told.
    void cardGoneWhileSaving() {
        FakeFolderPicker picker;
        picker.answer = saveDir_;
        addArtifact(QStringLiteral("r.md"), kReport);
        env_->server().script(
            "GET", QStringLiteral("/api/deerflow/api/threads/:id/artifacts/*"),
            [](const standin::Request &) { return Reply::raw(kReport).after(200); }, 1);
        // The card is created on the heap so it can be deleted in the middle of the save.
        auto *state = new FileCardState({file(QStringLiteral("r.md"))});
        detach(state->downloadByFormat(QStringLiteral("md")));
        // Deletion waits until the request is in flight, so it lands during the fetch and not
        // before it.
        QTRY_COMPARE(artifactRequests().size(), 1);
        delete state;
        // The save still completes after the card is gone: the success toast appears and the file
        // exists.
        QTRY_COMPARE(toastTexts(ToastType::success).size(), 1);
        QVERIFY(QFileInfo::exists(saveDir_ + QStringLiteral("/r.md")));
    }

    void openFailures_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("log");
        QTest::newRow("program reports an error")
            << 0 << QStringLiteral("打开文件失败")
            << QStringLiteral("[ERROR] [FileCard] 打开文件失败 exitCode=2 stderr=没有关联的程序");
        // When the open request cannot be made, its error text follows the toast's prefix.
        QTest::newRow("request cannot be made") << 1 << QStringLiteral("打开失败：cannot start the open request")
                                                << QStringLiteral("[ERROR] [FileCard] 打开文件异常");
        // Only the prefix is checked, since the rest comes from the fetch error.
        QTest::newRow("fetch fails") << 2 << QStringLiteral("打开失败：")
                                     << QStringLiteral("[ERROR] [AttachedFile] 下载 artifact 到临时目录失败");
        // An entry with no server path fails before any fetch, with its own message.
        QTest::newRow("no server path") << 3 << QStringLiteral("打开失败：报告缺少下载地址")
                                        << QStringLiteral("[ERROR] [FileCard] 打开文件异常");
    }
    void openFailures() {
        QFETCH(int, mode);
        QFETCH(QString, toast);
        QFETCH(QString, log);
        FakeOpener opener;
        addArtifact(QStringLiteral("r.md"), kReport);
        // The opener answers with exit code 2 and the given error output.
        if (mode == 0) opener.result = {2, QStringLiteral("没有关联的程序")};
        if (mode == 1) opener.fails = true;
        if (mode == 2)
            env_->server().script("GET", QStringLiteral("/api/deerflow/api/threads/:id/artifacts/*"),
                                  Reply::error(404, QStringLiteral("gone")));
        AttachedFile f = file(QStringLiteral("r.md"));
        // Removing the server path leaves the card with nothing to fetch.
        if (mode == 3) f.serverPath.reset();
        FileCardState state({f});
        testenv::run(state.handleOpen());
        // QTRY allows the error toast to arrive after handleOpen's run has returned.
        QTRY_COMPARE(toastTexts(ToastType::error).size(), 1);
        // On mismatch, the actual toast text is printed.
        QVERIFY2(toastTexts(ToastType::error).first().startsWith(toast),
                 qPrintable(toastTexts(ToastType::error).first()));
        QVERIFY(logged(log));
        // Every failure path clears busy, so the card stays usable.
        QVERIFY(!state.busy());
    }

    // A file without its server path or thread is ignored by the menu.
    void incompleteEntryIgnoredBySave() {
        FakeFolderPicker picker;
        AttachedFile f = file(QStringLiteral("r.md"));
        // Without a thread id the entry is incomplete, and the menu skips it.
        f.threadId.reset();
        FileCardState state({f});
        testenv::run(state.downloadByFormat(QStringLiteral("md")));
        testenv::run(state.downloadByFormat(QStringLiteral("pdf")));
        // Neither format opens the folder dialog or shows a toast.
        QVERIFY(picker.titles.isEmpty());
        QVERIFY(ToastNotifier::instance().state().isEmpty());
    }
};

// The test class is handed to MIREL_TEST_MAIN. The moc include that follows supplies the Qt
// meta-object code for a Q_OBJECT class defined in this .cpp file.
MIREL_TEST_MAIN(TestReportFiles)
#include "tst_report_files.moc"
