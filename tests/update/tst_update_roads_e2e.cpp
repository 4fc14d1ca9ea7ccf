// The update offer's roads from the About page against the stand-in server, clicked as a user
// clicks: the About page opened from the sidebar's user menu of the home shell, then "检查更新" on:
// "立即升级" runs the served installer and starts the app anew; "稍后" leaves the page idle; the
// offer's notes leave no character alone on a line at any window width.

#include "data/network/settings_store.h"
#include "data/providers/user_notifier.h"
#include "features/settings/about_page.h"
#include "home_shell.h"
#include "test_env.h"
#include "test_main.h"
#include "ui_fixtures.h"
#include "update/release_notes_view.h"
#include "update/update_dialog.h"
#include "update/update_progress_dialog.h"
#include "update/update_service.h"
#include "update_fixtures.h"
#include "user_input.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QUrl>
#include <QtTest>

namespace {

// The home shell, signed in, whose About page asks the app's own update controller.
struct Shell : fixture::HomeShell {
    explicit Shell(testenv::TestEnv &env) {
        SettingsStore::setString(QStringLiteral("update_base_url"), env.server().baseUrl().toString());
    }
    AboutPage *openAbout() { return openFromUserMenu<AboutPage>(QStringLiteral("关于")); }
    UpdateDialog *offer() {
        const QList<UpdateDialog *> shown = UpdateDialog::shownIn(&window);
        return shown.isEmpty() ? nullptr : shown.first();
    }
};

}  // namespace

