/*
 * Follows each question's run with a RunPoller of its own, kept in pollers_ by send id, whose
 * hooks call back into this follower. A poll reports in stages: a hint for a placeholder still
 * empty, incremental progress merged into the placeholder, and then one end (completion, failure
 * or give-up). Completion fetches the run's messages and puts the assistant answers in the
 * placeholder's place, or restores the whole thread when none come back. seenRunMessageKeys_
 * remembers per run which state entries were already merged, so the state fallback hands each
 * entry over once. A poll's late report changes the transcript only while isCurrent or showsPoll
 * still hold for it.
 */
#include "features/chat/chat_run_follower.h"

#include "features/chat/chat_readings.h"
#include "features/chat/chat_run_settings.h"
#include "features/chat/chat_run_texts.h"
#include "features/chat/run_transcript.h"
#include "utils/coro_guard.h"
#include "utils/logger.h"

namespace rt = run_transcript;
using namespace chat_readings;

RunFollower::RunFollower(FollowerHost &host, std::shared_ptr<ChatBackend> backend, std::shared_ptr<ChatTimers> timers)
    : s_(host), backend_(std::move(backend)), timers_(std::move(timers)) {}

// Every hook captures this, so the pollers must not outlive the follower that owns them in
// pollers_.
RunPoller::Hooks RunFollower::pollHooks() {
    RunPoller::Hooks hooks;
    hooks.shown = [this](const RunPoll &poll) { return showsPoll(poll); };
    hooks.hint = [this](const RunPoll &poll) { hint(poll); };
    hooks.progress = [this](RunPoll poll) { return mergeProgress(poll.threadId, poll.runId, poll.send); };
    hooks.finished = [this](RunPoll poll, QString status) { return completionEnd(std::move(poll), std::move(status)); };
    hooks.failed = [this](const RunPoll &poll, const QString &status) { failureEnd(poll, status); };
    hooks.gaveUp = [this](const RunPoll &poll, const QString &code) { giveUpEnd(poll, code); };
    return hooks;
}

void RunFollower::follow(const QString &threadId, const QString &runId, const std::optional<QString> &originThreadId,
                         SendId send) {
    // The seen keys are cleared first, so a run followed again merges all of its progress from the
    // start.
    forgetSeen(runId);
    // operator[] inserts an empty entry for a new send, which is then filled. A repeated follow
    // for the same send reuses its poller and starts it on the new poll.
    std::unique_ptr<RunPoller> &poller = pollers_[send];
    if (!poller) poller = std::make_unique<RunPoller>(backend_, timers_, pollHooks());
    poller->start(RunPoll{.scope = s_.scope(threadId),
                          .threadId = threadId,
                          .runId = runId,
                          .originThreadId = originThreadId,
                          .send = send},
                  RunPoller::Intervals{ChatRunSettings::pollInterval, ChatRunSettings::hintDelay,
                                       ChatRunSettings::pollGiveUp, ChatRunSettings::kMaxPollErrors});
}

RunPoller *RunFollower::pollerOf(SendId send) const {
    const auto it = pollers_.find(send);
    return it == pollers_.end() ? nullptr : it->second.get();
}

// The poller is stopped but stays in pollers_, so pollerOf still finds it and isCurrent can still
// compare against its last id.
void RunFollower::abandon(SendId send) {
    if (RunPoller *poller = pollerOf(send)) poller->stop();
}

void RunFollower::abandonAll() {
    for (const auto &[send, poller] : pollers_) poller->stop();
}

bool RunFollower::isPolling() const {
    for (const auto &[send, poller] : pollers_)
        if (poller->isPolling()) return true;
    return false;
}

// The generation check means a poll begun before the page changed never counts as followed, even
// while it still polls.
bool RunFollower::isFollowed(SendId send) const {
    const RunPoller *poller = pollerOf(send);
    return poller && poller->isPolling() && poller->current() &&
           poller->current()->scope.generation() == s_.generation();
}

QStringList RunFollower::followedRuns() const {
    QStringList runs;
    for (const auto &[send, poller] : pollers_)
        if (poller->isPolling() && poller->current()) runs << poller->current()->runId;
    return runs;
}

