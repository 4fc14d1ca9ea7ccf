#pragma once

// The liveness rule of a member coroutine, stated once. A coroutine that touches its object after
// an await creates a guard first and awaits every step through it, one way:
//
//     CoroGuard guard(this, [this, seq] { return loadSeq_ == seq; });
//     const auto rows = co_await guard(fetchRows(seq));
//
// When the awaited step finishes and the object is gone (or stands but is no longer current: a
// newer load, another user, another page), the coroutine ends there: the guard runs its abandon
// step once and throws Abandoned, which unwinds the frame and which detach() drops. A callee that
// its own guard ended ends the asker too. What the step threw is rethrown only while the object
// still stands.
//
// check() is for the point after work that runs whether or not the object stands (a log line, a
// toast that follows the user), never for the step just awaited.
//
// A callee object the coroutine awaits is a shared copy held by the frame, never a member reached
// through `this`: the object may go while the step runs, and the step's own frame must not read a
// freed callee once it resumes.
//
//     const std::shared_ptr<CouponApi> api = api_;
//     const auto coupons = co_await guard(api->listMyCoupons());
//
// Clean-up that every end of the coroutine needs (a busy flag) is its abandon step plus the same
// line at its normal end; the step asks `object()` first, since it also runs when the object went.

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
    // The frame unwinds with something thrown in flight since the guard was made.
    ~CoroGuard() {
        if (std::uncaught_exceptions() > uncaught_) abandon();
    }

    // Runs once when the coroutine ends early: this guard ends it, or something thrown leaves it
    // (an awaited callee's end, a failure it does not catch), whether or not the object still
    // stands (`object()` tells). A failure that the coroutine catches and goes on from is no end.
    void onAbandon(std::function<void()> step) { abandon_ = std::move(step); }

    bool stands() const { return object_ && (!current_ || current_()); }
    Obj *object() const { return object_.data(); }

    // Ends the coroutine unless the object stands.
    void check() {
        if (stands()) return;
        abandon();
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
    void abandon() {
        if (auto step = std::exchange(abandon_, {})) step();
    }

    QPointer<Obj> object_;
    std::function<bool()> current_;
    std::function<void()> abandon_;
    int uncaught_ = std::uncaught_exceptions();
};

template <class Obj>
CoroGuard(Obj *) -> CoroGuard<Obj>;
template <class Obj, class F>
CoroGuard(Obj *, F) -> CoroGuard<Obj>;
