#pragma once

// The home shell's timers in a test: periodic timers the test fires itself, and pauses between
// attempts that end when the test ends them; it sees which run and which pauses wait.

#include "features/home/shell_timers.h"

#include <QList>
#include <coroutine>
#include <functional>
#include <memory>
#include <utility>

// Timers the test fires itself; it sees how many are running and which pauses wait.
class FakeShellTimers : public ShellTimers {
public:
    struct Timer : ShellTimer {
        FakeShellTimers *owner = nullptr;
        std::function<void()> tick;
        ~Timer() override { owner->live.removeOne(this); }
    };
    std::unique_ptr<ShellTimer> startPeriodic(std::chrono::milliseconds, std::function<void()> tick) override {
        auto timer = std::make_unique<Timer>();
        timer->owner = this;
        timer->tick = std::move(tick);
        live.append(timer.get());
        return timer;
    }
    void fireAll() {
        const QList<Timer *> now = live;
        for (Timer *timer : now) timer->tick();
    }
    QList<Timer *> live;

    // A pause ends when the test ends it.
    struct PauseAwaiter {
        FakeShellTimers *owner;
        std::chrono::milliseconds delay;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) {
            owner->pauses.append(handle);
            owner->delays.append(delay);
        }
        void await_resume() const noexcept {}
    };
    QCoro::Task<> pause(std::chrono::milliseconds delay) override {
        PauseAwaiter pause{this, delay};  // named: see scripts/check_style
        co_await pause;
    }
    void endPauses() {
        const QList<std::coroutine_handle<>> now = std::exchange(pauses, {});
        for (std::coroutine_handle<> handle : now) handle.resume();
    }
    QList<std::coroutine_handle<>> pauses;
    QList<std::chrono::milliseconds> delays;  // of every pause, in order
};
