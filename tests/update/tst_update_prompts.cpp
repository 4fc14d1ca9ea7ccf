// The update prompts: the new-version dialog, the progress dialog, the notices, the start-up check
// and the About page's forced check, against the stand-in server.
#include "screenshot.h"
#include "test_env.h"
#include "update_fixtures.h"
#include "user_input.h"

#include "data/network/dio_client.h"
#include "data/network/settings_store.h"
#include "design/tokens/app_colors.h"
#include "design/widgets/styled_text.h"
#include "features/settings/about_page.h"
#include "test_main.h"
#include "update/release_notes_view.h"
#include "update/update_bootstrap.h"
#include "update/update_controller.h"
#include "update/update_dialog.h"
#include "update/update_files.h"
#include "update/update_notice.h"
#include "update/update_progress_dialog.h"

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

using standin::Reply;
using updatefx::Recorder;

namespace {

const QString kManifest = QStringLiteral("/updates/mirel/latest.json");

// The notes' text as it reads: without the invisible joiners that keep last characters together.
QString readText(const ReleaseNotesView *view) {
    // Strips every U+2060 word joiner the view inserts, so that contains() matches the notes as
    // written. Without this, the line "- 通知中心支持一键清空" would come back with a joiner before its last
    // ideograph and fail to match.
    return view->toPlainText().remove(QChar(0x2060));
}

// Points the update settings at the test server's base URL, so the UpdateService built afterwards
// sends its manifest and installer requests there. Networked tests call this right after creating
// their TestEnv; the UI-only ones, built with TestEnv(false), do not.
void pointAt(testenv::TestEnv &env) {
    SettingsStore::setString(QStringLiteral("update_base_url"), env.server().baseUrl().toString());
}

// A started check and whether it has ended.
struct Running {
    // Set by the coroutine only after checkAndPrompt has returned. A QTRY on it therefore waits
    // through the whole check, including any dialog the user has to answer.
    bool done = false;
    // Owns the running coroutine. The coroutine writes through a pointer into this object, so the
    // object must stay at one address for the life of the task; that is why start hands it out
    // behind a unique_ptr.
    QCoro::Task<> task;
};

// Starts checkAndPrompt without waiting for it. The coroutine lambda has no captures: its
// arguments are copied into the coroutine frame, so nothing dangles once the temporary lambda is
// destroyed. The context travels as a QPointer, so a deleted view arrives as null.
std::unique_ptr<Running> start(UpdateController &controller, QWidget *context, bool force, bool quiet = false) {
    auto running = std::make_unique<Running>();
    running->task = [](UpdateController &c, QPointer<QWidget> ctx, bool f, bool q, bool *done) -> QCoro::Task<> {
        co_await c.checkAndPrompt(ctx, f, q);
        *done = true;
    }(controller, context, force, quiet, &running->done);
    return running;
}

// A window of the app's size with a page in it.
std::unique_ptr<QWidget> window() {
    // Every prompt is looked up later with shownIn(w), so each test passes this window, or a child
    // of it, as the check's context.
    auto w = std::make_unique<QWidget>();
    w->resize(1152, 720);
    w->show();
    return w;
}

// A release with only a version, build and notes, and no url or sha256. It is enough to build an
// UpdateDialog directly with chosen notes, without any server.
UpdateRelease release(const QString &notes) {
    UpdateRelease r;
    r.version = QStringLiteral("1.0.7");
    r.build = 7;
    r.releaseNotes = notes;
    return r;
}

}  // namespace

