// The home shell's overlay pages hold a user's work across the two frames and the account centre's
// tabs: a recharge order waiting for its payment, a nickname being typed, the records' filter. Each
// road is clicked and typed as a user does it, against the stand-in server, and the window is
// resized across 1000 px in the running event loop, as a half-screen snap does.

#include "data/network/settings_store.h"
#include "data/providers/user_notifier.h"
#include "design/widgets/app_button.h"
#include "design/widgets/overlay_dialog.h"
#include "design/widgets/toast.h"
#include "features/chat/chat_input.h"
#include "features/chat/chat_page.h"
#include "features/chat/credit_warning_banner.h"
#include "features/credit/credit_balance_chip.h"
#include "features/credit/credit_providers.h"
#include "features/credit/credits_notifier.h"
#include "features/credit/pages/account_center_page.h"
#include "features/credit/pages/credit_records_list.h"
#include "features/credit/pages/credit_widgets.h"
#include "features/credit/pages/recharge_section.h"
#include "features/credit/recharge_flow.h"
#include "features/history/left_sidebar.h"
#include "features/history/sidebar_user_menu.h"
#include "features/home/account_tab_page.h"
#include "features/notices/channel_controls.h"
#include "features/notices/notification_panel.h"
#include "features/scenario/credit_gate_dialog.h"
#include "features/scenario/scenario_grid.h"
#include "features/scenario/scenario_page.h"
#include "features/settings/change_password_dialog.h"
#include "features/settings/settings_page.h"
#include "features/settings/settings_state.h"
#include "features/watchlist/add_stock_dialog.h"
#include "features/watchlist/watchlist_page.h"
#include "home_shell.h"
#include "layer_pages.h"
#include "layout/scaffolds.h"
#include "screenshot.h"
#include "standin/credit_state.h"
#include "test_env.h"
#include "test_main.h"
#include "ui_fixtures.h"
#include "user_input.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// The home shell with its real overlays in a shown, active window of the given width (the user
// types into it).
struct Shell : fixture::HomeShell {
    // `realChat`: the chat tab is the real chat page, with its credit prompts.
    explicit Shell(int width, bool realChat = false)
        : HomeShell({width, 860},
                    {.active = true, .page = realChat ? fixture::realChatOptions() : fixture::quietChatOptions()}) {}
    fixture::LayerPages overlays() const { return {page->scaffold()->frame()->overlays()}; }
    AccountCenterPage *centre() const { return qobject_cast<AccountCenterPage *>(overlays().accountCenter()); }
    ChatPage *chat() const { return qobject_cast<ChatPage *>(page->chatPage()); }
    SettingsPage *settings() const { return qobject_cast<SettingsPage *>(overlays().settings()); }

    bool resizeTo(int width) { return resize(width, window.height()); }
    // Types `keys` through the window into whatever has the keyboard focus.
    bool type(const QList<Qt::Key> &keys) {
        for (Qt::Key key : keys) {
            if (!userinput::pressKey(&window, key)) return false;
        }
        return true;
    }
};

bool toastStartingWith(const QString &text) {
    for (const ToastMessage &t : ToastNotifier::instance().state()) {
        if (t.message.startsWith(text)) return true;
    }
    return false;
}

int checksOf(testenv::TestEnv &env, const QString &orderNo) {
    return int(env.server().requestsTo(QStringLiteral("/api/credit/recharge/orders/") + orderNo).size());
}

// The credit status as the server has it now, for every view that shows it.
void setBalance(testenv::TestEnv &env, double available, const QString &status) {
    auto &credit = env.server().state<standin::CreditState>();
    credit.balance = available;
    credit.frozen = 0;
    testenv::run(CreditStatusNotifier::instance().fetch());
    QTRY_COMPARE(CreditStatusNotifier::instance().state().status, status);
}

