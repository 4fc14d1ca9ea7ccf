#include "features/credit/account_center.h"

#include "app/router/app_router.h"
#include "design/theme/app_theme.h"
#include "design/tokens/credit_palette.h"
#include "design/widgets/overlay_dialog.h"
#include "design/widgets/toast.h"
#include "features/credit/credit_providers.h"
#include "utils/async.h"

#include <QPointer>

namespace {

void refreshCredits() {
    detach(CreditStatusNotifier::instance().fetch());
    detach(CreditAccountNotifier::instance().fetch());
}

// The modal layer: dims the window and holds the page (with its own toasts) over all of it; only
// the page closes it.
OverlayDialog *newAccountCenterDialog(QWidget *window) {
    OverlayDialog::Frame f;
    f.dim = fixedColor(CreditPalette::CardStyle::of(AppTheme::brightnessOf(window)).backdrop);
    f.placement = OverlayDialog::Placement::fill;
    f.dimTap = OverlayDialog::DimTap::holds;
    f.escapeCloses = false;
    auto *dialog = new OverlayDialog(window, f);
    dialog->setObjectName(QStringLiteral("AccountCenterDialog"));
    return dialog;
}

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
    OverlayDialog *dialog = newAccountCenterDialog(context->window());
    dialog->closeWith(context);
    QPointer<OverlayDialog> d(dialog);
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
    dialog->open();
    return page;
}
