#pragma once

// Timers for driving a LoginController by hand: nothing fires until the test says so.

#include "features/auth/login_controller.h"

#include <memory>
#include <vector>

namespace loginfake {

class ManualTimers : public LoginTimers {
public:
    struct Pending {
        std::chrono::milliseconds delay;
        std::function<void()> fire;
        bool alive = true;
    };

    std::unique_ptr<LoginTimer> startOnce(std::chrono::milliseconds delay, std::function<void()> fire) override {
        auto pending = std::make_shared<Pending>(Pending{delay, std::move(fire)});
        timers_.push_back(pending);
        return std::make_unique<Handle>(pending);
    }

    // Timers started and neither fired nor stopped.
    std::vector<std::shared_ptr<Pending>> live() const {
        std::vector<std::shared_ptr<Pending>> out;
        for (const auto &t : timers_) {
            if (t->alive) out.push_back(t);
        }
        return out;
    }
    // Fires the oldest live timer; false when there is none.
    bool fireNext() {
        for (const auto &t : timers_) {
            if (!t->alive) continue;
            t->alive = false;
            auto fire = t->fire;  // the callback may replace the handle that owns this timer
            fire();
            return true;
        }
        return false;
    }

private:
    struct Handle : LoginTimer {
        explicit Handle(std::shared_ptr<Pending> p) : pending(std::move(p)) {}
        ~Handle() override { pending->alive = false; }
        std::shared_ptr<Pending> pending;
    };
    std::vector<std::shared_ptr<Pending>> timers_;
};

}  // namespace loginfake