// "去充值" of a credit prompt, as the user reaches it: the chat's banner, the chat's credit-exhausted
// dialog after a question, or the scenario grid's low-credit dialog after an agent's card.
bool takeRechargeRoad(testenv::TestEnv &env, Shell &shell, const QString &road, const std::function<bool()> &shown) {
    QWidget *window = &shell.window;
    if (road == QLatin1String("banner")) {
        setBalance(env, 5, QStringLiteral("warning"));
        CreditWarningBanner *banner = shell.chat()->banner();
        if (!QTest::qWaitFor([banner] { return banner->isVisible(); })) return false;
        return userinput::click(banner->rechargeButton(), shown);
    }
    const auto gate = [window]() -> CreditGateDialog * {
        const QList<CreditGateDialog *> all = CreditGateDialog::shownIn(window);
        return all.isEmpty() ? nullptr : all.first();
    };
    if (road == QLatin1String("exhausted")) {
        setBalance(env, 0, QStringLiteral("critical"));
        ChatInputEdit *edit = shell.chat()->input()->editor();
        if (!userinput::click(edit, [edit] { return edit->hasFocus(); })) return false;
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("分析一下贵州茅台"));
        QApplication::sendEvent(edit, &commit);
        if (!userinput::pressKey(edit, Qt::Key_Return, [&gate] { return gate() != nullptr; })) return false;
    } else {
        setBalance(env, 5, QStringLiteral("warning"));
        if (!fixture::openTab(shell.page, PageKey::scenario)) return false;
        auto *scenario = qobject_cast<ScenarioPage *>(shell.page->scenarioPage());
        AgentGridView *grid = scenario->grid();
        if (!QTest::qWaitFor([grid] { return grid->isVisible() && grid->agentModel()->rowCount() > 0; })) return false;
        if (!userinput::click(
                grid->viewport(), [&gate] { return gate() != nullptr; }, grid->chatRect(0).center()))
            return false;
    }
    QAbstractButton *recharge = gate()->button(QStringLiteral("去充值"));
    return recharge && userinput::click(recharge, shown);
}

// The bell, then the first coupon notice of the panel; true once `shown` holds.
bool openCouponNotice(Shell &shell, const std::function<bool()> &shown) {
    if (!userinput::click(shell.page->bell(), [&shell] { return shell.page->state().notifPanelShown(); })) return false;
    auto *panel = qobject_cast<NotificationPanel *>(shell.overlays()->panel());
    if (!panel || !QTest::qWaitFor([panel] { return !panel->state().isLoading() && !panel->state().isEmpty(); }))
        return false;
    QString coupon;
    for (const NotificationItem &n : panel->state().items()) {
        if (n.type == QStringLiteral("coupon_grant") && coupon.isEmpty()) coupon = n.id;
    }
    if (coupon.isEmpty()) return false;
    QListView *list = panel->listView();
    list->scrollTo(panel->state().model()->index(panel->state().model()->indexOf(coupon)));
    if (!QTest::qWaitFor(
            [list, panel, coupon] { return list->viewport()->rect().contains(panel->cardRect(coupon).center()); }))
        return false;
    return userinput::click(list->viewport(), shown, panel->cardRect(coupon).center());
}

// A road to the account centre as the user takes it: the user menu's 账户中心, the title bar's
// balance chip, the chat banner's 去充值 or a coupon notice; true once `shown` holds.
bool takeAccountCentreRoad(testenv::TestEnv &env, Shell &shell, const QString &road,
                           const std::function<bool()> &shown) {
    if (road == QLatin1String("menu")) return shell.openFromUserMenu(QStringLiteral("账户中心"), shown);
    if (road == QLatin1String("chip")) {
        auto *chip = shell.shown<CreditBalanceChip>();
        return chip && userinput::click(chip, shown);
    }
    if (road == QLatin1String("coupon")) return openCouponNotice(shell, shown);
    return takeRechargeRoad(env, shell, road, shown);
}

int recordRequests(testenv::TestEnv &env) {
    return int(env.server().requestsTo(QStringLiteral("/api/credit/transactions")).size());
}

// 账户中心 from the user menu → 100 → 确认充值: the order card shows; its order number.
QString placeOrder(Shell &shell) {
    if (!shell.openFromUserMenu(QStringLiteral("账户中心"),
                                [&shell] { return shell.centre() && shell.centre()->isVisible(); }))
        return {};
    AccountCenterPage *centre = shell.centre();
    RechargeFlow *flow = centre->flow();
    RechargeSection *section = centre->rechargeSection();
    if (!QTest::qWaitFor([flow] { return flow->creditRate() > 0 && flow->presets().contains(100); })) return {};
    const int hundred = int(flow->presets().indexOf(100));
    if (!userinput::click(section->presetChips().value(hundred), [flow] { return flow->isPresetSelected(100); }))
        return {};
    if (!userinput::click(section->submitButton(),
                          [section] { return section->shownView() == QStringLiteral("order"); }))
        return {};
    return flow->currentOrder()->orderNo;
}

}  // namespace

