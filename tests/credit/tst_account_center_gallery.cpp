// Pictures of the account centre against the stand-in, in both themes: every tab, the order card
// (Alipay and WeChat with its QR code), the success card, the coupon mode, the pay dialog, the
// redeem dialog and the date picker, and the narrow window. Saved for a person to look at (see
// screenshot.h for the folder); the checks only make sure each picture shows what it is named for.
#include "account_center_rig.h"
#include "features/credit/pages/balance_card.h"
#include "features/credit/pages/coupon_list_section.h"
#include "features/credit/pages/credit_records_list.h"
#include "features/credit/pages/date_filter_bar.h"
#include "features/credit/pages/date_picker_dialog.h"
#include "features/credit/pages/orders_tab.h"
#include "features/credit/pages/pay_order_dialog.h"
#include "features/credit/pages/qr_code_view.h"
#include "features/credit/pages/recharge_section.h"
#include "features/credit/pages/redeem_coupon_dialog.h"
#include "screenshot.h"
#include "standin/credit_state.h"
#include "test_main.h"
#include "user_input.h"
#include "utils/async.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QListView>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// Each picture test loops over both themes, and every file name gets the theme's suffix.
const Brightness kThemes[] = {Brightness::light, Brightness::dark};

QString suffix(Brightness b) {
    return b == Brightness::light ? QStringLiteral("_light") : QStringLiteral("_dark");
}

// Saves as name plus suffix, e.g. "credit_account_form_light"; two passes of the event loop give
// queued updates and repaints time to run before the grab.
void shoot(QWidget *window, const QString &name, Brightness b) {
    window->update();
    QApplication::processEvents();
    QApplication::processEvents();
    screenshot::save(window->grab().toImage(), name + suffix(b));
}

}  // namespace

