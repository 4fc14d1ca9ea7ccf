// The update offer's roads from the About page against the stand-in server, clicked as a user
// clicks from "检查更新" on: "立即升级" runs the served installer and starts the app anew; "稍后"
// leaves the page idle.

#include "data/network/settings_store.h"
#include "features/settings/about_page.h"
#include "test_env.h"
#include "test_main.h"
#include "update/update_dialog.h"
#include "update/update_progress_dialog.h"
#include "update/update_service.h"
#include "update_fixtures.h"
#include "user_input.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// A window of the app's size holding the About page, which asks the app's own update controller.
struct AboutWindow {
    QWidget window;
    AboutPage *about;
    explicit AboutWindow(testenv::TestEnv &env) {
        SettingsStore::setString(QStringLiteral("update_base_url"), env.server().baseUrl().toString());
        window.resize(1152, 720);
        about = new AboutPage([] {}, &window);
        about->setGeometry(window.rect());
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }
    UpdateDialog *offer() {
        const QList<UpdateDialog *> shown = UpdateDialog::shownIn(&window);
        return shown.isEmpty() ? nullptr : shown.first();
    }
};

}  // namespace

class TestUpdateRoadsE2e : public QObject {
    Q_OBJECT
private Q_SLOTS:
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
        AboutWindow w(env);
        QVERIFY2(userinput::click(w.about->checkUpdateButton(), [&w] { return w.offer(); }),
                 "检查更新 offered nothing");
        QVERIFY2(userinput::click(w.offer()->upgradeButton(),
                                  [&w] { return !UpdateProgressDialog::shownIn(&w.window).isEmpty(); }),
                 "立即升级 started nothing");
        UpdateProgressDialog *progress = UpdateProgressDialog::shownIn(&w.window).first();
        QTRY_COMPARE(rec.calls, (QStringList{"install", "release", "start " + rec.executable, "exit 0"}));
        QVERIFY(progress->history().contains(QStringLiteral("正在安装新版，请稍候…")));
        QVERIFY(!updatefx::readFile(installerArgs).isEmpty());  // the installer ran, with its arguments
        QTRY_VERIFY(QFile::exists(relaunched));
        QTRY_VERIFY(!w.about->isChecking());
    }

    // "稍后" closes the offer, and the About page's check is over.
    void laterLeavesAboutIdle() {
        testenv::TestEnv env;
        QTemporaryDir scratch;
        updatefx::serve(env, updatefx::installerScript(scratch.filePath(QStringLiteral("args")), 0));
        updatefx::Recorder rec;
        rec.attach(UpdateService::instance());
        AboutWindow w(env);
        QVERIFY2(userinput::click(w.about->checkUpdateButton(), [&w] { return w.offer(); }),
                 "检查更新 offered nothing");
        QVERIFY(w.about->isChecking());
        QVERIFY2(userinput::click(w.offer()->laterButton(), [&w] { return !w.about->isChecking(); }),
                 "the About page stays busy");
        QVERIFY(!w.offer());
        QVERIFY(UpdateProgressDialog::shownIn(&w.window).isEmpty());
        QVERIFY(rec.calls.isEmpty());
    }
};

MIREL_TEST_MAIN(TestUpdateRoadsE2e)
#include "tst_update_roads_e2e.moc"