// Network tests build a TestEnv, call pointAt, then create an UpdateService over
// DioClient::instance() and an UpdateController. Dialogs are found afterwards through each dialog
// type's shownIn on the window.
class TestUpdatePrompts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // "稍后": no upgrade and nothing further; the next unforced check within the hour is throttled.
    void offerAndLater() {
        // Serves the server's default manifest, which offers 1.0.7 with notes.
        testenv::TestEnv env;
        pointAt(env);
        UpdateService service(DioClient::instance());
        UpdateController controller(service);
        auto w = window();
        // Unforced and not quiet, so this check counts toward the throttle and shows its outcome
        // in w.
        auto check = start(controller, w.get(), false);
        // QTRY is needed because the dialog only appears after the asynchronous manifest request
        // completes.
        QTRY_COMPARE(UpdateDialog::shownIn(w.get()).size(), 1);
        UpdateDialog *dialog = UpdateDialog::shownIn(w.get()).first();
        QCOMPARE(dialog->release().version, QStringLiteral("1.0.7"));
        // The served notes are not empty, so they render in a ReleaseNotesView rather than as the
        // default text.
        QVERIFY(!dialog->showsDefaultNotes());
        QVERIFY(readText(dialog->findChild<ReleaseNotesView *>()).contains(QStringLiteral("通知中心支持一键清空")));
        QStringList texts;
        for (auto *t : dialog->findChildren<StyledText *>()) texts << t->text();
        QVERIFY(texts.contains(QStringLiteral("当前版本")) && texts.contains(QStringLiteral("1.0.6")));
        QVERIFY(texts.contains(QStringLiteral("最新版本")) && texts.contains(QStringLiteral("1.0.7")));
        // A click outside does not close it.
        QVERIFY(userinput::click(dialog, {}, QPoint(5, 5)));
        // The click at (5, 5) lands on the dialog's overlay but outside its box, and the offer
        // must stay open.
        QCOMPARE(UpdateDialog::shownIn(w.get()).size(), 1);
        // The predicate turns the click into a wait: it passes only once the check coroutine has
        // finished after "稍后".
        QVERIFY2(userinput::click(dialog->laterButton(), [&check] { return check->done; }), "稍后 never answered");
        QVERIFY(UpdateProgressDialog::shownIn(w.get()).isEmpty());
        QVERIFY(UpdateNoticeDialog::shownIn(w.get()).isEmpty());
        QVERIFY(!service.isUpgrading());
        // No request for the installer proves that declining never began a download.
        QVERIFY(env.server().requestsTo(QStringLiteral("/updates/mirel/MIREL-Setup-1.0.7.exe")).isEmpty());

        // A second unforced check straight after the first one.
        auto again = start(controller, w.get(), false);
        QTRY_VERIFY(again->done);
        // Still one manifest request: the throttle answered without contacting the server.
        QCOMPARE(env.server().requestsTo(kManifest).size(), 1);
        QVERIFY(UpdateDialog::shownIn(w.get()).isEmpty());
        // The throttled outcome is reported as a notice, not as a new offer.
        QCOMPARE(UpdateNoticeDialog::shownIn(w.get()).first()->text(), QStringLiteral("检查过于频繁，请稍后再试"));
    }

    // "立即升级": the progress dialog follows the upgrade; after a failure the user may close it.
    void upgradeNow() {
        testenv::TestEnv env;
        pointAt(env);
        // The scratch folder gives the installer script a path to write to for this test only.
        QTemporaryDir scratch;
        env.server().state<standin::UpdateState>().installer = updatefx::installerScript(scratch.filePath("a"), 1);
        // The installer is sent without a size, which decides whether the progress dialog shows a
        // bar or a spinner.
        env.server().state<standin::UpdateState>().delivery = standin::UpdateState::Delivery::unsized;
        UpdateService service(DioClient::instance());
        Recorder rec;
        // The recorder keeps the calls the service reports, such as "install" or "exit 0", for the
        // checks below.
        rec.attach(service);
        UpdateController controller(service);
        auto w = window();
        // Forced, so the throttle cannot suppress the offer. The release is not mandatory, so the
        // offer dialog still appears.
        auto check = start(controller, w.get(), true);
        QTRY_COMPARE(UpdateDialog::shownIn(w.get()).size(), 1);
        UpdateDialog *dialog = UpdateDialog::shownIn(w.get()).first();
        // A guarded pointer lets the test see the offer dialog being deleted once it has answered.
        QPointer<UpdateDialog> offer(dialog);
        bool starting = false, buttonsOff = false;
        QString label;
        // Snapshots the dialog's state at the moment it emits finished, while it still exists.
        // Later it is gone and can no longer be read.
        connect(dialog, &UpdateDialog::finished, this, [&, dialog] {
            starting = dialog->isStarting();
            buttonsOff = !dialog->laterButton()->isEnabled() && !dialog->upgradeButton()->isEnabled();
            label = dialog->upgradeButton()->text();
        });
        // Waits until the progress dialog exists, which is the sign that the upgrade began.
        QVERIFY2(userinput::click(dialog->upgradeButton(),
                                  [&w] { return !UpdateProgressDialog::shownIn(w.get()).isEmpty(); }),
                 "立即升级 started nothing");
        // At the moment of answering, the offer was starting, both buttons were disabled and the
        // upgrade button read "准备中…". This blocks a second click from starting a second upgrade.
        QVERIFY(starting && buttonsOff);
        QCOMPARE(label, QStringLiteral("准备中…"));
        // By the time progress is on screen, the offer dialog has been deleted.
        QVERIFY(!offer);
        QCOMPARE(UpdateProgressDialog::shownIn(w.get()).size(), 1);
        QPointer<UpdateProgressDialog> progress = UpdateProgressDialog::shownIn(w.get()).first();
        QTRY_VERIFY(check->done);
        // Exactly one call, "install", and no "exit 0": an upgrade the user chose does not quit
        // the app when it fails.
        QCOMPARE(rec.calls, QStringList{"install"});
        // It shows its own text, not the upgrade's first event (the start of the download); the
        // stand-in sent no length, so the spinner stays until the check of the digest.
        QCOMPARE(progress->history(), (QStringList{"正在下载更新…", "正在校验安装包完整性…", "正在安装新版，请稍候…",
                                                   "升级失败，请稍后重试"}));
        // The failed face: the fixed failure text, the reason given by the service, a stopped
        // spinner and a close button that works.
        QCOMPARE(progress->stage(), UpdateStage::failed);
        QCOMPARE(progress->stageText(), QStringLiteral("升级失败，请稍后重试"));
        QCOMPARE(progress->reasonText(), QStringLiteral("安装失败"));
        QVERIFY(!progress->spinnerTurning());
        QVERIFY(progress->canClose());
        // Even once it can be closed, a click outside the box leaves the progress dialog open;
        // only its button closes it.
        QVERIFY(userinput::click(progress, {}, QPoint(5, 5)));
        QVERIFY(progress->isVisible());
        QCOMPARE(progress->closeButton()->text(), QStringLiteral("关闭"));
        // "关闭" deletes the dialog, which the guarded pointer turns null.
        QVERIFY(userinput::click(progress->closeButton(), [&progress] { return !progress; }));
    }

    // A forced upgrade (mandatory, or below the minimum) opens the progress dialog at once.
    void forcedSkipsDialog_data() {
        // A JSON fragment spliced into the manifest as one more top-level member.
        QTest::addColumn<QByteArray>("extra");
        QTest::newRow("mandatory") << QByteArray(R"("policy":{"mandatory":true})");
        // The minimum supported version equals the latest one, 1.0.7, so the running 1.0.6 falls
        // below it.
        QTest::newRow("below the minimum") << QByteArray(R"("minSupported":{"version":"1.0.7"})");
    }
    void forcedSkipsDialog() {
        QFETCH(QByteArray, extra);
        testenv::TestEnv env;
        pointAt(env);
        // serve publishes an installer on the server and returns its url and sha256, which the
        // hand-written manifest below reuses.
        const UpdateRelease r = updatefx::serve(env, updatefx::installerScript(QStringLiteral("/dev/null"), 1));
        // Replaces the default manifest. For the "mandatory" row it reads
        // {"latest":{...},"policy":{"mandatory":true}}.
        env.server().state<standin::UpdateState>().rawManifest =
            QStringLiteral(R"({"latest":{"version":"1.0.7","url":"%1","sha256":"%2"},%3})")
                .arg(r.url, r.sha256, QString::fromLatin1(extra))
                .toUtf8();
        UpdateService service(DioClient::instance());
        Recorder rec;
        rec.attach(service);
        UpdateController controller(service);
        auto w = window();
        // An unforced check, yet the progress dialog must appear without any offer first.
        auto check = start(controller, w.get(), false);
        QTRY_COMPARE(UpdateProgressDialog::shownIn(w.get()).size(), 1);
        QVERIFY(UpdateDialog::shownIn(w.get()).isEmpty());
        QTRY_VERIFY(check->done);
        UpdateProgressDialog *progress = UpdateProgressDialog::shownIn(w.get()).first();
        QCOMPARE(progress->stage(), UpdateStage::failed);
        // The size was sent: the bar shows, ending at 100%.
        QVERIFY(progress->history().contains(QStringLiteral("▮正在下载新版 1.0.7（100%）")));
        // The history begins with the dialog's own downloading text, before any event has been
        // applied.
        QCOMPARE(progress->history().first(), QStringLiteral("正在下载更新…"));
        // A forced upgrade that failed has nothing to go back to: its way out is quitting.
        QVERIFY(progress->canClose());
        // A failed forced upgrade offers "退出" instead of "关闭".
        QCOMPARE(progress->closeButton()->text(), QStringLiteral("退出"));
        QVERIFY(UpdateDialog::shownIn(w.get()).isEmpty());
        // Clicking it must make the service record "exit 0".
        QVERIFY(userinput::click(progress->closeButton(), [&rec] { return rec.calls.contains("exit 0"); }));
    }

    // An upgrade that fails at once (in the turn it starts) is shown, and the dialog has a way out:
    // "关闭" for an upgrade the user chose, "退出" for a forced one.
    void failsAtOnce_data() {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<bool>("forced");
        // Three obstacles, each paired with a chosen and a forced upgrade, giving six rows.
        for (const char *obstacle : {"empty url", "update folder is a file", "part file is a folder"}) {
            QTest::addRow("%s, chosen", obstacle) << QString::fromLatin1(obstacle) << false;
            QTest::addRow("%s, forced", obstacle) << QString::fromLatin1(obstacle) << true;
        }
    }
    void failsAtOnce() {
        QFETCH(QString, obstacle);
        QFETCH(bool, forced);
        testenv::TestEnv env;
        pointAt(env);
        const UpdateRelease r = updatefx::serve(env, updatefx::installerScript(QStringLiteral("/dev/null"), 0));
        // Here the forced fragment carries its own leading comma, because %3 directly follows the
        // closing brace of "latest". The "empty url" row leaves the url as an empty string.
        env.server().state<standin::UpdateState>().rawManifest =
            QStringLiteral(R"({"latest":{"version":"1.0.7","url":"%1","sha256":"%2"}%3})")
                .arg(obstacle == u"empty url" ? QString() : r.url, r.sha256,
                     forced ? QStringLiteral(R"(,"policy":{"mandatory":true})") : QString())
                .toUtf8();
        // The path of the update folder inside the support directory. It is computed before any
        // obstacle is put in place.
        const QString folder = env.supportFile(UpdateFiles::kFolderName);
        // A plain file takes the update folder's place.
        if (obstacle == u"update folder is a file") env.writeSupportFile(UpdateFiles::kFolderName, "not a folder");
        // A directory at the installer's partial-download path, so the download has nowhere to
        // write its part file.
        if (obstacle == u"part file is a folder")
            QVERIFY(QDir().mkpath(
                UpdateFiles::partFileName(folder + u'/' + UpdateFiles::installerFileName(QStringLiteral("1.0.7")))));
        UpdateService service(DioClient::instance());
        Recorder rec;
        rec.attach(service);
        UpdateController controller(service);
        auto w = window();
        // Every row forces the check, so the chosen rows cannot be throttled before their offer
        // appears.
        auto check = start(controller, w.get(), true);
        // Only the chosen rows see an offer and have to press "立即升级"; the forced rows go straight
        // to progress.
        if (!forced) {
            QTRY_COMPARE(UpdateDialog::shownIn(w.get()).size(), 1);
            QVERIFY(userinput::click(UpdateDialog::shownIn(w.get()).first()->upgradeButton(),
                                     [&check] { return check->done; }));
        }
        QTRY_VERIFY(check->done);
        QCOMPARE(UpdateProgressDialog::shownIn(w.get()).size(), 1);
        QPointer<UpdateProgressDialog> progress = UpdateProgressDialog::shownIn(w.get()).first();
        QCOMPARE(progress->stage(), UpdateStage::failed);
        QCOMPARE(progress->stageText(), QStringLiteral("升级失败，请稍后重试"));
        // What failed, as the log has it.
        const QString told = obstacle == u"empty url"                 ? QStringLiteral("empty download url")
                             : obstacle == u"update folder is a file" ? QStringLiteral("update folder is not a folder")
                                                                      : QStringLiteral("安装包下载失败");
        QVERIFY2(progress->reasonText().startsWith(told), qPrintable(progress->reasonText()));
        QVERIFY(!progress->spinnerTurning());
        QVERIFY(progress->canClose());
        QCOMPARE(progress->closeButton()->text(), forced ? QStringLiteral("退出") : QStringLiteral("关闭"));
        // Every obstacle stops the upgrade before the installer would run.
        QVERIFY(!rec.calls.contains(QStringLiteral("install")));
        // Forced rows must lead to "exit 0"; chosen rows must delete the dialog.
        QVERIFY(userinput::click(progress->closeButton(),
                                 [&] { return forced ? rec.calls.contains(QStringLiteral("exit 0")) : !progress; }));
    }

    // Outcomes without an update: a notice, or, for the start-up check, nothing.
    void outcomes_data() {
        QTest::addColumn<int>("answer");  // 0 the app's own version, 1 server error, 2 throttled
        QTest::addColumn<bool>("quiet");
        QTest::addColumn<QString>("text");
        QTest::newRow("up to date") << 0 << false << QStringLiteral("当前已是最新版本");
        QTest::newRow("failed") << 1 << false << QStringLiteral("检查更新失败，请稍后重试");
        QTest::newRow("throttled") << 2 << false << QStringLiteral("检查过于频繁，请稍后再试");
        // Quiet rows expect no notice at all, so their text column is left null.
        QTest::newRow("up to date, quiet") << 0 << true << QString();
        QTest::newRow("failed, quiet") << 1 << true << QString();
        QTest::newRow("throttled, quiet") << 2 << true << QString();
    }
    void outcomes() {
        QFETCH(int, answer);
        QFETCH(bool, quiet);
        QFETCH(QString, text);
        testenv::TestEnv env;
        pointAt(env);
        auto &u = env.server().state<standin::UpdateState>();
        // The latest version equals the app's own, 1.0.6 build 6, so a successful check finds
        // nothing newer.
        u.rawManifest = QByteArray(R"({"latest":{"version":"1.0.6","build":6}})");
        // Row 1 makes the manifest request fail with HTTP 500.
        if (answer == 1) env.server().script("GET", kManifest, Reply::error(500, QStringLiteral("down")));
        UpdateService service(DioClient::instance());
        UpdateController controller(service);
        // Row 2 runs one check straight on the service and waits for it. The controller's unforced
        // check that follows then falls inside the throttle window.
        if (answer == 2) testenv::run(service.checkForUpdate());
        auto w = window();
        auto check = start(controller, w.get(), false, quiet);
        QTRY_VERIFY(check->done);
        const auto notices = UpdateNoticeDialog::shownIn(w.get());
        // A quiet check shows nothing for any of the three outcomes.
        QCOMPARE(notices.size(), quiet ? 0 : 1);
        if (quiet) return;
        QCOMPARE(notices.first()->text(), text);
        // A click outside closes it, as does "确定".
        QVERIFY(userinput::click(
            notices.first(), [&w] { return UpdateNoticeDialog::shownIn(w.get()).isEmpty(); }, QPoint(5, 5)));
        // A forced check goes past the throttle. Whatever outcome it gets, it shows a notice,
        // which is dismissed here with its own button.
        auto again = start(controller, w.get(), true);
        QTRY_VERIFY(again->done);
        QVERIFY(userinput::click(UpdateNoticeDialog::shownIn(w.get()).first()->okButton(),
                                 [&w] { return UpdateNoticeDialog::shownIn(w.get()).isEmpty(); }));
    }

    // The asking view goes while the check runs: nothing is shown.
    void contextGone() {
        testenv::TestEnv env;
        pointAt(env);
        UpdateService service(DioClient::instance());
        UpdateController controller(service);
        auto w = window();
        // The check's context is a child page, not the window itself.
        auto *page = new QWidget(w.get());
        auto check = start(controller, page, true);
        // The page is deleted before the manifest response arrives, so the guarded context is null
        // when the outcome is ready.
        delete page;
        QTRY_VERIFY(check->done);
        // The request is still made; only the prompt is dropped.
        QCOMPARE(env.server().requestsTo(kManifest).size(), 1);
        QVERIFY(UpdateDialog::shownIn(w.get()).isEmpty());
        QVERIFY(UpdateNoticeDialog::shownIn(w.get()).isEmpty());
    }

    // The view that asked goes (its screen closed by a sign-out, from inside a running event loop):
    // a check's notice goes with it, while an upgrade's progress stays until the app ends, so an
    // upgrade never runs with nothing on screen.
    void layersAndTheirView_data() {
        QTest::addColumn<bool>("upgrade");
        QTest::newRow("the outcome notice goes") << false;
        QTest::newRow("the progress of a forced upgrade stays") << true;
    }
    void layersAndTheirView() {
        QFETCH(bool, upgrade);
        testenv::TestEnv env;
        pointAt(env);
        // The installer is published only so the manifest can carry a valid sha256.
        const UpdateRelease r = updatefx::serve(env, updatefx::installerScript(QStringLiteral("/dev/null"), 0));
        // An upgrade without an address fails at once, and its progress dialog stays up.
        env.server().state<standin::UpdateState>().rawManifest =
            upgrade
                ? QStringLiteral(R"({"latest":{"version":"1.0.7","url":"","sha256":"%1"},"policy":{"mandatory":true}})")
                      .arg(r.sha256)
                      .toUtf8()
                : QByteArray(R"({"latest":{"version":"1.0.6","build":6}})");
        UpdateService service(DioClient::instance());
        Recorder rec;
        rec.attach(service);
        UpdateController controller(service);
        auto w = window();
        // A guarded pointer, so the lambdas below can delete the page through data().
        QPointer<QWidget> page = new QWidget(w.get());
        auto check = start(controller, page, true);
        QTRY_VERIFY(check->done);
        // Counts both kinds of layer, because each row expects exactly one of them.
        const auto shown = [&w] {
            return UpdateNoticeDialog::shownIn(w.get()).size() + UpdateProgressDialog::shownIn(w.get()).size();
        };
        QCOMPARE(shown(), 1);
        if (!upgrade) {
            // Deletes the page from inside an event loop, as a sign-out would, then waits for the
            // notice to disappear with it.
            QVERIFY2(userinput::runInLoop([page] { delete page.data(); }, [&shown] { return shown() == 0; }),
                     "the notice stays after its view");
            return;
        }
        // The same deletion while a failed forced upgrade is on screen.
        QVERIFY(userinput::runInLoop([page] { delete page.data(); }));
        // Flushes pending deleteLater calls, so a progress dialog scheduled for deletion would
        // already be gone before it is counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(UpdateProgressDialog::shownIn(w.get()).size(), 1);
        // The dialog that survives still shows the failure.
        QCOMPARE(UpdateProgressDialog::shownIn(w.get()).first()->stageText(), QStringLiteral("升级失败，请稍后重试"));
    }

    // Notes empty after trimming show the default text; Markdown renders, HTML does not.
    void notes_data() {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<bool>("standard");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << QString() << true << UpdateDialog::kDefaultNotes;
        // The string mixes a space, newlines, a tab and an ideographic space (U+3000). It counts
        // as empty only because trimming treats U+3000 as white space.
        QTest::newRow("white space") << QStringLiteral(" \n\t　\n") << true << UpdateDialog::kDefaultNotes;
        // The markup is rendered: the bold markers disappear, leaving "定时任务链式执行" as plain text.
        QTest::newRow("markdown") << QStringLiteral("## 新功能\n\n- **定时任务**链式执行\n- ~~旧入口~~") << false
                                  << QStringLiteral("定时任务链式执行");
        // The tags must appear as literal characters, so the view shows "<b>粗体</b>" and loads no
        // image.
        QTest::newRow("html stays text") << QStringLiteral("<img src=\"file:///etc/passwd\"><b>粗体</b>") << false
                                         << QStringLiteral("<b>粗体</b>");
    }
    void notes() {
        QFETCH(QString, notes);
        QFETCH(bool, standard);
        QFETCH(QString, shown);
        // TestEnv(false): no server is involved, because the dialog is built directly.
        testenv::TestEnv env(false);
        auto w = window();
        auto *dialog = new UpdateDialog(w.get(), release(notes));
        QCOMPARE(dialog->showsDefaultNotes(), standard);
        if (standard) {
            QStringList texts;
            for (auto *t : dialog->findChildren<StyledText *>()) texts << t->text();
            QVERIFY(texts.contains(shown));
            // With default notes, the text sits in a StyledText and there is no notes view at all.
            QVERIFY(!dialog->findChild<ReleaseNotesView *>());
        } else {
            auto *view = dialog->findChild<ReleaseNotesView *>();
            QVERIFY2(readText(view).contains(shown), qPrintable(view->toPlainText()));
            // The notes accept no text interaction and never open links.
            QCOMPARE(view->textInteractionFlags(), Qt::NoTextInteraction);
            QVERIFY(!view->openLinks());
        }
        // Closing it any other way answers no.
        bool answered = false, upgrade = true;
        // finished carries the answer: true means upgrade.
        connect(dialog, &UpdateDialog::finished, this, [&](bool yes) {
            answered = true;
            upgrade = yes;
        });
        // Deleting the dialog without a click must still emit finished(false), so an awaiting
        // caller always gets an answer.
        delete dialog;
        QVERIFY(answered && !upgrade);
    }

    // The last two ideographs of each line of notes wrap together; nothing else is joined.
    void lastTwoTogether_data() {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("joined");  // "^" stands for the joiner
        // The joiner goes between the last two ideographs, "复" and "盘".
        QTest::newRow("list item") << QStringLiteral("- 自动衔接技术面复盘") << QStringLiteral("- 自动衔接技术面复^盘");
        // Trailing punctuation, white space and "**" are skipped. Each line, the heading and the
        // paragraph alike, is joined before its last ideograph.
        QTest::newRow("closing marks") << QStringLiteral("## 更新内容。 \n\n（已修复）**")
                                       << QStringLiteral("## 更新内^容。 \n\n（已修^复）**");
        // The line ends in Latin letters, so it is left alone.
        QTest::newRow("ends in latin") << QStringLiteral("导出 PDF") << QStringLiteral("导出 PDF");
        // Only one ideograph is left at the end, so there is no pair to join.
        QTest::newRow("one ideograph") << QStringLiteral("- A 盘") << QStringLiteral("- A 盘");
        // Text inside inline code is never joined, even at the end of the line.
        QTest::newRow("inline code") << QStringLiteral("运行 `升级`") << QStringLiteral("运行 `升级`");
        // The fenced block is left alone; the paragraph after it is joined as usual.
        QTest::newRow("code block") << QStringLiteral("```\n代码\n```\n正文")
                                    << QStringLiteral("```\n代码\n```\n正^文");
        // A line ending in a backslash hard break is left unchanged.
        QTest::newRow("hard break") << QStringLiteral("第一行\\\n") << QStringLiteral("第一行\\\n");
        // An existing joiner is kept once, never doubled.
        QTest::newRow("joined already") << QStringLiteral("复\u2060盘") << QStringLiteral("复^盘");
    }
    void lastTwoTogether() {
        QFETCH(QString, notes);
        QFETCH(QString, joined);
        // Turns each "^" in the expected text into U+2060 before comparing.
        QCOMPARE(ReleaseNotesView::keepLastTwoTogether(notes), joined.replace(u'^', QChar(0x2060)));
    }

    // As the app opens it, in both themes and in a desktop and a narrow window: between the last
    // drawn line of the notes and the buttons there is the layout's spacing and the last line's
    // leading, not the room the notes would take at the width they had before the first layout.
    void notesFitTheBox_data() {
        QTest::addColumn<QSize>("windowSize");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<bool>("dark");
        const QString served = QStringLiteral(
            "## 澜策 1.0.7 更新内容\n\n- 新增定时任务链式执行，个股深度分析完成后可自动衔接技术面复盘\n"
            "- 通知中心支持一键清空\n- 修复部分情况下报告导出 PDF 字体缺失的问题\n");
        // Two themes, two window sizes and three kinds of notes make twelve rows, named like "one
        // line, 390 dark".
        for (const bool dark : {false, true}) {
            const char *theme = dark ? "dark" : "light";
            for (const QSize size : {QSize(1152, 720), QSize(390, 844)}) {
                const QByteArray at = QByteArray::number(size.width()) + " " + theme;
                QTest::newRow(("heading and list, " + at).constData()) << size << served << dark;
                QTest::newRow(("one line, " + at).constData()) << size << QStringLiteral("修复若干问题") << dark;
                QTest::newRow(("none, " + at).constData()) << size << QString() << dark;
            }
        }
    }
    void notesFitTheBox() {
        QFETCH(QSize, windowSize);
        QFETCH(QString, notes);
        QFETCH(bool, dark);
        testenv::TestEnv env(false);
        screenshot::applyTheme(dark ? Brightness::dark : Brightness::light);
        QWidget w;
        w.resize(windowSize);
        // The page fills the window and serves as the dialog's context, as a screen would in the
        // app.
        auto *page = new QWidget(&w);
        page->setGeometry(w.rect());
        w.show();
        // The window must be exposed before grab() can capture real pixels.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Opens the dialog the way the app does; the returned task resolves to the user's answer.
        auto answer = showUpdateDialog(page, release(notes));
        QTRY_COMPARE(UpdateDialog::shownIn(&w).size(), 1);
        UpdateDialog *dialog = UpdateDialog::shownIn(&w).first();
        // Lets the layout settle before the grab, so the box shows its final size.
        QCoreApplication::processEvents();
        const QImage shot = w.grab().toImage();
        const QRect box = dialog->box()->geometry();
        // The top of the row holding the buttons, in window coordinates.
        const int buttonsTop = dialog->laterButton()->parentWidget()->mapTo(&w, QPoint(0, 0)).y();
        // The lowest row of ink above the buttons, inside the box's padding.
        const QColor fill = shot.pixelColor(box.left() + 4, box.center().y());
        int inkBottom = box.top();
        // Scans upward from just above the buttons, within the padding. The first row holding a
        // pixel more than 24 away from the fill becomes inkBottom, which also ends the outer loop.
        // If no ink is found, inkBottom stays at the box top and the gap check fails.
        for (int y = buttonsTop - 1; y > box.top() && inkBottom == box.top(); --y) {
            for (int x = box.left() + UpdateDialogs::kPadding; x < box.right() - UpdateDialogs::kPadding; ++x) {
                if (!screenshot::near(shot.pixelColor(x, y), fill, 24)) {
                    inkBottom = y;
                    break;
                }
            }
        }
        const int gap = buttonsTop - inkBottom;
        // 16 to 32 px allows the layout spacing plus the last line's leading. A layout measured at
        // the wrong width would leave a larger gap.
        QVERIFY2(gap >= 16 && gap <= 32,
                 qPrintable(QStringLiteral("%1 px between the notes and the buttons").arg(gap)));
        // These notes must fit without scrolling.
        QVERIFY(dialog->scrollArea()->verticalScrollBar()->maximum() == 0);
        QVERIFY(userinput::click(dialog->laterButton()));
        // "稍后" makes the awaited answer false.
        QVERIFY(!testenv::run(std::move(answer)));
    }

    // Long notes scroll inside the dialog, which stays within the window.
    void longNotesScroll() {
        testenv::TestEnv env(false);
        auto w = window();
        QString notes;
        // Eighty list items, far more than a 720 px window can hold.
        for (int i = 0; i < 80; ++i) notes += QStringLiteral("- 第 %1 项改进\n").arg(i);
        auto *dialog = new UpdateDialog(w.get(), release(notes));
        // Waits for the first layout to give the box a height.
        QTRY_VERIFY(dialog->box()->height() > 0);
        // The box stays at least the dialog margin above the window's bottom edge.
        QVERIFY(dialog->box()->geometry().bottom() <= w->height() - UpdateDialogs::kMargin);
        QVERIFY(dialog->scrollArea()->verticalScrollBar()->maximum() > 0);
        delete dialog;
    }

    // The progress dialog's face for each event.
    void progressFaces_data() {
        QTest::addColumn<int>("stage");
        QTest::addColumn<double>("fraction");  // < 0: none
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("bar");
        QTest::addColumn<QString>("text");
        // Shortens the rows below, which mostly use the downloading stage.
        const int d = int(UpdateStage::downloading);
        // With no fraction and no message, the spinner turns and the dialog's own downloading text
        // shows.
        QTest::newRow("size unknown") << d << -1.0 << QString() << false << QStringLiteral("正在下载更新…");
        // A fraction of 0 still counts as known, so the bar shows with the message as is.
        QTest::newRow("start text") << d << 0.0 << QStringLiteral("开始下载新版 1.0.7") << true
                                    << QStringLiteral("开始下载新版 1.0.7");
        QTest::newRow("fraction") << d << 0.42 << QStringLiteral("正在下载新版 1.0.7（42%）") << true
                                  << QStringLiteral("正在下载新版 1.0.7（42%）");
        // While verifying, the stage text is fixed and the message "x" is ignored.
        QTest::newRow("verifying") << int(UpdateStage::verifying) << -1.0 << QStringLiteral("x") << false
                                   << QStringLiteral("正在校验安装包完整性…");
        QTest::newRow("installing") << int(UpdateStage::installing) << -1.0 << QString() << false
                                    << QStringLiteral("正在安装新版，请稍候…");
        // On failure the stage text is fixed and the message becomes the reason.
        QTest::newRow("failed, with what failed")
            << int(UpdateStage::failed) << -1.0 << QStringLiteral("安装包下载失败") << false
            << QStringLiteral("升级失败，请稍后重试");
        QTest::newRow("failed, nothing told")
            << int(UpdateStage::failed) << -1.0 << QString() << false << QStringLiteral("升级失败，请稍后重试");
        QTest::newRow("idle") << int(UpdateStage::idle) << -1.0 << QString() << false << QStringLiteral("准备中…");
    }
    void progressFaces() {
        QFETCH(int, stage);
        QFETCH(double, fraction);
        QFETCH(QString, message);
        QFETCH(bool, bar);
        QFETCH(QString, text);
        testenv::TestEnv env(false);
        UpdateService service(DioClient::instance());
        auto w = window();
        auto *dialog = new UpdateProgressDialog(w.get(), service, true);
        // Constructing the dialog registers it as the service's progress listener.
        QVERIFY(service.hasProgressListener());
        // A fraction of -1 becomes no fraction, and a null message becomes no message.
        UpdateProgress event{UpdateStage(stage), fraction < 0 ? std::nullopt : std::optional<double>(fraction),
                             message.isNull() ? std::nullopt : std::optional<QString>(message)};
        QTRY_VERIFY(dialog->isVisible());
        // The event is applied directly, without going through the service.
        dialog->apply(event);
        const bool failed = stage == int(UpdateStage::failed);
        QCOMPARE(dialog->showsBar(), bar);
        QCOMPARE(dialog->stageText(), text);
        auto *label = dialog->findChild<StyledText *>(QStringLiteral("StageText"));
        QCOMPARE(label->text(), text);
        // The stage text turns red (0xEF4444) only on failure.
        QCOMPARE(label->currentColor() == QColor(0xEF4444), failed);
        // The dialog can be closed only once the upgrade has failed.
        QCOMPARE(dialog->canClose(), failed);
        // A failure stops the spinner and says what failed, when the upgrade told it.
        QCOMPARE(dialog->spinnerTurning(), !bar && !failed);
        auto *reason = dialog->findChild<StyledText *>(QStringLiteral("FailureReason"));
        const QString told = failed ? message : QString();
        QCOMPARE(dialog->reasonText(), told);
        QCOMPARE(reason->text(), told);
        // The reason line is hidden whenever there is no reason to show.
        QCOMPARE(reason->isVisible(), !told.isEmpty());
        delete dialog;
    }

    // The listener outlives its dialog and drops events once the dialog is gone.
    void listenerOutlivesDialog() {
        testenv::TestEnv env(false);
        UpdateService service(DioClient::instance());
        auto w = window();
        // A guarded pointer, so the dialog's deletion can be checked at the end.
        QPointer<UpdateProgressDialog> dialog = new UpdateProgressDialog(w.get(), service, false);
        QTRY_VERIFY(service.hasProgressListener());
        delete dialog.data();
        // The listener stays registered with the service after its dialog is deleted.
        QVERIFY(service.hasProgressListener());
        QTemporaryDir scratch;
        UpdateRelease r;  // empty address: one failed event, which goes nowhere
        r.version = QStringLiteral("1.0.7");
        // The upgrade fails with an empty url and sends one failed event to the listener. The
        // event must not bring back or touch the deleted dialog.
        testenv::run(service.upgrade(r));
        QVERIFY(!dialog);
    }

    // The start-up check: 3 s after the first frame, once, quietly.
    void bootstrap() {
        testenv::TestEnv env;
        pointAt(env);
        // The manifest request fails, so the start-up check ends in failure. Because it is quiet,
        // it must show nothing.
        env.server().script("GET", kManifest, Reply::error(500, QStringLiteral("down")));
        auto w = window();
        // A static switch; the start-up check is enabled for this test.
        UpdateBootstrap::startupCheckEnabled = true;
        auto *boot = new UpdateBootstrap(new QWidget(), w.get());
        int checks = 0, ended = 0;
        QPointer<QWidget> asked;
        // Wraps runCheck to count when checks start and end and to record their context, while
        // still running the real check.
        const auto real = boot->runCheck;
        boot->runCheck = [&](QWidget *context) -> QCoro::Task<> {
            ++checks;
            asked = context;
            co_await real(context);
            ++ended;
        };
        // The timer is not armed until the bootstrap is shown.
        QVERIFY(!boot->timer()->isActive());
        boot->show();
        QTRY_VERIFY(boot->timer()->isActive());
        QCOMPARE(boot->timer()->interval(), UpdateBootstrap::kDelayMs);
        QCOMPARE(UpdateBootstrap::kDelayMs, 3000);
        QCOMPARE(checks, 0);
        // Restarts the armed timer with no delay, so the test does not wait the full 3 s.
        boot->timer()->start(0);
        QTRY_COMPARE(checks, 1);
        // The bootstrap widget itself is the context of the check.
        QCOMPARE(asked.data(), boot);
        QTRY_COMPARE(ended, 1);
        QCOMPARE(env.server().requestsTo(kManifest).size(), 1);
        QVERIFY(UpdateNoticeDialog::shownIn(w.get()).isEmpty());
        // Once per process: showing it again arms nothing.
        boot->hide();
        boot->show();
        QCoreApplication::processEvents();
        // A second show must not arm the timer again.
        QVERIFY(!boot->timer()->isActive());
        QCOMPARE(checks, 1);
    }

    // A start-up check that throws is logged, not raised.
    void bootstrapLogsErrors() {
        testenv::TestEnv env(false);
        auto w = window();
        UpdateBootstrap::startupCheckEnabled = true;
        auto *boot = new UpdateBootstrap(new QWidget(), w.get());
        // The coroutine throws before its first suspension. The unreachable co_return is what
        // makes it a coroutine.
        boot->runCheck = [](QWidget *) -> QCoro::Task<> {
            throw std::runtime_error("boom");
            co_return;
        };
        boot->show();
        QTRY_VERIFY(boot->timer()->isActive());
        boot->timer()->start(0);
        // The error is written to the log with the [ERROR] and [Update] tags, and the test itself
        // goes on.
        QTRY_VERIFY(env.logLines().join('\n').contains(QStringLiteral("[ERROR] [Update] startup update check error")));
        QVERIFY(env.logLines().join('\n').contains(QStringLiteral("boom")));
    }

    // The About page's forced check that fails says so, never "当前已是最新版本".
    void aboutFailedCheck() {
        testenv::TestEnv env;
        pointAt(env);
        // The first manifest request fails with 503.
        env.server().script("GET", kManifest, Reply::error(503, QStringLiteral("busy")));
        auto w = window();
        AboutPage about(w.get());
        about.show();
        about.checkForUpdate();
        // The page leaves its checking state once the failed check has reported.
        QTRY_VERIFY(!about.isChecking());
        const auto notices = UpdateNoticeDialog::shownIn(w.get());
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first()->text(), QStringLiteral("检查更新失败，请稍后重试"));
        // Forced: a check just before does not throttle it.
        env.server().clearScripts();
        about.checkForUpdate();
        QTRY_COMPARE(UpdateDialog::shownIn(w.get()).size(), 1);
        // Two manifest requests: the forced check was not throttled.
        QCOMPARE(env.server().requestsTo(kManifest).size(), 2);
        // The page stays busy while the offer waits for an answer.
        QVERIFY(about.isChecking());
        // "稍后" ends the check: the page is idle again.
        QVERIFY2(userinput::click(UpdateDialog::shownIn(w.get()).first()->laterButton(),
                                  [&about] { return !about.isChecking(); }),
                 "the About page stays busy");
    }

    // The website row is a link only when there is an address; its "—" is plain text.
    void aboutWebsiteRow_data() {
        QTest::addColumn<QString>("website");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("link");
        // An empty website shows "—" as plain text.
        QTest::newRow("none") << ""
                              << "—" << false;
        QTest::newRow("set") << "https://lance.example.cn"
                             << "https://lance.example.cn" << true;
    }
    void aboutWebsiteRow() {
        QFETCH(QString, website);
        QFETCH(QString, shown);
        QFETCH(bool, link);
        testenv::TestEnv env(false);
        SettingsStore::setString(QStringLiteral("operator_website"), website);
        auto w = window();
        AboutPage about(w.get());
        StyledText *value = nullptr;
        // Takes the first StyledText whose text matches, so the order of the rows matters here.
        for (StyledText *t : about.findChildren<StyledText *>()) {
            if (t->text() != shown) continue;
            value = t;  // the website row comes first
            break;
        }
        QVERIFY(value);
        // The row is underlined, and drawn in a colour other than the primary text colour, exactly
        // when it is a link.
        QCOMPARE(value->textFont().underline(), link);
        QCOMPARE(value->currentColor() == AppColors::textPrimary(value), !link);
    }

    void screenshots() {
        MIREL_PICTURES_ONLY();
        testenv::TestEnv env(false);
        UpdateService service(DioClient::instance());
        // Builds a factory that creates a new 1000×640 page on each call and lets open() place a
        // dialog in it.
        const auto stage = [](const std::function<void(QWidget *)> &open) {
            return [open]() -> QWidget * {
                auto *page = new QWidget();
                page->setFixedSize(1000, 640);
                open(page);
                return page;
            };
        };
        const QString notes = QStringLiteral(
            "## 澜策 1.0.7 更新内容\n\n- 新增定时任务链式执行，个股深度分析完成后可自动衔接技术面复盘\n"
            "- 通知中心支持**一键清空**\n- 修复部分情况下报告导出 PDF 字体缺失的问题\n\n> 建议在非交易时段升级。");
        auto shots = screenshot::renderBoth(stage([&](QWidget *p) { new UpdateDialog(p, release(notes)); }),
                                            QStringLiteral("update_dialog"), 1048);
        // The two images must differ, not just exist.
        QVERIFY(!shots.first.isNull() && shots.first != shots.second);
        shots = screenshot::renderBoth(stage([&](QWidget *p) { new UpdateDialog(p, release(QString())); }),
                                       QStringLiteral("update_dialog_default_notes"), 1048);
        QVERIFY(!shots.first.isNull());
        shots = screenshot::renderBoth(
            stage([&](QWidget *p) {
                auto *d = new UpdateProgressDialog(p, service, true);
                // A download at 42% with a known size, so the bar is showing.
                d->apply({UpdateStage::downloading, 0.42, QStringLiteral("正在下载新版 1.0.7（42%）")});
            }),
            QStringLiteral("update_progress_bar"), 1048);
        QVERIFY(!shots.first.isNull());
        // No event is applied, so the spinner face is shown.
        shots = screenshot::renderBoth(stage([&](QWidget *p) { new UpdateProgressDialog(p, service, true); }),
                                       QStringLiteral("update_progress_spinner"), 1048);
        shots = screenshot::renderBoth(stage([&](QWidget *p) {
                                           auto *d = new UpdateProgressDialog(p, service, true);
                                           // A failure with a reason, on a dialog built with true
                                           // as its last argument.
                                           d->apply({UpdateStage::failed, std::nullopt, QStringLiteral("安装失败")});
                                       }),
                                       QStringLiteral("update_progress_failed"), 1048);
        shots =
            screenshot::renderBoth(stage([&](QWidget *p) {
                                       // The same failure face on a dialog built with false as its
                                       // last argument.
                                       auto *d = new UpdateProgressDialog(p, service, false);
                                       d->apply({UpdateStage::failed, std::nullopt, QStringLiteral("安装包下载失败")});
                                   }),
                                   QStringLiteral("update_progress_failed_download"), 1048);
        QVERIFY(!shots.first.isNull());
        // The notice kinds are built directly from their Kind value, without any check.
        shots = screenshot::renderBoth(
            stage([](QWidget *p) { new UpdateNoticeDialog(p, UpdateNoticeDialog::Kind::upToDate); }),
            QStringLiteral("update_notice"), 1048);
        QVERIFY(!shots.first.isNull());
        shots = screenshot::renderBoth(
            stage([](QWidget *p) { new UpdateNoticeDialog(p, UpdateNoticeDialog::Kind::failed); }),
            QStringLiteral("update_notice_failed"), 1048);
        QVERIFY(!shots.first.isNull());
    }
};

MIREL_TEST_MAIN(TestUpdatePrompts)
#include "tst_update_prompts.moc"
