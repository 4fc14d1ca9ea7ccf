/*
 * Builds credit timers on Qt timers, each wrapped in a QtTimerHandle that the caller owns.
 */
#include "features/credit/credit_timers.h"

#include "utils/qt_timer_handles.h"

std::unique_ptr<CreditTimer> CreditTimers::start(std::chrono::milliseconds interval, bool repeating,
                                                 std::function<void()> fire) {
    return std::make_unique<QtTimerHandle<CreditTimer>>(interval, repeating, std::move(fire));
}
