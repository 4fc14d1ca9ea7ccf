#pragma once

// A chat run's intervals shrunk for a test, restored when the scope ends.

#include "features/chat/chat_session.h"

#include <chrono>

namespace fixture {

struct FastRuns {
    std::chrono::milliseconds poll = ChatSession::pollInterval, hint = ChatSession::hintDelay,
                              credit = ChatSession::creditRefreshDelay;
    FastRuns() {
        using namespace std::chrono_literals;
        ChatSession::pollInterval = 40ms;
        ChatSession::hintDelay = 5ms;
        ChatSession::creditRefreshDelay = 10ms;
    }
    ~FastRuns() {
        ChatSession::pollInterval = poll;
        ChatSession::hintDelay = hint;
        ChatSession::creditRefreshDelay = credit;
    }
    FastRuns(const FastRuns &) = delete;
    FastRuns &operator=(const FastRuns &) = delete;
};

}  // namespace fixture