class TestUpdateRoadsE2e : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { UserNotifier::instance().setUser(fixture::demoUser()); }
    void cleanup() { UserNotifier::instance().clear(); }

    // "检查更新" → "发现新版本" → "立即升级": the progress dialog follows the download, the served
    // installer runs, and the new instance is started before this one ends.
    void upgradeNow() {
        testenv::TestEnv env;
        QTemporaryDir scratch;
        const QString installerArgs = scratch.filePath(QStringLiteral("installer-args"));
        const QString relaunched = scratch.filePath(QStringLiteral("relaunched"));
        updatefx::serve(env, updatefx::installerScript(installerArgs, 0));
        updatefx::Recorder rec;
        rec.attach(UpdateService::instance());
        rec.executable = scratch.filePath(QStringLiteral("mirel"));
        updatefx::writeScript(rec.executable,
                              QStringLiteral("#!/bin/sh\necho started > '%1'\n").arg(relaunched).toUtf8());
        Shell w(env);
        AboutPage *about = w.openAbout();
        QVERIFY2(about, "关于 opened nothing");
        QVERIFY2(userinput::click(about->checkUpdateButton(), [&w] { return w.offer(); }), "检查更新 offered nothing");
        QVERIFY2(userinput::click(w.offer()->upgradeButton(),
                                  [&w] { return !UpdateProgressDialog::shownIn(&w.window).isEmpty(); }),
                 "立即升级 started nothing");
        UpdateProgressDialog *progress = UpdateProgressDialog::shownIn(&w.window).first();
        QTRY_COMPARE(rec.calls, (QStringList{"install", "release", "start " + rec.executable, "exit 0"}));
        QVERIFY(progress->history().contains(QStringLiteral("正在安装新版，请稍候…")));
        QVERIFY(!updatefx::readFile(installerArgs).isEmpty());  // the installer ran, with its arguments
        QTRY_VERIFY(QFile::exists(relaunched));
        QTRY_VERIFY(!about->isChecking());
    }

    // "稍后" closes the offer, and the About page's check is over.
    void laterLeavesAboutIdle() {
        testenv::TestEnv env;
        QTemporaryDir scratch;
        updatefx::serve(env, updatefx::installerScript(scratch.filePath(QStringLiteral("args")), 0));
        updatefx::Recorder rec;
        rec.attach(UpdateService::instance());
        Shell w(env);
        AboutPage *about = w.openAbout();
        QVERIFY2(about, "关于 opened nothing");
        QVERIFY2(userinput::click(about->checkUpdateButton(), [&w] { return w.offer(); }), "检查更新 offered nothing");
        QVERIFY(about->isChecking());
        QVERIFY2(userinput::click(w.offer()->laterButton(), [about] { return !about->isChecking(); }),
                 "the About page stays busy");
        QVERIFY(!w.offer());
        QVERIFY(UpdateProgressDialog::shownIn(&w.window).isEmpty());
        QVERIFY(rec.calls.isEmpty());
    }

    // The served notes, as the offer shows them at any window width: no laid-out line of a note
    // holds a lone character ("复盘" never leaves "盘" by itself).
    void notesLeaveNoCharacterAlone() {
        testenv::TestEnv env;
        QTemporaryDir scratch;
        updatefx::serve(env, updatefx::installerScript(scratch.filePath(QStringLiteral("args")), 0));
        Shell w(env);
        AboutPage *about = w.openAbout();
        QVERIFY2(about, "关于 opened nothing");
        QVERIFY2(userinput::click(about->checkUpdateButton(), [&w] { return w.offer(); }), "检查更新 offered nothing");
        auto *notes = w.offer()->findChild<ReleaseNotesView *>();
        QVERIFY(notes);
        QStringList lone;
        for (const int width : {1280, 999, 700, 390}) {
            QVERIFY(w.resize(width, 860));
            QVERIFY(testenv::drainPosted());
            for (QTextBlock block = notes->document()->begin(); block.isValid(); block = block.next()) {
                const QTextLayout *layout = block.layout();
                for (int i = 0; layout && i < layout->lineCount(); ++i) {
                    const QTextLine line = layout->lineAt(i);
                    const QString text = block.text().mid(line.textStart(), line.textLength()).trimmed();
                    if (!text.isEmpty() && text.size() == 1) lone << QStringLiteral("%1 px: %2").arg(width).arg(text);
                }
            }
        }
        QVERIFY2(lone.isEmpty(), qPrintable(lone.join(u", ")));
    }

    // An installer the server does not hand out: the upgrade's face says so in the user's words
    // (the error, with the address, goes to the log), and nothing is installed.
    void downloadRefused_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("404") << 404;
        QTest::newRow("500") << 500;
    }
    void downloadRefused() {
        QFETCH(int, status);
        testenv::TestEnv env;
        QTemporaryDir scratch;
        const UpdateRelease release =
            updatefx::serve(env, updatefx::installerScript(scratch.filePath(QStringLiteral("args")), 0));
        env.server().script("GET", QUrl(release.url).path(), standin::Reply::error(status, QStringLiteral("gone")));
        updatefx::Recorder rec;
        rec.attach(UpdateService::instance());
        Shell w(env);
        AboutPage *about = w.openAbout();
        QVERIFY2(about, "关于 opened nothing");
        QVERIFY2(userinput::click(about->checkUpdateButton(), [&w] { return w.offer(); }), "检查更新 offered nothing");
        QVERIFY2(userinput::click(w.offer()->upgradeButton(),
                                  [&w] { return !UpdateProgressDialog::shownIn(&w.window).isEmpty(); }),
                 "立即升级 started nothing");
        QPointer<UpdateProgressDialog> progress = UpdateProgressDialog::shownIn(&w.window).first();
        QTRY_COMPARE(progress->stage(), UpdateStage::failed);
        QCOMPARE(progress->stageText(), QStringLiteral("升级失败，请稍后重试"));
        QCOMPARE(progress->reasonText(), QStringLiteral("安装包下载失败"));
        QVERIFY(!env.server().requestsTo(QUrl(release.url).path()).isEmpty());
        QVERIFY(rec.calls.isEmpty());
        bool logged = false;
        for (const QString &line : env.logLines()) logged |= line.contains(QStringLiteral("download failed"));
        QVERIFY(logged);
        QTRY_VERIFY(!about->isChecking());
    }
};

MIREL_TEST_MAIN(TestUpdateRoadsE2e)
#include "tst_update_roads_e2e.moc"
