#pragma once

// Helpers for tests that expect a coroutine to fail.

#include "test_env.h"

#include <chrono>
#include <optional>

namespace testenv {

// The exception of type E that the task ended with; none when it succeeded (another exception
// type escapes to the test).
template <class E, class T>
std::optional<E> failure(QCoro::Task<T> task) {
    try {
        run(std::move(task));
    } catch (const E &e) {
        return e;
    }
    return std::nullopt;
}

// Sets a static limit for the scope of a test and restores it afterwards.
class LimitGuard {
public:
    LimitGuard(std::chrono::milliseconds &limit, std::chrono::milliseconds value) : limit_(limit), saved_(limit) {
        limit_ = value;
    }
    ~LimitGuard() { limit_ = saved_; }
    LimitGuard(const LimitGuard &) = delete;
    LimitGuard &operator=(const LimitGuard &) = delete;

private:
    std::chrono::milliseconds &limit_;
    std::chrono::milliseconds saved_;
};

}  // namespace testenv
