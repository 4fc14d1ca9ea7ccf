#pragma once

// Following one submitted run by its ticks: every poll interval a tick lists the thread's runs and
// reports what the run's status says (finished, failed, still under way), and once, after the hint
// delay, a hint. Ticks never overlap; more failed ticks in a row than the limit, or the give-up
// time, end the poll. The poller knows no transcript: its owner says whether the page still shows
// the run's thread and turns the reports into bubbles. A poll that ended, or that a newer one
// replaced, reports nothing more.

#include "features/chat/chat_backend.h"
#include "features/chat/chat_scope.h"
#include "features/chat/chat_transcript.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The run a poll follows, for the page of one generation.
struct RunPoll {
    quint64 id = 0;   // set by the poller
    ChatScope scope;  // the page the run was submitted on; the poller leaves it to its owner
    QString threadId;
    QString runId;
    std::optional<QString> originThreadId;
    ChatTranscript::SendId send = 0;  // the send whose placeholder this poll fills and ends
};

class RunPoller : public QObject {
public:
    struct Intervals {
        std::chrono::milliseconds poll{5000};
        std::chrono::milliseconds hint{3000};
        std::chrono::milliseconds giveUp{300'000};
        int maxErrors = 5;  // more failed ticks in a row than this end the poll
    };
    // What the owner is told. The poll has ended before `finished`, `failed` and `gaveUp`.
    struct Hooks {
        std::function<bool(const RunPoll &)> shown;  // the page still shows the run's thread
        std::function<void(const RunPoll &)> hint;
        std::function<QCoro::Task<>(RunPoll)> progress;  // the run is still under way
        std::function<QCoro::Task<>(RunPoll, QString status)> finished;
        std::function<void(const RunPoll &, const QString &status)> failed;
        std::function<void(const RunPoll &, const QString &code)> gaveUp;
    };

    RunPoller(std::shared_ptr<ChatBackend> backend, std::shared_ptr<ChatTimers> timers, Hooks hooks);
    ~RunPoller() override;

    // Follows `poll` from now on, in place of any earlier one.
    void start(RunPoll poll, Intervals intervals);
    // Ends the poll: a tick still under way changes nothing.
    void stop();
    // The hint is no longer due.
    void cancelHint() { hintTimer_.reset(); }

    bool isPolling() const { return bool(pollTimer_); }
    const std::optional<RunPoll> &current() const { return poll_; }
    // The number of the newest poll started; a poll's end checks that no newer one began.
    quint64 lastId() const { return pollSeq_; }

private:
    bool isCurrent(quint64 pollId) const { return poll_ && poll_->id == pollId; }
    void onHint(quint64 pollId);
    void onTimer(quint64 pollId);
    QCoro::Task<> tick(quint64 pollId);

    std::shared_ptr<ChatBackend> backend_;
    std::shared_ptr<ChatTimers> timers_;
    Hooks hooks_;
    Intervals intervals_;

    std::optional<RunPoll> poll_;
    quint64 pollSeq_ = 0;
    bool tickRunning_ = false;
    int errorCount_ = 0;
    qint64 startedAtMs_ = 0;
    std::unique_ptr<ChatTimer> pollTimer_;
    std::unique_ptr<ChatTimer> hintTimer_;
};
