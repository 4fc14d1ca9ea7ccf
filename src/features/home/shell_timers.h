#pragma once

// The home shell's timers: the unread poll and the pauses between the attempts of a background
// action. Tests hand the shell their own and fire them by hand.

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

// A running timer; destroying the handle stops it.
class ShellTimer {
public:
    virtual ~ShellTimer() = default;
};

class ShellTimers {
public:
    virtual ~ShellTimers() = default;
    // `tick` runs every `interval` until the handle is destroyed.
    virtual std::unique_ptr<ShellTimer> startPeriodic(std::chrono::milliseconds interval, std::function<void()> tick);
    // Completes after `delay`.
    virtual QCoro::Task<> pause(std::chrono::milliseconds delay);
};

// The shell's actions that the user does not wait for (a rename, a pin, a deletion on the server).
namespace BackgroundAction {

inline constexpr int kMaxAttempts = 3;
inline constexpr std::chrono::milliseconds kFirstRetryDelay{1000};
inline constexpr std::chrono::milliseconds kSecondRetryDelay{2000};

// How an action ended: its write landed; every attempt failed; a newer write of its key replaced
// it; or the user who asked is no longer signed in.
enum class Outcome { done, failed, superseded, dropped };

// Runs `action` in a later turn of the event loop, up to three attempts 1 s then 2 s apart, and
// logs the last error when all fail; the caller does not wait. It holds `timers`, so it also
// finishes after the shell is gone. It is for the user signed in when it starts: once that user
// is no longer signed in, no further attempt is made. Actions of one non-empty `writeKey` (a row
// and field) go out one after another, in the order they were started, and one that a newer one
// replaced before it went out is not sent (see LatestWrite). `ended`, when set, is told the outcome.
void start(std::shared_ptr<ShellTimers> timers, const QString &label, std::function<QCoro::Task<>()> action,
           const QString &writeKey = {}, std::function<void(Outcome)> ended = {});
// How many started actions have not ended yet (waiting for their turn, running, or pausing).
int pending();

}  // namespace BackgroundAction
