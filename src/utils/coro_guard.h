#pragma once

// The liveness rule of a member coroutine, stated once. A coroutine that touches its object after
// an await creates a guard first and awaits through it:
//
//     CoroGuard guard(this, [this, seq] { return loadSeq_ == seq; });
//     const auto rows = co_await guard(api_.list());
//
// When the awaited step finishes and the object is gone (or stands but is no longer current: a
// newer load, another user, another page), the coroutine ends there: the guard runs its abandon
// step once and throws Abandoned, which unwinds the frame and which detach() drops. What the step
// threw is rethrown only while the object still stands.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

// Ends a coroutine whose object is gone. Not a std::exception, so the features' error handlers
// (`catch (const std::exception &)`) let it pass; a `catch (...)` must rethrow it.
struct Abandoned {};

template <class Obj>
class CoroGuard {
public:
    // `stillCurrent` is asked only while the object stands.
    explicit CoroGuard(Obj *object, std::function<bool()> stillCurrent = {})
        : object_(object), current_(std::move(stillCurrent)) {}
    CoroGuard(const CoroGuard &) = delete;
    CoroGuard &operator=(const CoroGuard &) = delete;

    // Runs once when this guard ends its coroutine, whether or not the object still stands
    // (`object()` tells).
    void onAbandon(std::function<void()> step) { abandon_ = std::move(step); }

    bool stands() const { return object_ && (!current_ || current_()); }
    Obj *object() const { return object_.data(); }

    // Ends the coroutine unless the object stands; for awaits that are not a task.
    void check() {
        if (stands()) return;
        if (auto step = std::exchange(abandon_, {})) step();
        throw Abandoned{};
    }

    // Awaits `task`, then goes on only while the object stands.
    template <class T>
    QCoro::Task<T> operator()(QCoro::Task<T> task) {
        std::exception_ptr failure;
        if constexpr (std::is_void_v<T>) {
            try {
                co_await std::move(task);
            } catch (...) {
                failure = std::current_exception();
            }
            check();
            if (failure) std::rethrow_exception(failure);
        } else {
            std::optional<T> value;
            try {
                T answer = co_await std::move(task);
                value.emplace(std::move(answer));
            } catch (...) {
                failure = std::current_exception();
            }
            check();
            if (failure) std::rethrow_exception(failure);
            T out = std::move(*value);
            co_return out;
        }
    }

private:
    QPointer<Obj> object_;
    std::function<bool()> current_;
    std::function<void()> abandon_;
};

template <class Obj>
CoroGuard(Obj *) -> CoroGuard<Obj>;
template <class Obj, class F>
CoroGuard(Obj *, F) -> CoroGuard<Obj>;
