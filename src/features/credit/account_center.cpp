/*
 * Opens the account-center overlay on the requested tab and returns what OverlayRoad::open
 * reports; a close hook is attached only when there is something to do on close.
 */
#include "features/credit/account_center.h"

#include "features/credit/credit_providers.h"
#include "layout/overlay_road.h"
#include "utils/async.h"

bool openAccountCenter(QWidget *context, AccountCenterRequest request) {
    const bool refresh = request.refreshCreditsOnClose;
    auto onClosed = std::move(request.onClosed);
    OverlayRequest road{.overlay = Overlay::accountCenter, .tab = request.initialTab};
    if (refresh || onClosed) {
        road.onClosed = [refresh, onClosed = std::move(onClosed)] {
            if (refresh) {
                // Both credit fetches are started and detached, not awaited, so the caller's
                // callback runs without waiting for them.
                detach(CreditStatusNotifier::instance().fetch());
                detach(CreditAccountNotifier::instance().fetch());
            }
            if (onClosed) onClosed();
        };
    }
    return OverlayRoad::open(context, std::move(road));
}
