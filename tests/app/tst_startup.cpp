/*
 * Checks the start-up helpers: the small-screen rule on the first display's logical size, the
 * minimum window size clamped to the available area, the graphics API environment variable set
 * before the app starts, the mutex name, brand icon files written to a folder, a run-once hook
 * after a window's first paint, and a Chinese locale for Qt's own texts. Table-driven rows feed
 * Startup's plain functions; graphicsApi restores the environment variable through a scope guard
 * whatever the outcome.
 */
#include "app/main_window.h"
#include "app/startup.h"
#include "test_env.h"
#include "test_main.h"

#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QtTest>

// Registers Display so QTest columns can hold lists of it.
Q_DECLARE_METATYPE(Startup::Display)

namespace {
// Counts paint events so a test can tell whether a hook ran after the window painted.
class CountedPaints : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};
}  // namespace

class TestStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Logical size is physical size over scale: 3840x2160 at 2.0 is 1920x1080, not small;
    // 2560x1440 at 1.75 is about 1463x823, small. A width under 1600 or a height under 900 is
    // small.
    void smallScreen_data() {
        QTest::addColumn<QList<Startup::Display>>("displays");
        QTest::addColumn<bool>("small");
        QTest::newRow("1600x900") << QList<Startup::Display>{{QSizeF(1600, 900), 1.0}} << false;
        QTest::newRow("1599x900") << QList<Startup::Display>{{QSizeF(1599, 900), 1.0}} << true;
        QTest::newRow("1600x899") << QList<Startup::Display>{{QSizeF(1600, 899), 1.0}} << true;
        QTest::newRow("4K at 2x is 1920x1080") << QList<Startup::Display>{{QSizeF(3840, 2160), 2.0}} << false;
        QTest::newRow("2560x1440 at 1.75x is small") << QList<Startup::Display>{{QSizeF(2560, 1440), 1.75}} << true;
        QTest::newRow("only the first display counts")
            << QList<Startup::Display>{{QSizeF(1366, 768), 1.0}, {QSizeF(2560, 1440), 1.0}} << true;
        QTest::newRow("no display is 1920x1080") << QList<Startup::Display>{} << false;
    }
    void smallScreen() {
        QFETCH(QList<Startup::Display>, displays);
        QFETCH(bool, small);
        QCOMPARE(Startup::isSmallScreen(displays), small);
    }

    // The least size is 1152 × 720, but never more than the screen's available area, so a small
    // screen's window can be maximised onto it.
    void minimumSizeWithin_data() {
        // Each side is the smaller of the least size and the available one: 1280x693 gives
        // 1152x693; an invalid or empty area gives the full 1152x720.
        QTest::addColumn<QSize>("available");
        QTest::addColumn<QSize>("minimum");
        QTest::newRow("1920x1040, taskbar at 100 %") << QSize(1920, 1040) << QSize(1152, 720);
        QTest::newRow("1280x693, taskbar at 150 %") << QSize(1280, 693) << QSize(1152, 693);
        QTest::newRow("960x520, taskbar at 200 %") << QSize(960, 520) << QSize(960, 520);
        QTest::newRow("exactly the least size") << QSize(1152, 720) << QSize(1152, 720);
        QTest::newRow("no area known") << QSize() << QSize(1152, 720);
        QTest::newRow("an empty area") << QSize(0, 0) << QSize(1152, 720);
    }
    void minimumSizeWithin() {
        QFETCH(QSize, available);
        QFETCH(QSize, minimum);
        QCOMPARE(Startup::minimumSizeWithin(available), minimum);
    }

    // The web view's Qt Quick widget takes OpenGL only: the process asks for it unless a value was
    // set on purpose (an empty one is none).
    void graphicsApi_data() {
        // set false unsets the variable; set true with an empty value shows that empty counts as
        // not chosen.
        QTest::addColumn<bool>("set");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("unset") << false << QByteArray() << QByteArray("opengl");
        QTest::newRow("empty") << true << QByteArray() << QByteArray("opengl");
        QTest::newRow("vulkan is kept") << true << QByteArray("vulkan") << QByteArray("vulkan");
        QTest::newRow("opengl is kept") << true << QByteArray("opengl") << QByteArray("opengl");
    }
    void graphicsApi() {
        QFETCH(bool, set);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        const char *name = "QSG_RHI_BACKEND";
        const bool wasSet = qEnvironmentVariableIsSet(name);
        const QByteArray was = qgetenv(name);
        // Puts the variable back as it was, or removes it, whatever the test's outcome.
        auto restore = qScopeGuard([&] { wasSet ? qputenv(name, was) : qunsetenv(name); });
        if (set) {
            qputenv(name, before);
        } else {
            qunsetenv(name);
        }
        Startup::prepareProcess();
        // After prepareProcess the variable is always set.
        QVERIFY(qEnvironmentVariableIsSet(name));
        QCOMPARE(qgetenv(name), after);
        // prepareProcess also sets the organisation and application names.
        QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Mirel"));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Mirel"));
    }

    void mutexName() { QCOMPARE(Startup::mutexName(), QStringLiteral("Global\\com.mirel.app_澜策® · 专业投研智能体")); }

    void brandIcons() {
        testenv::TestEnv env(false);
        const QString folder = env.workDir();
        // An existing icon is kept as it is, even when it differs.
        QFile ico(folder + QStringLiteral("/tp.ico"));
        QVERIFY(ico.open(QIODevice::WriteOnly));
        ico.write("mine");
        ico.close();
        const Startup::BrandIcons icons = Startup::extractBrandIcons(folder);
        QCOMPARE(icons.ico.value_or(QString()), folder + QStringLiteral("/tp.ico"));
        QVERIFY(ico.open(QIODevice::ReadOnly));
        QCOMPARE(ico.readAll(), QByteArray("mine"));
        // tp.png is written fresh and begins with the PNG file signature.
        QFile png(folder + QStringLiteral("/tp.png"));
        QVERIFY(png.open(QIODevice::ReadOnly));
        QVERIFY(png.readAll().startsWith("\x89PNG"));
        // With both icons present, preferred() picks the ico.
        QCOMPARE(*icons.preferred(), *icons.ico);
        QVERIFY(!env.logLines().filter(QStringLiteral("[INFO] [Icon] 品牌图标提取完成: PNG=")).isEmpty());
    }

    void unwritableFolderOnlyLogs() {
        testenv::TestEnv env(false);
        // Both files fail to write in a folder that cannot exist; each failure is logged once and
        // every result stays empty.
        const Startup::BrandIcons icons = Startup::extractBrandIcons(QStringLiteral("/proc/no-such-folder"));
        QVERIFY(!icons.ico && !icons.png && !icons.preferred());
        QCOMPARE(env.logLines().filter(QStringLiteral("[ERROR] [Icon] 提取tp.ico失败")).size(), 1);
        QCOMPARE(env.logLines().filter(QStringLiteral("[ERROR] [Icon] 提取tp.png失败")).size(), 1);
    }

    // The deferred start-up work runs once, after the first frame, never before the window shows.
    void afterFirstFrame() {
        CountedPaints window;
        window.resize(300, 200);
        int runs = 0, paintsBefore = -1;
        Startup::afterFirstFrame(&window, [&] {
            ++runs;
            paintsBefore = window.paints;
        });
        // A hidden window never paints, so the hook must not have run.
        QTest::qWait(50);
        QCOMPARE(runs, 0);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(runs, 1);
        // At least one paint happened before the hook ran.
        QVERIFY(paintsBefore >= 1);
        // Later repaints must not run it again.
        window.repaint();
        window.update();
        QTest::qWait(50);
        QCOMPARE(runs, 1);
    }

    void afterFirstFrameOfAWindowThatWent() {
        int runs = 0;
        auto *window = new CountedPaints;
        Startup::afterFirstFrame(window, [&runs] { ++runs; });
        window->show();
        // Deleted before its first frame: the hook must never run.
        delete window;
        QTest::qWait(50);
        QCOMPARE(runs, 0);
    }

    // Qt's own texts are Chinese: the right-click menu of a text field, for one.
    void chineseEverywhere() {
        testenv::TestEnv env(false);
        // Returns a positive number when installed, and the default locale becomes zh_CN.
        QVERIFY(Startup::installChineseLocale(*QCoreApplication::instance()) > 0);
        QCOMPARE(QLocale().name(), QStringLiteral("zh_CN"));
        QLineEdit field;
        std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
        QStringList texts;
        for (QAction *a : menu->actions()) {
            if (!a->isSeparator()) texts << a->text();
        }
        QVERIFY(!texts.isEmpty());
        const QString undo = texts.first();
        // The first non-separator action is undo; on failure all texts are printed.
        QVERIFY2(undo.contains(QStringLiteral("撤")), qPrintable(texts.join(QLatin1Char('|'))));
        // No English Paste is left in the menu.
        QVERIFY(texts.filter(QStringLiteral("Paste")).isEmpty());
    }
};

MIREL_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
