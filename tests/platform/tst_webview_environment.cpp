// The shared web-view environment. These tests start QtWebEngine, so they are few; the page test
// needs an X server (scripts/with_session) and QTWEBENGINE_DISABLE_SANDBOX=1 when run as root. The
// web library is loaded as the client loads it, after the application object (webview_probe.h).
#include "platform/web_module.h"
#include "screenshot.h"
#include "test_env.h"
#include "test_main.h"
#include "utils/app_paths.h"
#include "utils/async.h"
#include "webview_probe.h"

#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QOpenGLContext>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

bool openGL() {
    QOpenGLContext trial;
    return trial.create();
}

WebViewProbe *loadedProbe = nullptr;
WebViewProbe &probe() {
    return *loadedProbe;
}

// Children of this process whose name says they are web-engine processes.
int webEngineChildren() {
    int found = 0;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QString line = QString::fromLatin1(stat.readAll());
        const int close = line.lastIndexOf(QLatin1Char(')'));
        const QString name = line.mid(line.indexOf(QLatin1Char('(')) + 1, close - line.indexOf(QLatin1Char('(')) - 1);
        const QStringList rest = line.mid(close + 2).split(QLatin1Char(' '));
        if (rest.size() > 1 && rest[1] == self && name.startsWith(QLatin1String("QtWebEngine"))) ++found;
    }
    return found;
}

// A creator that takes its time before making the real environment.
WebViewProbe::Creator slowCreator(std::chrono::milliseconds delay, int *calls) {
    return [delay, calls](const QString &folder) -> QCoro::Task<QObject *> {
        ++*calls;
        co_await sleepMs(delay);
        co_return co_await probe().defaultCreator()(folder);
    };
}

QCoro::Task<std::pair<QObject *, QObject *>> twoCallersAtOnce() {
    // Tasks start at once: the first is making the environment when the second asks.
    auto first = probe().get();
    auto second = probe().get();
    QObject *a = co_await std::move(first);
    QObject *b = co_await std::move(second);
    co_return std::make_pair(a, b);
}

}  // namespace

