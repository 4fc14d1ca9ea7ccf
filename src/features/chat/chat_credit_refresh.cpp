/*
 * Holds two fetch callbacks and a list of one-shot timers; now() runs the callbacks it was given,
 * after() adds a timer that runs now() later.
 */
#include "features/chat/chat_credit_refresh.h"

#include <algorithm>

ChatCreditRefresh::ChatCreditRefresh(std::shared_ptr<ChatTimers> timers, std::function<void()> fetchAccount,
                                     std::function<void()> fetchStatus)
    : timers_(std::move(timers)), fetchAccount_(std::move(fetchAccount)), fetchStatus_(std::move(fetchStatus)) {}

void ChatCreditRefresh::now() const {
    // An empty std::function is skipped, so either fetch may be left out.
    if (fetchAccount_) fetchAccount_();
    if (fetchStatus_) fetchStatus_();
}

void ChatCreditRefresh::after(std::chrono::milliseconds delay) {
    // Timers that have fired are dropped first, so the list keeps only those still waiting.
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                  [](const std::unique_ptr<ChatTimer> &timer) { return !timer->isActive(); }),
                   pending_.end());
    pending_.push_back(timers_->start(delay, false, [this] { now(); }));
}
