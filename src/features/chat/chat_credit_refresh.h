#pragma once

// The credit account and status asked for again: at once after a stop or a failed submission, and
// a moment after a run ends.

#include "features/chat/chat_backend.h"

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class ChatCreditRefresh {
public:
    ChatCreditRefresh(std::shared_ptr<ChatTimers> timers, std::function<void()> fetchAccount,
                      std::function<void()> fetchStatus);

    void now() const;
    // After `delay`; each run's end has its own timer, and they all stop with this object.
    void after(std::chrono::milliseconds delay);

private:
    std::shared_ptr<ChatTimers> timers_;
    std::function<void()> fetchAccount_;
    std::function<void()> fetchStatus_;
    std::vector<std::unique_ptr<ChatTimer>> pending_;
};
