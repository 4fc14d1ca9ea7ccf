#pragma once

// The mechanism behind the fake backends: every call is logged and either answered at once by a
// handler or left waiting until the test settles it; and timers that fire only when the test says so.

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <any>
#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace fakecall {

// One call to a fake, answered by settle().
struct Deferred {
    bool done = false;
    std::any value;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;

    void settle() {
        done = true;
        if (auto h = std::exchange(waiter, std::coroutine_handle<>())) h.resume();
    }
    struct Awaiter {
        Deferred *d;
        bool await_ready() const noexcept { return d->done; }
        void await_suspend(std::coroutine_handle<> h) noexcept { d->waiter = h; }
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() { return Awaiter{this}; }
};

// The calls a fake received. `Call` has at least `QString op` and `std::shared_ptr<Deferred> deferred`.
template <class Call>
class CallLog {
public:
    using Handler = std::function<std::any(const Call &)>;

    QList<Call> calls;
    // op → the answer at once (may throw); an empty std::any leaves that call waiting for the test.
    QHash<QString, Handler> handlers;

    QList<Call> callsTo(const QString &op) const {
        QList<Call> out;
        for (const Call &c : calls) {
            if (c.op == op) out << c;
        }
        return out;
    }
    int count(const QString &op) const {
        int n = 0;
        for (const Call &c : calls) n += c.op == op;
        return n;
    }
    // Calls of `op` still waiting.
    int waiting(const QString &op) const {
        int n = 0;
        for (const Call &c : calls) n += c.op == op && !c.deferred->done;
        return n;
    }
    // The `nth` (from the oldest) call of `op` still waiting.
    std::shared_ptr<Deferred> pending(const QString &op, int nth = 0) const {
        for (const Call &c : calls) {
            if (c.op == op && !c.deferred->done && nth-- == 0) return c.deferred;
        }
        return nullptr;
    }
    // The call at `index` among all calls of `op`, while it waits.
    std::shared_ptr<Deferred> callAt(const QString &op, int index) const {
        for (const Call &c : calls) {
            if (c.op == op && index-- == 0) return c.deferred->done ? nullptr : c.deferred;
        }
        return nullptr;
    }

    template <class T>
    bool resolve(const QString &op, T value, int nth = 0) {
        return settle(pending(op, nth), std::any(std::move(value)));
    }
    bool resolveVoid(const QString &op) { return settle(pending(op), {}); }
    template <class E>
    bool fail(const QString &op, E error, int nth = 0) {
        return settleWithError(pending(op, nth), std::make_exception_ptr(std::move(error)));
    }

    static bool settle(const std::shared_ptr<Deferred> &d, std::any value) {
        if (!d) return false;
        d->value = std::move(value);
        d->settle();
        return true;
    }
    static bool settleWithError(const std::shared_ptr<Deferred> &d, std::exception_ptr error) {
        if (!d) return false;
        d->error = std::move(error);
        d->settle();
        return true;
    }

protected:
    enum class Empty { waits, answers };  // what an empty answer from a handler does

    // Logs `call`, asks `answer` (the op's handler when none is given) and waits until it is settled.
    template <class T>
    QCoro::Task<T> dispatch(Call call, bool isVoid = false, Empty empty = Empty::waits,
                            std::function<std::any(const Call &)> answer = {}) {
        auto d = std::make_shared<Deferred>();
        call.deferred = d;
        calls.append(std::move(call));
        if (!answer) answer = handlers.value(calls.last().op);
        if (answer) {
            try {
                d->value = answer(Call(calls.last()));
                d->done = d->value.has_value() || (isVoid && empty == Empty::answers);
            } catch (...) {
                d->error = std::current_exception();
                d->done = true;
            }
        }
        co_await *d;
        if (d->error) std::rethrow_exception(d->error);
        if (isVoid) co_return T();
        co_return std::any_cast<T>(d->value);
    }
};

// Timers that fire only when the test fires them, behind a feature's timer interface: `Timer` is
// the handle type its timers hand out.
template <class Timer>
class ManualTimerBank {
public:
    struct Entry {
        std::chrono::milliseconds interval;
        bool repeating;
        std::function<void()> fire;
        bool active = true;
    };
    std::vector<std::shared_ptr<Entry>> entries;

    std::unique_ptr<Timer> add(std::chrono::milliseconds interval, bool repeating, std::function<void()> fire) {
        auto e = std::make_shared<Entry>(Entry{interval, repeating, std::move(fire)});
        entries.push_back(e);
        return std::make_unique<Handle>(e);
    }

    enum class Pick { newest, oldest };
    // Fires one running timer of this interval; false when there is none. The callback may start
    // and stop timers, itself included.
    bool fire(std::chrono::milliseconds interval, Pick pick = Pick::newest) {
        const std::vector<std::shared_ptr<Entry>> now = entries;
        const auto fireOne = [interval](const std::shared_ptr<Entry> &e) {
            if (!e->active || e->interval != interval) return false;
            if (!e->repeating) e->active = false;
            auto f = e->fire;
            f();
            return true;
        };
        if (pick == Pick::oldest) {
            for (const auto &e : now) {
                if (fireOne(e)) return true;
            }
        } else {
            for (auto it = now.rbegin(); it != now.rend(); ++it) {
                if (fireOne(*it)) return true;
            }
        }
        return false;
    }
    // Fires every timer of this interval running now, as the interval passing does; the number
    // fired.
    int fireAll(std::chrono::milliseconds interval) {
        const std::vector<std::shared_ptr<Entry>> now = entries;
        int n = 0;
        for (const auto &e : now) {
            if (!e->active || e->interval != interval) continue;
            if (!e->repeating) e->active = false;
            auto f = e->fire;
            f();
            ++n;
        }
        return n;
    }
    int active(std::chrono::milliseconds interval) const {
        int n = 0;
        for (const auto &e : entries) n += e->active && e->interval == interval;
        return n;
    }
    int activeCount() const {
        int n = 0;
        for (const auto &e : entries) n += e->active;
        return n;
    }

private:
    struct Handle : Timer {
        explicit Handle(std::shared_ptr<Entry> e) : entry(std::move(e)) {}
        ~Handle() override { entry->active = false; }
        // Overrides the interface's isActive() where it has one.
        bool isActive() const { return entry->active; }
        std::shared_ptr<Entry> entry;
    };
};

}  // namespace fakecall
