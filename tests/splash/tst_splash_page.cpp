// The splash page's entrance: the content fades in and scales from 0.85 to 1 with an overshoot.
#include "app/router/app_router.h"
#include "design/widgets/brand_logo.h"
#include "design/widgets/styled_text.h"
#include "features/splash/splash_controller.h"
#include "features/splash/splash_page.h"
#include "screenshot.h"
#include "test_env.h"
#include "test_main.h"

#include <QStackedWidget>
#include <QVariantAnimation>
#include <QtTest>

using namespace std::chrono_literals;

class TestSplashPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void logoFrames_data() {
        QTest::addColumn<qreal>("progress");
        QTest::addColumn<qreal>("opacity");
        QTest::addColumn<qreal>("scale");
        QTest::newRow("start") << 0.0 << 0.0 << 0.85;
        QTest::newRow("end") << 1.0 << 1.0 << 1.0;
        QTest::newRow("before the start") << -0.5 << 0.0 << 0.85;
        QTest::newRow("after the end") << 1.5 << 1.0 << 1.0;
    }
    void logoFrames() {
        QFETCH(qreal, progress);
        QFETCH(qreal, opacity);
        QFETCH(qreal, scale);
        const SplashPage::LogoFrame f = SplashPage::logoFrameAt(progress);
        QVERIFY(qAbs(f.opacity - opacity) < 1e-9);
        QVERIFY(qAbs(f.scale - scale) < 1e-9);
    }

    // Ease-out-back: it passes 1 on the way and comes back; the fade only rises.
    void logoOvershoots() {
        qreal peak = 0, lastOpacity = -1;
        for (int k = 0; k <= 100; ++k) {
            const SplashPage::LogoFrame f = SplashPage::logoFrameAt(k / 100.0);
            peak = qMax(peak, f.scale);
            QVERIFY(f.opacity >= lastOpacity);
            lastOpacity = f.opacity;
        }
        QVERIFY2(peak > 1.01 && peak < 1.05, qPrintable(QString::number(peak)));
    }

    // The page plays it: mid-way the layer draws the content scaled, at the end it is gone.
    void pagePlaysTheEntrance() {
        testenv::TestEnv env(false);
        SplashController::startDelay = std::chrono::hours(1);  // no sign-in during the test
        QStackedWidget host;
        AppRouter router(&host, [](const Route &) { return new QWidget; });
        auto *page = new SplashPage(router);
        host.addWidget(page);
        host.resize(1200, 800);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // The content is made after the first frame.
        QTRY_VERIFY(page->findChild<BrandLogo *>() && page->findChild<BrandLogo *>()->isVisible());
        QVariantAnimation *logo = page->logoAnimation();
        logo->pause();
        logo->setCurrentTime(240);
        QVERIFY(page->introLayer()->isVisible());
        QVERIFY(qAbs(page->introScale() - SplashPage::logoFrameAt(0.2).scale) < 1e-9);
        QVERIFY(page->introScale() > 0.85 && page->introScale() < 1.0);
        screenshot::save(host.grab().toImage(), QStringLiteral("splash_entering"));
        logo->resume();
        QTRY_VERIFY(!page->introLayer()->isVisible());
        screenshot::save(host.grab().toImage(), QStringLiteral("splash"));
        SplashController::startDelay = 800ms;
    }

    // The entrance starts fully faded, so the first frame is the backdrop alone: the logo and the
    // lines under it are made once that frame is out, and then shown.
    void contentFollowsTheFirstFrame() {
        testenv::TestEnv env(false);
        SplashController::startDelay = std::chrono::hours(1);
        QStackedWidget host;
        AppRouter router(&host, [](const Route &) { return new QWidget; });
        auto *page = new SplashPage(router);
        host.addWidget(page);
        QVERIFY(!page->findChild<BrandLogo *>());
        host.resize(1200, 800);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QTRY_VERIFY(page->findChild<BrandLogo *>() && page->findChild<BrandLogo *>()->isVisible());
        QStringList lines;
        for (const StyledText *text : page->findChildren<StyledText *>())
            if (text->isVisible()) lines << text->text();
        QVERIFY2(lines.contains(QStringLiteral("正在初始化…")), qPrintable(lines.join(u'|')));
        QVERIFY(lines.contains(QStringLiteral("合规 · 高效 · 专业")));
        SplashController::startDelay = 800ms;
    }
};

MIREL_TEST_MAIN(TestSplashPage)
#include "tst_splash_page.moc"
