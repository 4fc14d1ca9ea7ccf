#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/widgets/message_bar.h"
#include "design/widgets/overlay_dialog.h"
#include "design/widgets/toast.h"
#include "fake_single_shots.h"
#include "screenshot.h"
#include "test_env.h"
#include "test_main.h"
#include "user_input.h"
#include "utils/clock.h"

#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using namespace std::chrono_literals;

namespace {
QStringList messages() {
    QStringList out;
    for (const ToastMessage &t : ToastNotifier::instance().state()) out << t.message;
    return out;
}

// A dialog's dimming over the whole of its parent.
class DimLayer : public OverlayDialog {
public:
    explicit DimLayer(QWidget *parent) : OverlayDialog(parent, dimOnly()) { open(); }

private:
    static Frame dimOnly() {
        Frame f;
        f.dim = fixedColor(QColor(0, 0, 0, 200));
        f.placement = Placement::fill;
        f.dimTap = DimTap::holds;
        f.escapeCloses = false;
        return f;
    }
};

// Counts mouse presses, to see that taps go through the toast layer.
class PressCounter : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};
}  // namespace

class TestToast : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        ToastNotifier::setLifetimeForTests(ToastNotifier::kLifetime);
        ToastNotifier::instance().resetForTests();
    }
    void cleanup() { ToastNotifier::instance().resetForTests(); }

    void lifetimeIsThreeSeconds() { QCOMPARE(ToastNotifier::kLifetime, 3000ms); }

    // The message bar is as wide as its whole text and draws all of it; only a window too narrow
    // for the text makes it elide.
    void messageBarShowsItsText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<bool>("whole");
        QTest::newRow("redeem") << QStringLiteral("核销成功：+1000.00 积分") << 800 << true;
        QTest::newRow("small amount") << QStringLiteral("核销成功：+50.00 积分") << 800 << true;
        QTest::newRow("latin") << QStringLiteral("Copied 1,234.56 credits") << 800 << true;
        QTest::newRow("short") << QStringLiteral("已复制") << 800 << true;
        QTest::newRow("narrow window") << QStringLiteral("核销成功：+1000.00 积分，已计入您的账户余额") << 200 << false;
    }
    void messageBarShowsItsText() {
        QFETCH(QString, text);
        QFETCH(int, windowWidth);
        QFETCH(bool, whole);
        testenv::TestEnv env(false);
        QWidget window;
        window.resize(windowWidth, 400);
        window.show();
        MessageBar *bar = MessageBar::show(&window, text);
        QVERIFY(bar);
        QCOMPARE(bar->text(), text);
        const qreal advance = QFontMetricsF(AppFonts::ui(AppFonts::Size::body)).horizontalAdvance(text);
        if (whole) {
            QVERIFY2(bar->width() - 48 >= advance,
                     qPrintable(QStringLiteral("%1 < %2").arg(bar->width() - 48).arg(advance)));
            QCOMPARE(bar->shownText(), text);
        } else {
            QCOMPARE(bar->width(), windowWidth - 32);
            QVERIFY(bar->shownText().endsWith(QChar(0x2026)));
        }
    }

    // Three toasts stack in the order raised; each goes when its own lifetime, started at its own
    // show, ends, whatever the others do.
    void eachLivesItsOwnLifetime() {
        testenv::TestEnv env(false);
        testenv::FakeSingleShots timers;
        ToastNotifier &notifier = ToastNotifier::instance();
        notifier.show(QStringLiteral("已删除"), ToastType::success);
        notifier.show(QStringLiteral("已重命名"), ToastType::info);
        notifier.show(QStringLiteral("已置顶"), ToastType::error);
        QCOMPARE(messages(),
                 (QStringList{QStringLiteral("已删除"), QStringLiteral("已重命名"), QStringLiteral("已置顶")}));
        QCOMPARE(notifier.state()[1].type, ToastType::info);
        QCOMPARE(timers.started.size(), 3);  // one timer per show
        for (const testenv::FakeSingleShots::Pending &timer : std::as_const(timers.started))
            QCOMPARE(timer.delay, ToastNotifier::kLifetime);

        timers.fire(1);
        QCOMPARE(messages(), (QStringList{QStringLiteral("已删除"), QStringLiteral("已置顶")}));
        timers.fire(0);
        QCOMPARE(messages(), QStringList{QStringLiteral("已置顶")});
        timers.fire(0);  // a removal that already happened changes nothing
        QCOMPARE(messages(), QStringList{QStringLiteral("已置顶")});
        timers.fire(2);
        QVERIFY(messages().isEmpty());
    }

    // Toasts made in the same instant (and with the same text) stay apart: each goes at its own
    // time; a reset cancels the removals still pending.
    void sameInstantSameText() {
        testenv::TestEnv env(false);
        Clock::setNowForTests([] { return qint64(1'780'000'000'000); });
        testenv::FakeSingleShots timers;
        ToastNotifier &notifier = ToastNotifier::instance();
        QSignalSpy changed(&notifier, &ToastNotifier::changed);
        notifier.show(QStringLiteral("已删除"), ToastType::success);
        notifier.show(QStringLiteral("已删除"), ToastType::success);
        QCOMPARE(notifier.state().size(), 2);  // no merging
        QCOMPARE(notifier.state()[0].createdAt, notifier.state()[1].createdAt);
        QVERIFY(notifier.state()[0].sequence != notifier.state()[1].sequence);
        const quint64 second = notifier.state()[1].sequence;
        timers.fire(0);
        QCOMPARE(notifier.state().size(), 1);  // only the first went
        QCOMPARE(notifier.state()[0].sequence, second);
        timers.fire(1);
        QCOMPARE(notifier.state().size(), 0);
        QCOMPARE(changed.size(), 4);  // every change is a new list, announced once

        notifier.show(QStringLiteral("已置顶"), ToastType::info);
        notifier.resetForTests();
        notifier.show(QStringLiteral("已置顶"), ToastType::info);
        timers.fire(2);  // the first one's removal, from before the reset
        QCOMPARE(notifier.state().size(), 1);
    }

    // A toast raised with no layer on screen is never drawn and is gone a lifetime later.
    void raisedWithoutALayer() {
        testenv::TestEnv env(false);
        ToastNotifier::setLifetimeForTests(100ms);
        ToastNotifier::instance().show(QStringLiteral("登录已过期"), ToastType::error);
        QCOMPARE(ToastNotifier::instance().state().size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(ToastNotifier::instance().state().isEmpty(), 1000);
    }

    // A toast lies over a dialog's dimming, whether the dialog opened before or after it, and
    // whether the dialog belongs to the window or to the view under the provider; a provider
    // shown inside the dialog draws the toasts once, in its own area.
    void aboveDialogDimming() {
        testenv::TestEnv env(false);
        ToastNotifier::setLifetimeForTests(1h);
        screenshot::applyTheme(Brightness::light);
        QWidget window;
        auto *col = new QVBoxLayout(&window);
        col->setContentsMargins(0, 0, 0, 0);
        auto *shell = new QWidget;
        auto *provider = new ToastProvider(shell);
        col->addWidget(provider);
        window.resize(900, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto cardFill = [&] {
            const QList<QRect> cards = provider->layer()->cardRects();
            if (cards.isEmpty()) return QColor();
            const QImage image = window.grab().toImage();
            const QPoint at = provider->layer()->mapTo(&window, QPoint(cards[0].left() + 3, cards[0].center().y()));
            return image.pixelColor(at * image.devicePixelRatio());
        };

        auto *before = new DimLayer(&window);  // a window dialog opened first
        ToastNotifier::instance().show(QStringLiteral("已添加"), ToastType::success);
        QTRY_COMPARE(cardFill(), AppColors::green());
        delete before;
        ToastNotifier::instance().resetForTests();
        ToastNotifier::instance().show(QStringLiteral("已添加"), ToastType::success);
        auto *after = new DimLayer(&window);  // and one opened over a shown toast
        QTRY_COMPARE(cardFill(), AppColors::green());
        auto *inShell = new DimLayer(shell);  // a layer of the view under the provider
        QTRY_COMPARE(cardFill(), AppColors::green());
        delete inShell;

        // A provider inside the dialog: its layer draws, the window's stays blank.
        auto *inner = new ToastProvider(new QWidget, after);
        inner->setGeometry(100, 100, 500, 400);
        inner->show();
        QTRY_VERIFY(inner->layer()->isVisible());
        QVERIFY(provider->layer()->isOutranked());
        QVERIFY(!inner->layer()->isOutranked());
        QCOMPARE(inner->layer()->parentWidget(), &window);
        QCOMPARE(inner->layer()->geometry(), QRect(100, 100, 500, 400));
        delete after;  // the inner provider goes with it
        QTRY_VERIFY(!provider->layer()->isOutranked());
        QTRY_COMPARE(cardFill(), AppColors::green());
    }

    void layerLayout_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::light;
        QTest::newRow("dark") << Brightness::dark;
    }
    void layerLayout() {
        QFETCH(Brightness, brightness);
        testenv::TestEnv env(false);
        ToastNotifier::setLifetimeForTests(1h);
        auto *shell = new PressCounter();
        auto *provider = new ToastProvider(shell);
        provider->setFixedSize(900, 400);
        ToastNotifier &n = ToastNotifier::instance();
        n.show(QStringLiteral("已删除"), ToastType::success);
        n.show(QStringLiteral("重命名失败：网络连接超时，请检查网络设置后重试"), ToastType::error);
        n.show(QStringLiteral("已置顶"), ToastType::info);
        screenshot::Shot shot = screenshot::render(provider, brightness, 948);
        std::unique_ptr<QWidget> host(shot.host);
        screenshot::save(shot.image, QStringLiteral("toasts_") + (brightness == Brightness::dark ? "dark" : "light"));

        const QList<QRect> cards = provider->layer()->cardRects();
        QCOMPARE(cards.size(), 3);
        QCOMPARE(cards[0].top(), ToastProvider::kTop);
        for (int i = 0; i < 3; ++i) QCOMPARE(cards[i].right(), 900 - ToastProvider::kRight - 1);  // right-aligned
        QCOMPARE(cards[1].top(), cards[0].bottom() + 1 + ToastProvider::kGap);
        QCOMPARE(cards[2].top(), cards[1].bottom() + 1 + ToastProvider::kGap);
        QVERIFY(cards[1].width() > cards[0].width() + 100);  // a long message widens its card
        // 12 px above and below a 20 px icon beside one line of 14 px text, 16 px in from the left.
        constexpr int padV = 12, icon = 20, padH = 16;
        QVERIFY(cards[0].height() >= 2 * padV + icon);
        QVERIFY(cards[0].height() <= 2 * padV + 22);

        auto fillAt = [&](const QRect &r) { return shot.at(r.left() + 3, r.center().y()); };
        QCOMPARE(fillAt(cards[0]), AppColors::green());
        QCOMPARE(fillAt(cards[1]), AppColors::red());
        QCOMPARE(fillAt(cards[2]), AppTheme::of(brightness).primary);
        // The icon is white on its card.
        bool white = false;
        for (int x = 0; x < icon && !white; ++x)
            white = shot.at(cards[0].left() + padH + x, cards[0].center().y()).lightness() > 240;
        QVERIFY(white);

        // The toasts take no taps: a press on a card reaches the shell under it.
        QVERIFY(userinput::click(provider->layer(), {}, cards[0].center()));
        QCOMPARE(shell->presses, 1);
        QVERIFY(provider->layer()->testAttribute(Qt::WA_TransparentForMouseEvents));

        // Removing one re-lays the rest.
        n.resetForTests();
        QVERIFY(provider->layer()->cardRects().isEmpty());
    }

    // A button the toasts stand clear of: the column passes 8 px below it while it shows, follows it
    // as it moves, and comes back up once it hides; a card beside it stays where it is.
    void standClearOfAButton() {
        testenv::TestEnv env(false);
        ToastNotifier::setLifetimeForTests(1h);
        QWidget window;
        window.resize(900, 400);
        auto *provider = new ToastProvider(new QWidget, &window);
        provider->setGeometry(window.rect());
        auto *button = new QWidget(provider->child());  // a button, with no style to size it
        button->setGeometry(760, 70, 120, 40);
        ToastLayer::standClearOf(button);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ToastNotifier::instance().show(QStringLiteral("已添加"), ToastType::success);
        ToastNotifier::instance().show(QStringLiteral("已置顶"), ToastType::info);
        const auto tops = [provider] {
            QList<int> out;
            for (const QRect &card : provider->layer()->cardRects()) out << card.top();
            return out;
        };
        const int below = 110 + ToastProvider::kGap;
        QCOMPARE(tops().first(), below);
        QCOMPARE(tops().last(), provider->layer()->cardRects().first().bottom() + 1 + ToastProvider::kGap);
        button->move(760, 120);
        QCOMPARE(tops().first(), 160 + ToastProvider::kGap);
        button->hide();
        QCOMPARE(tops().first(), ToastProvider::kTop);
        button->setGeometry(20, 70, 120, 40);  // left of the column
        button->show();
        QCOMPARE(tops().first(), ToastProvider::kTop);
    }
};

MIREL_TEST_MAIN(TestToast)
#include "tst_toast.moc"