// Only the poll whose id matches the poller's last id counts, so an older poll of the same send,
// replaced by a later follow, changes nothing.
bool RunFollower::isCurrent(const RunPoll &poll) const {
    // The scope first: when the session has gone, so has this follower.
    if (!poll.scope.stands()) return false;
    const RunPoller *poller = pollerOf(poll.send);
    return poller && poller->lastId() == poll.id;
}

// A poll without an origin thread is shown on whatever thread the page holds, as long as its scope
// stands.
bool RunFollower::showsPoll(const RunPoll &poll) const {
    return poll.scope.stands() && (!poll.originThreadId || s_.threadId() == poll.originThreadId);
}

void RunFollower::hint(const RunPoll &poll) {
    if (poll.scope.generation() != s_.generation() || !s_.agentMode()) return;
    // Only the placeholder of the run being followed, never that of a send still being submitted.
    ChatTranscript &transcript = s_.shownTranscript();
    // A placeholder that already has content, reasoning, tool steps or files keeps it and gets no
    // hint.
    const int row = transcript.placeholderRowOf(poll.send);
    if (row < 0 || hasBody(transcript.at(row))) return;
    transcript.replace(row, transcript.at(row).copyWith({.hintText = chat_texts::backgroundHint()}));
    s_.notifyChanged();
}

// Example: rows of sends [1, 1, 2, 2] and send 1 give row 2, the first row of a later send; with
// no later send the size is returned, so the bubble is appended.
int RunFollower::rowBeforeLaterSends(SendId send) const {
    const ChatTranscript &transcript = s_.shownTranscript();
    const int row = transcript.firstRowWhere([send](const ChatMessage &, SendId rowSend) { return rowSend > send; });
    return row < 0 ? transcript.size() : row;
}

// ---- The ends of a run ----

QCoro::Task<> RunFollower::completionEnd(RunPoll poll, QString status) {
    // The local copy of the shared backend keeps it alive across the await below.
    auto backend = backend_;
    Logger::w(kTag, QStringLiteral("运行完成: status=%1 runId=%2").arg(status, poll.runId));

    // Still this poll's page, and still the run its question follows.
    auto current = [&] { return isCurrent(poll); };
    bool success = false;
    try {
        const RunMessagesPageResponse page = co_await backend->getRunMessages(poll.threadId, poll.runId, std::nullopt);
        if (current() && !page.data.isEmpty()) {
            const QList<RunMessage> kept = rt::dropMiddleware(page.data);
            if (!kept.isEmpty()) {
                const QList<ChatMessage> converted = rt::convertRunMessagesToChatMessages(kept, poll.threadId);
                if (!converted.isEmpty()) {
                    // The hint of this run's placeholder, else of any spinner of a run no longer
                    // followed.
                    const ChatTranscript &transcript = s_.shownTranscript();
                    // The background hint moves onto the answers, so they keep the text the
                    // placeholder showed; an empty hint is dropped at the check below.
                    std::optional<QString> hint;
                    const int own = transcript.placeholderRowOf(poll.send);
                    if (own >= 0) {
                        hint = transcript.at(own).hintText;
                    } else {
                        const int row = transcript.firstRowWhere([this](const ChatMessage &message, SendId rowSend) {
                            return message.streaming && hasText(message.hintText) && !s_.sendUnderWay(rowSend);
                        });
                        if (row >= 0) hint = transcript.at(row).hintText;
                    }
                    if (!hasText(hint)) hint.reset();
                    QList<ChatMessage> answers;
                    for (const ChatMessage &message : converted) {
                        if (isAssistant(message)) answers << (hint ? message.copyWith({.hintText = hint}) : message);
                    }
                    if (!answers.isEmpty()) {
                        showRunAnswers(poll.send, answers);
                        s_.scrollToBottom(false);
                        success = true;
                    }
                    // The transcript is saved once any message was converted, even when none of
                    // them is an assistant answer.
                    s_.saveTranscript(poll.threadId);
                }
            }
        }
    } catch (const std::exception &error) {
        Logger::e(kTag, QStringLiteral("直接加载 run 消息失败"), errorText(error));
    }
    // A poll that is no longer current leaves the transcript alone and only asks for the credit
    // refresh, if its scope is alive.
    if (!current()) {
        if (poll.scope.alive()) s_.refreshCreditLater();
        co_return;
    }
    if (!success) {
        // While a send is streaming, the thread is not restored, so its history does not replace
        // the bubbles being streamed.
        if (s_.isStreaming()) {
            Logger::w(kTag, QStringLiteral("轮询: getRunMessages 无数据但 _isStreaming=true，跳过 _loadThreadMessages "
                                           "兜底避免闪回历史 reportId=") +
                                poll.runId);
        } else {
            // The mark is read before the await: a send that starts during the reload gets a
            // higher id, and keptByRestore keeps its bubbles.
            const SendId mark = s_.newestSend();
            co_await s_.reloadThread();
            if (current()) {
                // A send that began during the restore keeps its bubbles.
                s_.shownTranscript().removeIf([this, mark](const ChatMessage &message, SendId rowSend) {
                    // Removed are streaming rows that neither the restore keeps nor a live resume
                    // owns, and any empty assistant message.
                    return (message.streaming && !s_.keptByRestore(rowSend, mark) && !s_.isLiveResume(message)) ||
                           rt::isEmptyAssistantMessage(message);
                });
                s_.notifyChanged();
            }
        }
    }
    // The busy flag is left alone: when it is set, it is a later send's, still being submitted.
    if (poll.scope.alive()) {
        s_.notifyChanged();
        s_.refreshCreditLater();
    }
}

