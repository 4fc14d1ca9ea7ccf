/*
 * Follows one submitted run by listing the thread's runs on each poll timer tick and sending what
 * the listed status says to the owner's hooks. start gives each poll a fresh id from pollSeq_, and
 * both timer callbacks capture that id. A callback or an in-flight tick whose id no longer matches
 * poll_ does nothing, so stop or a newer start silences it. tickRunning_ is shared between onTimer
 * and tick so that ticks never overlap. errorCount_ and startedAtMs_ decide when the poll gives
 * up.
 */
#include "features/chat/chat_run_poller.h"

#include "features/chat/chat_readings.h"
#include "features/chat/chat_run_texts.h"
#include "features/chat/run_transcript.h"
#include "utils/async.h"
#include "utils/clock.h"
#include "utils/coro_guard.h"
#include "utils/coro_quietly.h"
#include "utils/logger.h"

#include <QPointer>
#include <algorithm>

using chat_readings::kTag;

RunPoller::RunPoller(std::shared_ptr<ChatBackend> backend, std::shared_ptr<ChatTimers> timers, Hooks hooks)
    : backend_(std::move(backend)), timers_(std::move(timers)), hooks_(std::move(hooks)) {}

RunPoller::~RunPoller() {
    pollTimer_.reset();
    hintTimer_.reset();
}

// Both timers are destroyed before the new ones are made, so pending callbacks of the previous
// poll go away. tickRunning_ is cleared here because a tick abandoned by stop never clears it
// itself.
void RunPoller::start(RunPoll poll, Intervals intervals) {
    pollTimer_.reset();
    hintTimer_.reset();
    intervals_ = intervals;
    errorCount_ = 0;
    tickRunning_ = false;
    startedAtMs_ = Clock::nowMs();
    // Pre-increment makes the first id 1, so a RunPoll's default id of 0 never counts as current.
    const quint64 id = ++pollSeq_;
    poll.id = id;
    poll_ = std::move(poll);
    hintTimer_ = timers_->start(intervals_.hint, false, [this, id] { onHint(id); });
    pollTimer_ = timers_->start(intervals_.poll, true, [this, id] { onTimer(id); });
}

void RunPoller::stop() {
    pollTimer_.reset();
    hintTimer_.reset();
    // With poll_ empty, isCurrent fails for every id, so a tick still awaiting the backend changes
    // nothing when it resumes.
    poll_.reset();
}

void RunPoller::onHint(quint64 pollId) {
    if (isCurrent(pollId)) hooks_.hint(*poll_);
}

void RunPoller::onTimer(quint64 pollId) {
    if (!isCurrent(pollId)) return;
    // Ticks never overlap: one still waiting for the network lets this one pass.
    if (tickRunning_) {
        Logger::i(kTag, QStringLiteral("[INC-POLL] 上一次轮询尚未结束，跳过本次 run=") + poll_->runId);
        return;
    }
    detach(tick(pollId));
}

// The backend pointer and the poll are copied before any await. After stop empties poll_, the
// hooks still get a valid RunPoll, and the backend stays alive across the await.
QCoro::Task<> RunPoller::tick(quint64 pollId) {
    CoroGuard guard(this);
    auto backend = backend_;
    const RunPoll poll = *poll_;

    if (!hooks_.shown(poll)) {
        // The page shows another thread: this poll ends here without touching anything.
        stop();
        co_return;
    }
    // The give-up time is counted from start, not from the last success. With the default 300000
    // ms and 5000 ms ticks, that is about 60 ticks.
    if (Clock::nowMs() - startedAtMs_ >= intervals_.giveUp.count()) {
        Logger::w(kTag, QStringLiteral("轮询超时 300s，停止轮询 threadId=") + poll.threadId);
        stop();
        hooks_.gaveUp(poll, chat_texts::kPollTimeout);
        co_return;
    }

    tickRunning_ = true;
    // Still this poll, on the page that started it.
    auto following = [&] { return guard.stands() && isCurrent(pollId) && hooks_.shown(poll); };
    try {
        const QList<Run> runs = co_await guard(backend->listRuns(poll.threadId));
        if (following()) {
            // Any successful listing resets the count, so only failures in a row end the poll.
            errorCount_ = 0;
            const auto it =
                std::find_if(runs.cbegin(), runs.cend(), [&](const Run &listed) { return listed.runId == poll.runId; });
            // A run missing from the list ends nothing; the next tick looks again.
            if (it != runs.cend()) {
                const Run run = *it;
                Logger::f(QStringLiteral("[INC-POLL] tick run=%1 status=%2").arg(poll.runId, run.status));
                if (run_transcript::isFinishedStatus(run.status)) {
                    stop();
                    // A hook's own end leaves this tick to finish.
                    co_await quietly(hooks_.finished(poll, run.status));
                } else if (run_transcript::isFailedStatus(run.status)) {
                    stop();
                    hooks_.failed(poll, run.status);
                } else {
                    co_await quietly(hooks_.progress(poll));
                }
            }
        }
    } catch (const std::exception &error) {
        if (following()) {
            Logger::e(kTag, QStringLiteral("轮询运行结果失败"), errorText(error));
            ++errorCount_;
            // With maxErrors 5, the sixth failure in a row ends the poll.
            if (errorCount_ > intervals_.maxErrors) {
                stop();
                hooks_.gaveUp(poll, chat_texts::kPollError);
            }
        }
    }
    // Only the poll that set the flag clears it. If a newer start has already reset it and
    // launched its own tick, clearing it here would let that poll's ticks overlap.
    if (guard.stands() && isCurrent(pollId)) tickRunning_ = false;
}
