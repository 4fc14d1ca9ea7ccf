/*
 * Runs shell background actions with retries and supplies the timers the shell uses.
 * BackgroundAction::start records the signed-in user, a LatestWrite for the key and a count guard,
 * then on a later event-loop pass detaches runWithRetries. That coroutine waits its turn among the
 * key's writes and tries the action up to kMaxAttempts times, pausing through ShellTimers between
 * tries. It stops early if the user changed or a newer write is waiting. Each run reports one
 * Outcome to ended unless Abandoned escapes.
 */
#include "features/home/shell_timers.h"

#include "data/providers/user_notifier.h"
#include "utils/async.h"
#include "utils/coro_guard.h"
#include "utils/latest_write.h"
#include "utils/logger.h"

#include <QTimer>
#include <exception>

namespace {

const QString kShellTimersTag = QStringLiteral("MainLayout");
// A plain int with no locking, changed only by PendingAction and read by
// BackgroundAction::pending.
int pendingActions = 0;

// Counts an action from its start to its end, however it ends.
struct PendingAction {
    PendingAction() { ++pendingActions; }
    ~PendingAction() { --pendingActions; }
    // Copies are deleted, so each object adds one and removes exactly that one; sharing goes
    // through shared_ptr.
    PendingAction(const PendingAction &) = delete;
    PendingAction &operator=(const PendingAction &) = delete;
};

class QtShellTimer : public ShellTimer {
public:
    // The QTimer is a member, so destroying the returned ShellTimer stops the ticks.
    QtShellTimer(std::chrono::milliseconds interval, std::function<void()> tick) {
        timer_.setInterval(interval);
        QObject::connect(&timer_, &QTimer::timeout, std::move(tick));
        timer_.start();
    }

private:
    QTimer timer_;
};

// Every attempt goes out as whoever is signed in by then: once that is no longer the user who
// asked, the action is dropped.
bool shellTimersStillFor(const std::optional<QString> &askedFor, const QString &label) {
    // Both sides are optionals, so an action asked for while signed out goes on only while still
    // signed out.
    if (UserNotifier::instance().signedInId() == askedFor) return true;
    Logger::i(kShellTimersTag, QStringLiteral("%1 用户已变化，放弃重试").arg(label));
    return false;
}

// The unnamed PendingAction keeps the count up for the coroutine's life; end and givesWay hold
// references to parameters, which stay in the coroutine frame throughout.
QCoro::Task<> runWithRetries(std::shared_ptr<ShellTimers> timers, QString label, std::function<QCoro::Task<>()> action,
                             std::optional<QString> askedFor, std::shared_ptr<LatestWrite> write,
                             std::function<void(BackgroundAction::Outcome)> ended, std::shared_ptr<PendingAction>) {
    using Outcome = BackgroundAction::Outcome;
    const auto end = [&ended](Outcome outcome) {
        if (ended) ended(outcome);
    };
    // A newer write of the key waits: it goes out in place of a retry.
    const auto givesWay = [&write, &label] {
        if (!write->superseded()) return false;
        Logger::i(kShellTimersTag, QStringLiteral("%1 已有更新的操作，放弃重试").arg(label));
        return true;
    };
    // A false turn ends the run as superseded before action is ever called.
    const bool myTurn = co_await write->turn();
    if (!myTurn) {
        Logger::i(kShellTimersTag, QStringLiteral("%1 已有更新的操作，不再发送").arg(label));
        end(Outcome::superseded);
        co_return;
    }
    // If kMaxAttempts were 3: attempt 1 fails and waits kFirstRetryDelay, attempt 2 fails and
    // waits kSecondRetryDelay, attempt 3 fails and ends as failed; each attempt first rechecks the
    // user.
    for (int attempt = 1;; ++attempt) {
        if (!shellTimersStillFor(askedFor, label)) {
            end(Outcome::dropped);
            co_return;
        }
        QString error;
        bool done = false;
        try {
            co_await action();
            done = true;
        } catch (const std::exception &e) {
            error = errorText(e);
        } catch (const Abandoned &) {
            throw;  // its object went: nothing to retry, nothing to report
        } catch (...) {
            error = QStringLiteral("unknown error");
        }
        if (done) {
            end(Outcome::done);
            co_return;
        }
        if (attempt >= BackgroundAction::kMaxAttempts) {
            Logger::e(kShellTimersTag,
                      QStringLiteral("%1 重试 %2 次均失败").arg(label).arg(BackgroundAction::kMaxAttempts), error,
                      Logger::currentStack());
            end(Outcome::failed);
            co_return;
        }
        if (givesWay()) {
            end(Outcome::superseded);
            co_return;
        }
        co_await timers->pause(attempt == 1 ? BackgroundAction::kFirstRetryDelay : BackgroundAction::kSecondRetryDelay);
        // Checking again after the pause lets a write that arrived during the wait replace the
        // retry without another attempt.
        if (givesWay()) {
            end(Outcome::superseded);
            co_return;
        }
    }
}

}  // namespace

std::unique_ptr<ShellTimer> ShellTimers::startPeriodic(std::chrono::milliseconds interval, std::function<void()> tick) {
    return std::make_unique<QtShellTimer>(interval, std::move(tick));
}

QCoro::Task<> ShellTimers::pause(std::chrono::milliseconds delay) {
    co_await sleepMs(delay);
}

void BackgroundAction::start(std::shared_ptr<ShellTimers> timers, const QString &label,
                             std::function<QCoro::Task<>()> action, const QString &writeKey,
                             std::function<void(Outcome)> ended) {
    // Its place among the writes of its key is taken now, in the order the user acted.
    QTimer::singleShot(
        0, [timers = std::move(timers), label, action = std::move(action),
            askedFor = UserNotifier::instance().signedInId(), write = std::make_shared<LatestWrite>(writeKey),
            ended = std::move(ended), counted = std::make_shared<PendingAction>()]() mutable {
            // Running on a later pass means start returns before the first attempt; after detach,
            // results come back only through ended.
            detach(runWithRetries(std::move(timers), label, std::move(action), std::move(askedFor), std::move(write),
                                  std::move(ended), std::move(counted)));
        });
}

// Includes actions still queued, since the guard is created when start is called.
int BackgroundAction::pending() {
    return pendingActions;
}