void RunFollower::showRunAnswers(SendId send, const QList<ChatMessage> &answers) {
    // The answers take the place of the run's placeholder. The other spinners go (their runs are no
    // longer followed), except those of the questions still under way and that of a resumed run,
    // which its refresh ends.
    ChatTranscript &transcript = s_.shownTranscript();
    // The run's own placeholder is replaced; without one, the answers go in before the rows of
    // later sends, tagged with this send.
    const int own = transcript.placeholderRowOf(send);
    if (own >= 0)
        transcript.replaceWith(own, answers);
    else
        transcript.insert(rowBeforeLaterSends(send), answers, send);
    transcript.removeIf([this](const ChatMessage &message, SendId rowSend) {
        return (message.streaming && !s_.isLiveResume(message) && !s_.sendUnderWay(rowSend)) ||
               rt::isEmptyAssistantMessage(message);
    });
    s_.notifyChanged();
}

void RunFollower::failureEnd(const RunPoll &poll, const QString &status) {
    Logger::w(kTag, QStringLiteral("运行异常终止: status=%1 runId=%2").arg(status, poll.runId));
    // The placeholder ends with the run-failed text and the run-error code, whatever the reported
    // status was.
    endPlaceholder(poll.send, chat_texts::runFailed(), chat_texts::kRunError);
    s_.notifyChanged();
    s_.refreshCreditLater();
}

void RunFollower::giveUpEnd(const RunPoll &poll, const QString &code) {
    // A quick answer keeps its spinner: only the deep agent says that monitoring stopped.
    if (s_.agentMode()) endPlaceholder(poll.send, chat_texts::monitoringLost(), code);
    s_.notifyChanged();
    s_.refreshCreditLater();
}

// The streaming bubble is ended in place, or an error answer is inserted when the placeholder is
// gone.
void RunFollower::endPlaceholder(SendId send, const QString &text, const QString &code) {
    ChatTranscript &transcript = s_.shownTranscript();
    const int own = transcript.placeholderRowOf(send);
    if (own >= 0)
        transcript.replaceWith(own, rt::endStreamingBubble(transcript.at(own), text, code));
    else
        transcript.insert(rowBeforeLaterSends(send), {rt::errorAnswer(text, code)}, send);
}

// ---- Incremental merge ----