class TestAccountCenterGallery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        env_ = std::make_unique<testenv::TestEnv>();
        centerrig::signIn();
    }
    // Toasts are cleared before the environment goes, so none carries into the next test.
    void cleanup() {
        ToastNotifier::instance().resetForTests();
        env_.reset();
    }

    void accountTab() {
        MIREL_PICTURES_ONLY();
        for (Brightness b : kThemes) {
            screenshot::applyTheme(b);
            // Cleared on each pass, so a toast from the light pass can't show in the dark picture.
            ToastNotifier::instance().resetForTests();
            centerrig::Rig rig;
            // The form is only pictured once the rate and more than three presets have loaded and
            // the balance card has stopped showing its loading state.
            QTRY_VERIFY(rig.formReady() && rig.page->balanceCard() && !rig.page->balanceCard()->isLoadingShown());
            shoot(rig.window.get(), QStringLiteral("credit_account_form"), b);
            // Both the flow and the visible field get the text, so the picture shows the same
            // amount the flow holds.
            rig.flow()->setCustomText(QStringLiteral("9999"));
            rig.page->rechargeSection()->customField()->setText(QStringLiteral("9999"));
            shoot(rig.window.get(), QStringLiteral("credit_account_custom"), b);
        }
    }

    // Over the home shell the page dims what lies below it.
    void overShell() {
        MIREL_PICTURES_ONLY();
        for (Brightness b : kThemes) {
            screenshot::applyTheme(b);
            ToastNotifier::instance().resetForTests();
            // Same form, but hosted as an overlay in a wider window.
            centerrig::Rig rig(0, QSize(1100, 860), AccountCenterPage::Host::overlay);
            QTRY_VERIFY(rig.formReady());
            shoot(rig.window.get(), QStringLiteral("credit_over_shell"), b);
        }
    }

    void narrowWindow() {
        MIREL_PICTURES_ONLY();
        for (Brightness b : kThemes) {
            screenshot::applyTheme(b);
            ToastNotifier::instance().resetForTests();
            // 560 wide, so the page has to lay itself out for a narrow window.
            centerrig::Rig rig(0, QSize(560, 760));
            QTRY_VERIFY(rig.formReady());
            shoot(rig.window.get(), QStringLiteral("credit_account_narrow"), b);
        }
    }

    void orderCards() {
        MIREL_PICTURES_ONLY();
        for (Brightness b : kThemes) {
            screenshot::applyTheme(b);
            ToastNotifier::instance().resetForTests();
            auto &credit = env_->server().state<standin::CreditState>();
            credit.payMethodOverride.clear();
            // The success card is expected after a single fired check timer.
            credit.paidAfterChecks = 1;
            centerrig::Rig rig;
            QTRY_VERIFY(rig.formReady());
            // The submit runs detached; the QTRY waits until the order card is showing.
            detach(rig.flow()->submit());
            QTRY_COMPARE(rig.page->rechargeSection()->shownView(), QStringLiteral("order"));
            shoot(rig.window.get(), QStringLiteral("credit_order_alipay"), b);

            // fire is only true if a timer with that delay had been started, so this also proves
            // the flow began checking.
            QVERIFY(rig.timers->fire(RechargeFlow::firstCheckDelay));
            QTRY_COMPARE(rig.page->rechargeSection()->shownView(), QStringLiteral("success"));
            shoot(rig.window.get(), QStringLiteral("credit_success_card"), b);
            // Back to the form, so the next submit shows a new order card.
            rig.flow()->dismissSuccess();

            credit.payMethodOverride = QStringLiteral("wechat");
            detach(rig.flow()->submit());
            QTRY_VERIFY(rig.page->rechargeSection()->orderCard() &&
                        rig.page->rechargeSection()->orderCard()->findChild<QrCodeView *>());
            // A matrix wider than 20 modules proves the payload was encoded and the square isn't
            // empty.
            QVERIFY(rig.page->rechargeSection()->orderCard()->findChild<QrCodeView *>()->matrix().size > 20);
            shoot(rig.window.get(), QStringLiteral("credit_order_wechat_qr"), b);

            // The card is closed and the order cancelled, and no current order may remain before
            // the next submit.
            rig.flow()->close();
            detach(rig.flow()->cancelOrder());
            QTRY_VERIFY(!rig.flow()->currentOrder());
            credit.payMethodOverride.clear();
            // With this pay method switched off the order card shows its unusable state; it is
            // switched back on at the end of the pass.
            credit.alipayConfigured = false;
            detach(rig.flow()->submit());
            QTRY_COMPARE(rig.page->rechargeSection()->shownView(), QStringLiteral("order"));
            shoot(rig.window.get(), QStringLiteral("credit_order_unusable"), b);
            credit.alipayConfigured = true;
        }
    }

    // A WeChat payload too long for a QR code: the square says so.
    void orderCardQrFailure() {
        MIREL_PICTURES_ONLY();
        for (Brightness b : kThemes) {
            screenshot::applyTheme(b);
            ToastNotifier::instance().resetForTests();
            auto &credit = env_->server().state<standin::CreditState>();
            credit.payMethodOverride = QStringLiteral("wechat");
            // A 3000-character payload: the view must still be visible but hold a matrix of size
            // 0.
            credit.wechatPayload = QString(3000, QLatin1Char('x'));
            centerrig::Rig rig;
            QTRY_VERIFY(rig.formReady());
            detach(rig.flow()->submit());
            QTRY_VERIFY(rig.page->rechargeSection()->orderCard() &&
                        rig.page->rechargeSection()->orderCard()->findChild<QrCodeView *>() &&
                        rig.page->rechargeSection()->orderCard()->findChild<QrCodeView *>()->isVisible());
            QCOMPARE(rig.page->rechargeSection()->orderCard()->findChild<QrCodeView *>()->matrix().size, 0);
            shoot(rig.window.get(), QStringLiteral("credit_order_wechat_qr_failed"), b);
            // The same clean-up as in orderCards, so the second theme starts with no order and the
            // default payload.
            rig.flow()->close();
            detach(rig.flow()->cancelOrder());
            QTRY_VERIFY(!rig.flow()->currentOrder());
            credit.payMethodOverride.clear();
            credit.wechatPayload.clear();
        }
    }

    void couponMode() {
        MIREL_PICTURES_ONLY();
        for (Brightness b : kThemes) {
            screenshot::applyTheme(b);
            ToastNotifier::instance().resetForTests();
            centerrig::Rig rig;
            QTRY_VERIFY(rig.formReady());
            // The second mode button switches to coupon mode; the picture waits until the redeem
            // form has finished loading.
            QVERIFY(userinput::click(rig.page->rechargeSection()->modeButton(1)));
            QTRY_VERIFY(rig.page->rechargeSection()->redeemForm() &&
                        !rig.page->rechargeSection()->redeemForm()->isLoading());
            shoot(rig.window.get(), QStringLiteral("credit_coupon_mode"), b);
        }
    }

    void ordersTabAndPayDialog() {
        MIREL_PICTURES_ONLY();
        for (Brightness b : kThemes) {
            screenshot::applyTheme(b);
            ToastNotifier::instance().resetForTests();
            // Opens on tab 1; the picture waits for the orders tab to show its list.
            centerrig::Rig rig(1);
            QTRY_COMPARE(rig.page->ordersTab()->shownState(), QStringLiteral("list"));
            shoot(rig.window.get(), QStringLiteral("credit_orders_tab"), b);
            OrdersModel *model = rig.page->ordersTab()->model();
            // Only orders whose payStatus is 0 get a dialog, and each picture is named after the
            // order's pay method.
            for (int row = 0; row < model->rowCount(); ++row) {
                const RechargeOrder o = model->order(row);
                if (o.payStatus != 0) continue;
                detach(PayOrderDialog::show(rig.window.get(), o, {}));
                QTRY_COMPARE(PayOrderDialog::shownIn(rig.window.get()).size(), 1);
                shoot(rig.window.get(), QStringLiteral("credit_pay_dialog_") + o.payMethod, b);
                // Each dialog is closed and gone before the next one opens, so shownIn never finds
                // more than one.
                QVERIFY(userinput::click(PayOrderDialog::shownIn(rig.window.get()).first()->closeButton()));
                QTRY_VERIFY(PayOrderDialog::shownIn(rig.window.get()).isEmpty());
            }
        }
    }

    void recordsTab() {
        MIREL_PICTURES_ONLY();
        for (Brightness b : kThemes) {
            screenshot::applyTheme(b);
            ToastNotifier::instance().resetForTests();
            centerrig::Rig rig(2);
            QTRY_COMPARE(rig.page->recordsList()->shownState(), QStringLiteral("list"));
            QTRY_VERIFY(!rig.page->recordsList()->notifier()->state().loading);
            shoot(rig.window.get(), QStringLiteral("credit_records_tab"), b);
            // The picker is swapped for a stub that picks 20 days before the last allowed day, so
            // pickDate finishes without a dialog and only half of the range is set.
            rig.page->dateBar()->picker = [](QPointer<QWidget>,
                                             DateRules::PickerBounds bounds) -> QCoro::Task<std::optional<QDate>> {
                co_return bounds.last.addDays(-20);
            };
            testenv::run(rig.page->dateBar()->pickDate(true));
            shoot(rig.window.get(), QStringLiteral("credit_records_half_range"), b);
            // The real dialog, bounded by today and three days earlier, is opened only to be
            // pictured, then cancelled.
            detach(DatePickerDialog::pick(
                rig.window.get(), DateRules::pickerBounds(QDate::currentDate(), QDate::currentDate().addDays(-3))));
            QTRY_COMPARE(DatePickerDialog::shownIn(rig.window.get()).size(), 1);
            shoot(rig.window.get(), QStringLiteral("credit_date_picker"), b);
            QVERIFY(userinput::click(DatePickerDialog::shownIn(rig.window.get()).first()->cancelButton()));
        }
    }

    void couponsTabAndRedeemDialog() {
        MIREL_PICTURES_ONLY();
        for (Brightness b : kThemes) {
            screenshot::applyTheme(b);
            ToastNotifier::instance().resetForTests();
            centerrig::Rig rig(3);
            QTRY_COMPARE(rig.page->couponList()->shownState(), QStringLiteral("list"));
            shoot(rig.window.get(), QStringLiteral("credit_coupons_tab"), b);
            // The list is pictured again after the status filter changes.
            rig.page->couponList()->selectStatus(3);
            shoot(rig.window.get(), QStringLiteral("credit_coupons_expired"), b);
            // The redeem dialog is opened only after the credit rate has loaded.
            QTRY_VERIFY(rig.flow()->creditRate() > 0);
            detach(rig.page->openRedeemCouponDialog(QStringLiteral("MRLSPRING2025A8")));
            QTRY_VERIFY(rig.page->openRedeemDialog() && !rig.page->openRedeemDialog()->isLoading());
            shoot(rig.window.get(), QStringLiteral("credit_redeem_dialog"), b);
            QVERIFY(userinput::click(rig.page->openRedeemDialog()->cancelButton()));
            QTRY_VERIFY(!rig.page->openRedeemDialog());
        }
    }

    void couponErrors() {
        MIREL_PICTURES_ONLY();
        // Set once before the loop, so both passes expect the coupon list's error state.
        env_->server().state<standin::CreditState>().wechatBound = false;
        for (Brightness b : kThemes) {
            screenshot::applyTheme(b);
            ToastNotifier::instance().resetForTests();
            centerrig::Rig rig(3);
            QTRY_COMPARE(rig.page->couponList()->shownState(), QStringLiteral("error"));
            shoot(rig.window.get(), QStringLiteral("credit_coupons_wechat_binding"), b);
        }
    }

private:
    // Made in init and dropped in cleanup, so every test function gets its own server state.
    std::unique_ptr<testenv::TestEnv> env_;
};

MIREL_TEST_MAIN(TestAccountCenterGallery)
#include "tst_account_center_gallery.moc"
