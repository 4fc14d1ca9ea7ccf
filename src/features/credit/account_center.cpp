#include "features/credit/account_center.h"

#include "app/router/app_router.h"
#include "design/theme/app_theme.h"
#include "design/tokens/credit_palette.h"
#include "design/widgets/toast.h"
#include "design/widgets/window_overlay.h"
#include "features/credit/credit_providers.h"
#include "utils/async.h"

#include <QPointer>
#include <QResizeEvent>

namespace {

void refreshCredits() {
    detach(CreditStatusNotifier::instance().fetch());
    detach(CreditAccountNotifier::instance().fetch());
}

// The modal layer: dims the window and holds the page (with its own toasts) over all of it.
class AccountCenterDialog : public WindowOverlay {
public:
    explicit AccountCenterDialog(QWidget *window)
        : WindowOverlay(window, CreditPalette::CardStyle::of(AppTheme::brightnessOf(window)).backdrop) {
        setObjectName(QStringLiteral("AccountCenterDialog"));
    }
    void setContent(QWidget *content) {
        content_ = content;
        content->setParent(this);
        content->setGeometry(rect());
        present();
    }

protected:
    void resizeEvent(QResizeEvent *event) override {
        WindowOverlay::resizeEvent(event);
        if (content_) content_->setGeometry(rect());
    }

private:
    QWidget *content_ = nullptr;
};

}  // namespace

AccountCenterPage *pushAccountCenter(AppRouter &router, AccountCenterRequest request) {
    QPointer<AppRouter> r(&router);
    const bool refresh = request.refreshCreditsOnClose;
    auto onClosed = std::move(request.onClosed);
    auto *page = new AccountCenterPage(
        [r, refresh, onClosed] {
            if (refresh) refreshCredits();
            if (r) r->pop();
            if (onClosed) onClosed();
        },
        request.initialTab, request.initialRechargeMode, AccountCenterPage::Host::page, request.deps);
    router.pushPage(new ToastProvider(page));
    return page;
}

AccountCenterPage *showAccountCenterDialog(QWidget *context, AccountCenterRequest request) {
    if (!context) return nullptr;
    auto *dialog = new AccountCenterDialog(context->window());
    QPointer<AccountCenterDialog> d(dialog);
    const bool refresh = request.refreshCreditsOnClose;
    auto onClosed = std::move(request.onClosed);
    auto *page = new AccountCenterPage(
        [d, refresh, onClosed] {
            if (refresh) refreshCredits();
            if (d) {
                d->hide();
                d->deleteLater();
            }
            if (onClosed) onClosed();
        },
        request.initialTab, request.initialRechargeMode, AccountCenterPage::Host::dialog, request.deps);
    dialog->setContent(new ToastProvider(page));
    return page;
}
