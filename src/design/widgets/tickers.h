#pragma once

// Repeating timers for the one-second countdowns of the channel screens. The screens take them as
// a dependency, so tests fire the ticks by hand instead of waiting out real seconds.

#include <chrono>
#include <functional>
#include <memory>

// A running repeating timer; destroying the handle stops it.
class Ticker {
public:
    virtual ~Ticker() = default;
};

class Tickers {
public:
    virtual ~Tickers() = default;
    // `tick` runs every `interval` until the handle is destroyed; a tick may destroy its own handle.
    virtual std::unique_ptr<Ticker> every(std::chrono::milliseconds interval, std::function<void()> tick);

    // QTimer-backed timers.
    static std::shared_ptr<Tickers> system();
};
