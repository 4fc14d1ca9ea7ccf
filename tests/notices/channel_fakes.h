#pragma once

// Timers that tick only when the test says so, for the one-second countdowns of the channel
// screens.

#include "design/widgets/tickers.h"

#include <functional>
#include <memory>
#include <vector>

namespace channelfake {

class ManualTickers : public Tickers {
public:
    struct Entry {
        std::function<void()> tick;
        bool alive = true;
    };

    std::unique_ptr<Ticker> every(std::chrono::milliseconds, std::function<void()> tick) override {
        auto entry = std::make_shared<Entry>(Entry{std::move(tick)});
        entries_.push_back(entry);
        return std::make_unique<Handle>(entry);
    }

    // Timers running now.
    int active() const {
        int n = 0;
        for (const auto &e : entries_) n += e->alive ? 1 : 0;
        return n;
    }
    // Every running timer ticks, `times` times over.
    void fire(int times = 1) {
        for (int i = 0; i < times; ++i) {
            const auto now = entries_;
            for (const auto &e : now) {
                if (e->alive) e->tick();
            }
        }
    }

private:
    struct Handle : Ticker {
        explicit Handle(std::shared_ptr<Entry> e) : entry(std::move(e)) {}
        ~Handle() override { entry->alive = false; }
        std::shared_ptr<Entry> entry;
    };
    std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace channelfake