class TestWebViewEnvironment : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The client's road: the module first, which makes the engine's shared OpenGL context, then
    // what links the engine.
    void initTestCase() {
        QVERIFY(WebModule::instance());
        QLibrary library(QCoreApplication::applicationDirPath() + QStringLiteral("/webview_probe"));
        auto entry = reinterpret_cast<WebViewProbeEntry *>(library.resolve("mirel_webview_probe"));
        QVERIFY2(entry, qPrintable(library.errorString()));
        loadedProbe = entry();
    }
    void cleanup() { probe().reset(); }

    // The engine draws through contexts shared with one global context, which the module makes;
    // it needs one even where OpenGL cannot be had (it reads it at its first profile).
    void sharedContextIsMade() {
        QOpenGLContext *shared = QOpenGLContext::globalShareContext();
        QVERIFY(shared);
        QCOMPARE(shared->isValid(), openGL());
    }

    // Loading the web library and building the rest of the UI start no web engine; only get() does.
    void nothingStartsBeforeGet() {
        testenv::TestEnv env(false);
        QWidget ui;
        ui.show();
        QApplication::processEvents();
        QVERIFY(!probe().current());
        QCOMPARE(webEngineChildren(), 0);
        QVERIFY(!QDir(env.supportDir() + QStringLiteral("/WebView2")).exists());
    }

    void twoCallersShareOneEnvironment() {
        testenv::TestEnv env(false);
        int calls = 0;
        probe().setCreator(slowCreator(150ms, &calls));
        probe().setWait(20ms, 50);
        const auto [a, b] = testenv::run(twoCallersAtOnce());
        QVERIFY(a);
        QCOMPARE(b, a);
        QCOMPARE(calls, 1);
        QCOMPARE(probe().current(), a);
        QCOMPARE(testenv::run(probe().get()), a);  // later callers get it at once
        QCOMPARE(calls, 1);

        const QString folder = QDir::toNativeSeparators(env.supportDir() + QStringLiteral("/WebView2"));
        QCOMPARE(probe().profileFolder(), folder);
        QVERIFY(QDir(folder).exists());
        const WebViewProbe::Profile made = probe().describe(a);
        QCOMPARE(QDir::toNativeSeparators(made.storagePath), folder);
        QVERIFY(QDir::toNativeSeparators(made.cachePath).startsWith(folder));
        QVERIFY(!made.offTheRecord);
        QCOMPARE(env.logLines()
                     .filter(QStringLiteral("[INFO] [WebViewEnvironmentProvider] WebView2 环境已创建，UDF=") + folder)
                     .size(),
                 1);
    }

    // Creation that outlasts the wait: the waiting caller gets none (the default environment) while
    // the first caller still gets the one it made.
    void waiterGivesUpAfterTheLimit() {
        testenv::TestEnv env(false);
        int calls = 0;
        probe().setCreator(slowCreator(300ms, &calls));
        probe().setWait(10ms, 5);
        const auto [a, b] = testenv::run(twoCallersAtOnce());
        QVERIFY(a);
        QVERIFY(!b);
        QCOMPARE(calls, 1);
        QCOMPARE(testenv::run(probe().get()), a);
    }

    void failureFallsBackAndRetries() {
        testenv::TestEnv env(false);
        // The support "directory" is a file: the profile folder cannot be made.
        const QString blocker = env.workDir() + QStringLiteral("/not-a-dir");
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        AppPaths::setSupportDirForTests(blocker);
        QVERIFY(!testenv::run(probe().get()));
        QCOMPARE(env.logLines()
                     .filter(QStringLiteral("[ERROR] [WebViewEnvironmentProvider] WebView2 环境创建失败，回退默认环境"))
                     .size(),
                 1);
        QVERIFY(!probe().current());
        // The next call tries again.
        AppPaths::setSupportDirForTests(env.supportDir());
        QObject *made = testenv::run(probe().get());
        QVERIFY(made);
        QCOMPARE(probe().current(), made);
    }

    // A page in the shared environment loads and draws (seen through the screenshot harness).
    void pageDrawsInTheSharedEnvironment() {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) QSKIP("needs an X server (scripts/with_session)");
        // Qt Quick, which draws the view, has no graphics API then.
        if (!openGL()) QSKIP("needs OpenGL");
        testenv::TestEnv env(false);
        QObject *profile = testenv::run(probe().get());
        QVERIFY(profile);
        QObject *page = nullptr;
        QWidget *view = probe().newView(profile, &page);
        view->setFixedSize(320, 200);
        QSignalSpy loaded(page, SIGNAL(loadFinished(bool)));
        probe().setHtml(page, QStringLiteral("<html><body style='margin:0;background:#2563EB'>澜策</body></html>"));
        QVERIFY(loaded.wait(30000));
        QCOMPARE(loaded.first().first().toBool(), true);
        screenshot::Shot shot = screenshot::render(view, Brightness::light, 368);
        std::unique_ptr<QWidget> host(shot.host);
        QImage image;
        QColor at;
        for (int i = 0; i < 50; ++i) {  // the first frames may still be blank
            QTest::qWait(100);
            image = host->grab().toImage();
            at = image.pixelColor(view->mapTo(host.get(), QPoint(300, 150)));
            if (screenshot::near(at, QColor(0x2563EB), 10)) break;
        }
        screenshot::save(image, QStringLiteral("webview_light"));
        QVERIFY2(screenshot::near(at, QColor(0x2563EB), 10), qPrintable(at.name()));
        QCOMPARE(probe().profileOf(page), profile);
        delete view;
    }
};

MIREL_TEST_MAIN(TestWebViewEnvironment)
#include "tst_webview_environment.moc"