class TestShellOverlaysE2e : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        fixture::startSignedIn();
        RechargeFlow::firstCheckDelay = 150ms;
        RechargeFlow::pollInterval = 150ms;
    }
    void cleanup() {
        UserNotifier::instance().clear();
        RechargeFlow::firstCheckDelay = 5000ms;
        RechargeFlow::pollInterval = 2000ms;
    }

    // An order waiting for its payment when the window is snapped to half the screen (or widened
    // again): the order card stays, the order is still checked, and once it is paid 充值成功 shows.
    void pendingOrderAcrossTheFrames_data() {
        QTest::addColumn<int>("to");
        QTest::newRow("narrowed to 900") << 900;
        QTest::newRow("narrowed, then wide again") << 1400;
    }
    void pendingOrderAcrossTheFrames() {
        QFETCH(int, to);
        testenv::TestEnv env;
        auto &credit = env.server().state<standin::CreditState>();
        credit.paidAfterChecks = 0;  // paid only when the test says so
        Shell shell(1280);
        const QString orderNo = placeOrder(shell);
        QVERIFY2(!orderNo.isEmpty(), "no order card after 确认充值");
        QTRY_VERIFY(checksOf(env, orderNo) > 0);

        QVERIFY(shell.resizeTo(900));
        if (to != 900) QVERIFY(shell.resizeTo(to));
        AccountCenterPage *centre = shell.centre();
        QVERIFY2(centre && centre->isVisible(), "the account centre is gone");
        QVERIFY2(
            centre->rechargeSection()->shownView() == QStringLiteral("order"),
            qPrintable(
                QStringLiteral("the account centre shows its %1 again").arg(centre->rechargeSection()->shownView())));
        QCOMPARE(centre->flow()->currentOrder()->orderNo, orderNo);
        QVERIFY(centre->rechargeSection()->orderCard()->isVisible());
        const int checked = checksOf(env, orderNo);
        QTRY_VERIFY2(checksOf(env, orderNo) > checked, "the order is no longer checked");

        QVERIFY(credit.pay(orderNo));
        QTRY_VERIFY(toastStartingWith(QStringLiteral("充值成功")));
        QTRY_COMPARE(centre->rechargeSection()->shownView(), QStringLiteral("success"));
    }

    void rechargeRoadsReachTheStandingCentre_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("road");
        QTest::newRow("chat banner, desktop") << 1280 << "banner";
        QTest::newRow("chat banner, narrow") << 900 << "banner";
        QTest::newRow("chat credit-exhausted dialog") << 1280 << "exhausted";
        QTest::newRow("scenario low-credit dialog") << 1280 << "scenario";
    }
    // The order is waiting and the account centre closed; a credit prompt's 去充值 shows that same
    // page with the order card, still checked, and no second account centre exists to order again.
    void rechargeRoadsReachTheStandingCentre() {
        QFETCH(int, width);
        QFETCH(QString, road);
        testenv::TestEnv env;
        auto &credit = env.server().state<standin::CreditState>();
        credit.paidAfterChecks = 0;
        Shell shell(1280, true);
        const QString orderNo = placeOrder(shell);
        QVERIFY2(!orderNo.isEmpty(), "no order card after 确认充值");
        QPointer<AccountCenterPage> centre = shell.centre();
        QVERIFY(userinput::click(centre->footerButton(), [centre] { return !centre->isVisible(); }));
        if (width != 1280) QVERIFY(shell.resizeTo(width));

        QVERIFY2(takeRechargeRoad(env, shell, road, [centre] { return centre && centre->isVisible(); }),
                 "去充值 did not show the account centre that stands");
        QCOMPARE(shell.window.findChildren<AccountCenterPage *>().size(), 1);
        QCOMPARE(centre->currentTab(), 0);
        QCOMPARE(centre->rechargeSection()->shownView(), QStringLiteral("order"));
        QCOMPARE(centre->flow()->currentOrder()->orderNo, orderNo);
        const int checked = checksOf(env, orderNo);
        QTRY_VERIFY2(checksOf(env, orderNo) > checked, "the order is no longer checked");
    }

    // Pictures of the account centre that the chat banner's 去充值 shows, and of the channel manager
    // that 我的's 连接管理 shows, in both themes and both layouts.
    void standingPagesScreenshots() {
        MIREL_PICTURES_ONLY();
        for (const Brightness b : {Brightness::light, Brightness::dark}) {
            for (const int width : {1280, 760}) {
                testenv::TestEnv env;
                fixture::startSignedIn();  // each picture with its own shell's toasts only
                screenshot::applyTheme(b);
                Shell shell(width, true);
                const QString suffix = QStringLiteral("%1_%2").arg(width < 1000 ? "narrow" : "desktop",
                                                                   b == Brightness::dark ? "dark" : "light");
                QPointer<AccountCenterPage> centre = shell.centre();
                QVERIFY(takeRechargeRoad(env, shell, QStringLiteral("banner"),
                                         [centre] { return centre && centre->isVisible(); }));
                QTRY_VERIFY(centre->flow()->creditRate() > 0);
                QVERIFY(testenv::drainPosted());
                screenshot::save(shell.window.grab().toImage(), QStringLiteral("banner_recharge_") + suffix);
                QVERIFY(userinput::click(centre->footerButton(), [centre] { return !centre->isVisible(); }));
                if (width >= 1000) continue;
                QWidget *channels = shell.overlays().channelBind();
                QVERIFY(fixture::openTab(shell.page, PageKey::account));
                auto *account = qobject_cast<AccountTabPage *>(shell.page->accountPage());
                QAbstractButton *row = account->menuRows().value(2);
                if (auto *area = account->findChild<QScrollArea *>()) area->ensureWidgetVisible(row);
                QVERIFY(userinput::click(row, [channels] { return channels->isVisible(); }));
                QVERIFY(testenv::drainPosted());
                screenshot::save(shell.window.grab().toImage(), QStringLiteral("account_tab_channels_") + suffix);
            }
        }
        screenshot::applyTheme(Brightness::light);
    }

    // The order is waiting and the account centre closed; a coupon notice opens it on 优惠券: the same
    // page on its coupon tab, and back on 账户 the order card, still checked until it is paid.
    void couponNoticeKeepsTheOrder() {
        testenv::TestEnv env;
        auto &credit = env.server().state<standin::CreditState>();
        credit.paidAfterChecks = 0;
        Shell shell(1280);
        const QString orderNo = placeOrder(shell);
        QVERIFY2(!orderNo.isEmpty(), "no order card after 确认充值");
        QVERIFY(userinput::click(shell.centre()->footerButton(), [&shell] { return !shell.centre()->isVisible(); }));

        QVERIFY2(openCouponNotice(shell, [&shell] { return shell.centre() && shell.centre()->isVisible(); }),
                 "the coupon notice opened nothing");
        AccountCenterPage *centre = shell.centre();
        QTRY_COMPARE(centre->currentTab(), 3);

        QVERIFY(userinput::click(centre->tabButton(0), [centre] { return centre->currentTab() == 0; }));
        QVERIFY2(centre->rechargeSection()->shownView() == QStringLiteral("order"), "the order is gone");
        QCOMPARE(centre->flow()->currentOrder()->orderNo, orderNo);
        const int checked = checksOf(env, orderNo);
        QTRY_VERIFY2(checksOf(env, orderNo) > checked, "the order is no longer checked");
        QVERIFY(credit.pay(orderNo));
        QTRY_VERIFY(toastStartingWith(QStringLiteral("充值成功")));
        QTRY_COMPARE(centre->rechargeSection()->shownView(), QStringLiteral("success"));
    }

    // A road names the tab it shows: the account centre left on another tab, closed, and taken
    // again by a road shows that road's tab on the page that stands.
    void aRoadShowsItsTab_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<int>("left");  // the tab the user chose before closing
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("shown");
        QTest::newRow("balance chip, 明细, then the banner's 去充值") << "chip" << 2 << "banner" << 0;
        QTest::newRow("user menu, 订单, then the user menu") << "menu" << 1 << "menu" << 0;
        QTest::newRow("coupon notice, 账户, then the coupon notice") << "coupon" << 0 << "coupon" << 3;
        QTest::newRow("coupon notice, 明细, then the balance chip") << "coupon" << 2 << "chip" << 0;
    }
    void aRoadShowsItsTab() {
        QFETCH(QString, first);
        QFETCH(int, left);
        QFETCH(QString, second);
        QFETCH(int, shown);
        testenv::TestEnv env;
        Shell shell(1280, true);
        QPointer<AccountCenterPage> centre = shell.centre();
        const auto visible = [centre] { return centre && centre->isVisible(); };
        QVERIFY2(takeAccountCentreRoad(env, shell, first, visible), qPrintable(first + " showed nothing"));
        QVERIFY(userinput::click(centre->tabButton(left), [centre, left] { return centre->currentTab() == left; }));
        QVERIFY(userinput::click(centre->footerButton(), [centre] { return !centre->isVisible(); }));

        QVERIFY2(takeAccountCentreRoad(env, shell, second, visible), qPrintable(second + " showed nothing"));
        QVERIFY(testenv::drainPosted());
        QCOMPARE(shell.centre(), centre.data());
        QVERIFY2(centre->currentTab() == shown,
                 qPrintable(QStringLiteral("the account centre shows tab %1").arg(centre->currentTab())));
        QVERIFY(centre->tabButton(shown)->isChecked());
    }

    // Toasts raised over a button at the top right pass below it: the watchlist's 添加自选 in both
    // frames, the narrow account centre's ×. The button shows and takes its click.
    void toastsStandClearOfTopRightButtons_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("button");
        QTest::newRow("添加自选") << 1280 << "add";
        QTest::newRow("narrow 添加自选") << 700 << "add";
        QTest::newRow("narrow account centre ×") << 700 << "close";
    }
    void toastsStandClearOfTopRightButtons() {
        QFETCH(int, width);
        QFETCH(QString, button);
        testenv::TestEnv env;
        Shell shell(1280);
        QAbstractButton *target = nullptr;
        std::function<bool()> done;
        if (button == QLatin1String("add")) {
            QVERIFY(shell.resizeTo(width));
            QVERIFY(shell.openTab(PageKey::watchlist));
            QTRY_VERIFY(shell.shown<WatchlistPage>() && shell.shown<WatchlistPage>()->addButton()->isVisible());
            target = shell.shown<WatchlistPage>()->addButton();
            done = [&shell] { return !AddStockDialog::shownIn(&shell.window).isEmpty(); };
        } else {
            QVERIFY(shell.openFromUserMenu(QStringLiteral("账户中心"),
                                           [&shell] { return shell.centre() && shell.centre()->isVisible(); }));
            QVERIFY(shell.resizeTo(width));
            QTRY_VERIFY(shell.centre()->isVisible());
            target = shell.centre()->closeButton();
            done = [&shell] { return !shell.centre() || !shell.centre()->isVisible(); };
        }
        QVERIFY(userinput::runInLoop([] {
            ToastNotifier::instance().show(QStringLiteral("已添加"), ToastType::success);
            ToastNotifier::instance().show(QStringLiteral("添加失败：网络连接超时，请稍后重试"), ToastType::error);
        }));
        ToastLayer *layer = shell.window.findChild<ToastLayer *>();
        QVERIFY(layer && layer->isVisible());
        const QRect shown(target->mapTo(&shell.window, QPoint()), target->size());
        for (const QRect &card : layer->cardRects()) {
            const QRect inWindow = card.translated(layer->mapTo(&shell.window, QPoint()));
            QVERIFY2(!inWindow.intersects(shown), qPrintable(QStringLiteral("a card at %1,%2 %3×%4 covers the button")
                                                                 .arg(inWindow.x())
                                                                 .arg(inWindow.y())
                                                                 .arg(inWindow.width())
                                                                 .arg(inWindow.height())));
        }
        QVERIFY(userinput::click(target, done));
    }

    // 设置 → the pencil → a nickname half typed; the window is snapped narrow: the editor still holds
    // the typed text and the keys, the rest is typed and Enter saves the whole name.
    void nicknameBeingTypedAcrossTheFrames() {
        testenv::TestEnv env;
        Shell shell(1280);
        QVERIFY(shell.openFromUserMenu(QStringLiteral("设置"),
                                       [&shell] { return shell.settings() && shell.settings()->isVisible(); }));
        SettingsPage *settings = shell.settings();
        QTRY_VERIFY(!settings->showsLoadingLayer());
        QLineEdit *editor = settings->nicknameEditor();
        QVERIFY(
            userinput::click(settings->editButton(), [editor] { return editor->isVisible() && editor->hasFocus(); }));
        QVERIFY(userinput::pressKey(&shell.window, Qt::Key_A, Qt::ControlModifier));
        QVERIFY(shell.type({Qt::Key_L, Qt::Key_I, Qt::Key_N}));
        QCOMPARE(editor->text(), QStringLiteral("lin"));

        QVERIFY(shell.resizeTo(900));
        SettingsPage *shown = shell.settings();
        QVERIFY(shown && shown->isVisible());
        QVERIFY2(shown->state().isEditing() && shown->nicknameEditor()->text() == QStringLiteral("lin"),
                 qPrintable(QStringLiteral("设置 shows the name \"%1\"").arg(shown->nicknameEditor()->text())));
        QCOMPARE(shown, settings);
        QVERIFY2(editor->hasFocus(), "the keys no longer reach the nickname");
        QVERIFY(shell.type({Qt::Key_2, Qt::Key_6}));
        QCOMPARE(editor->text(), QStringLiteral("lin26"));
        QVERIFY(userinput::pressKey(&shell.window, Qt::Key_Return, [] {
            return UserNotifier::instance().state()->nickname == QStringLiteral("lin26");
        }));
    }

    // 设置 → 修改密码 with the current password half typed; a snap to half the screen leaves the form
    // open with what was typed, and the typing goes on in it.
    void passwordFormAcrossTheFrames() {
        testenv::TestEnv env;
        Shell shell(1280);
        QVERIFY(shell.openFromUserMenu(QStringLiteral("设置"),
                                       [&shell] { return shell.settings() && shell.settings()->isVisible(); }));
        SettingsPage *settings = shell.settings();
        QTRY_VERIFY(!settings->showsLoadingLayer());
        QWidget *window = &shell.window;
        const auto form = [window]() -> ChangePasswordDialog * {
            const QList<ChangePasswordDialog *> shown = OverlayDialog::shownIn<ChangePasswordDialog>(window);
            return shown.isEmpty() ? nullptr : shown.first();
        };
        // The button lies below the fold of the settings card.
        auto *scroll = settings->findChild<QScrollArea *>(QStringLiteral("SettingsScroll"));
        QVERIFY(scroll);
        scroll->ensureWidgetVisible(settings->changePasswordButton());
        QVERIFY(testenv::drainPosted());
        QVERIFY(userinput::click(settings->changePasswordButton(), [&form] { return form() != nullptr; }));
        ChangePasswordDialog *dialog = form();
        QTRY_VERIFY(dialog->currentField()->hasFocus());
        QVERIFY(shell.type({Qt::Key_O, Qt::Key_L, Qt::Key_D}));
        QCOMPARE(dialog->currentField()->text(), QStringLiteral("old"));

        QVERIFY(shell.resizeTo(900));
        QVERIFY(testenv::drainPosted());
        QVERIFY2(form() == dialog, "修改密码 closed with the frame");
        QCOMPARE(dialog->currentField()->text(), QStringLiteral("old"));
        QVERIFY(shell.type({Qt::Key_1}));
        QCOMPARE(dialog->currentField()->text(), QStringLiteral("old1"));
    }

    // 明细 with 消耗 chosen: a snap to half the screen keeps the tab, the filter and the records shown,
    // and asks the server for nothing again.
    void recordsFilterAcrossTheFrames() {
        testenv::TestEnv env;
        Shell shell(1280);
        QVERIFY(shell.openFromUserMenu(QStringLiteral("账户中心"),
                                       [&shell] { return shell.centre() && shell.centre()->isVisible(); }));
        AccountCenterPage *centre = shell.centre();
        QVERIFY(userinput::click(centre->tabButton(2), [centre] { return centre->recordsList() != nullptr; }));
        CreditRecordsList *records = centre->recordsList();
        QTRY_VERIFY(!records->notifier()->state().loading && !records->notifier()->state().initialLoad);
        QAbstractButton *spent = records->chips().value(2);
        QVERIFY(spent);
        QVERIFY(userinput::click(spent, [records] {
            const CreditsState &s = records->notifier()->state();
            return s.filter.type == std::optional<int>(2) && !s.loading;
        }));
        QCOMPARE(env.server()
                     .requestsTo(QStringLiteral("/api/credit/transactions"))
                     .last()
                     .query.queryItemValue(QStringLiteral("type")),
                 QStringLiteral("2"));
        const int rows = records->model()->rowCount();
        const int asked = recordRequests(env);

        QVERIFY(shell.resizeTo(900));
        QVERIFY(testenv::drainPosted());
        AccountCenterPage *shown = shell.centre();
        QVERIFY(shown && shown->isVisible());
        QCOMPARE(shown->currentTab(), 2);
        QCOMPARE(shown, centre);
        QCOMPARE(centre->recordsList(), records);
        QCOMPARE(records->notifier()->state().filter.type, std::optional<int>(2));
        QVERIFY(spent->isChecked());
        QCOMPARE(records->model()->rowCount(), rows);
        QCOMPARE(recordRequests(env), asked);
    }
};

MIREL_TEST_MAIN(TestShellOverlaysE2e)
#include "tst_shell_overlays_e2e.moc"
