#pragma once

// Timers of the credit screens behind a small interface, so tests fire them by hand.

#include <chrono>
#include <functional>
#include <memory>

// A running timer; destroying the handle stops it.
class CreditTimer {
public:
    virtual ~CreditTimer() = default;
    virtual bool isActive() const = 0;
};

class CreditTimers {
public:
    virtual ~CreditTimers() = default;
    // `fire` runs after `interval`, once or every interval until the handle is destroyed. A callback
    // may destroy its own handle.
    virtual std::unique_ptr<CreditTimer> start(std::chrono::milliseconds interval, bool repeating,
                                               std::function<void()> fire);
};