QCoro::Task<QList<RunMessage>> RunFollower::collectIncrementalMessages(QString threadId, QString runId) {
    auto backend = backend_;
    // Any thread of this generation: the merge that asked checks its own.
    const ChatScope scope = s_.scope(std::nullopt);
    QList<RunMessage> result;
    try {
        const RunMessagesPageResponse page = co_await backend->getRunMessages(threadId, runId, std::nullopt);
        // Every await is followed by a scope check; a scope that no longer stands yields an empty
        // list.
        if (!scope.stands()) co_return QList<RunMessage>();
        Logger::f(QStringLiteral("[INC-POLL] getRunMessages run=%1 返回 %2 条 (thread=%3)")
                      .arg(runId)
                      .arg(page.data.size())
                      .arg(threadId));
        if (!page.data.isEmpty()) {
            result = rt::dropMiddleware(page.data);
            // Each message fetched is recorded as seen, so the state fallback on a later call
            // skips it.
            for (const RunMessage &message : std::as_const(result))
                seenRunMessageKeys_[runId].insert(rt::seenKey(message));
        }
    } catch (const std::exception &error) {
        Logger::e(kTag, QStringLiteral("[INC-POLL] getRunMessages 异常 run=%1 error=%2").arg(runId, errorText(error)));
    }
    if (!scope.stands()) co_return QList<RunMessage>();
    if (!result.isEmpty()) co_return result;

    // An empty or failed page falls back to the thread state, which may also hold messages of
    // other runs; mergeProgress sorts those out.
    Logger::w(kTag, QStringLiteral("[INC-POLL] getRunMessages 为空, 尝试 getState 回退 (run=%1)").arg(runId));
    try {
        const ThreadState state = co_await backend->getState(threadId);
        if (!scope.stands()) co_return QList<RunMessage>();
        const QJsonArray entries = state.values.value(QStringLiteral("messages")).toArray();
        Logger::f(QStringLiteral("[INC-POLL] getState 返回 %1 条 state 消息").arg(entries.size()));
        for (qsizetype index = 0; index < entries.size(); ++index) {
            if (!entries[index].isObject()) continue;
            const RunMessage message = rt::stateEntryMessage(entries[index].toObject());
            const QString key =
                rt::runMessageIdentity(message.content).value_or(QStringLiteral("state:seq:%1").arg(index));
            QSet<QString> &seen = seenRunMessageKeys_[runId];
            if (seen.contains(key)) continue;
            seen.insert(key);
            result << message;
        }
    } catch (const std::exception &) {
        // A failed state read gives an empty list without a log, and the merge then does nothing.
        co_return QList<RunMessage>();
    }
    co_return result;
}

QCoro::Task<> RunFollower::mergeProgress(QString threadId, QString runId, SendId send) {
    const ChatScope scope = s_.scope(threadId);
    // The collect is awaited through a guard built from the scope's owner and its stands() check.
    CoroGuard guard(scope.owner(), [&scope] { return scope.stands(); });
    try {
        const QList<RunMessage> collected = co_await guard(collectIncrementalMessages(threadId, runId));
        QList<RunMessage> ofRun;
        for (const RunMessage &message : collected) {
            if (message.runId == runId) ofRun << message;
        }
        Logger::f(QStringLiteral("[INC-POLL] _loadIncremental run=%1 collected=%2, 其中 runId 匹配 %3")
                      .arg(runId)
                      .arg(collected.size())
                      .arg(ofRun.size()));
        if (collected.isEmpty()) co_return;
        // When no message names this run, those with no run id are taken instead; messages of
        // another run are never merged.
        if (ofRun.isEmpty()) {
            for (const RunMessage &message : collected) {
                if (message.runId.isEmpty()) ofRun << message;
            }
        }
        ofRun = rt::dropMiddleware(ofRun);
        if (ofRun.isEmpty()) co_return;
        const QList<ChatMessage> converted = rt::convertRunMessagesToChatMessages(ofRun, threadId);
        if (converted.isEmpty()) co_return;
        ChatTranscript &transcript = s_.shownTranscript();
        // Without an answer newer than the transcript's, nothing changes.
        const std::optional<ChatMessage> fresh = rt::freshAnswer(transcript.messages(), converted);
        if (!fresh) co_return;
        // The target is found anew after the fetch: the placeholder of this run's own send, or the
        // resume placeholder. A newer send's placeholder never takes an earlier run's progress.
        const int target = send != 0
                               ? transcript.placeholderRowOf(send)
                               : transcript.lastRowWhere([](const ChatMessage &message, SendId) {
                                     return message.streaming && message.isResumePlaceholder && isAssistant(message);
                                 });
        // The pending hint is cancelled as soon as progress arrives for a followed run, even when
        // no target row is found.
        if (send != 0 && isFollowed(send)) pollerOf(send)->cancelHint();
        if (target < 0) co_return;
        // The existing bubble is merged with the fresh answer, and the merge also receives whether
        // a send is streaming now.
        transcript.replace(target, rt::mergeBubble(transcript.at(target), *fresh, s_.isStreaming()));
        s_.notifyChanged();
    } catch (const std::exception &error) {
        Logger::w(kTag, QStringLiteral("增量加载消息失败: ") + errorText(error));
    }
}
