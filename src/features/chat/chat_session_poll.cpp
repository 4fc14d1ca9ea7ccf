/*
 * Follows a submitted run through a RunPoller whose hooks call back into the session: pollHooks
 * ties each poller event to a member, and startPollRunResult starts the poller with a RunPoll
 * stamped with the current generation, thread, origin thread and send. While the run goes on, the
 * hint hook marks an empty placeholder and the progress hook merges newly fetched run messages
 * into that send's placeholder or into a resume placeholder. A finished run replaces the
 * placeholder with its assistant answers, or falls back to reloading the thread; a failure or
 * give-up ends the placeholder with an error bubble. Each end goes through onRunFinish, which
 * schedules a delayed credit refresh. seenRunMessageKeys_ is shared by starting and incremental
 * collection, so state entries already seen are not merged twice.
 */
#include "features/chat/chat_session.h"

#include "features/chat/chat_run_texts.h"
#include "features/chat/chat_session_parts.h"
#include "features/chat/run_transcript.h"
#include "utils/async.h"
#include "utils/clock.h"
#include "utils/logger.h"

// Following a submitted run: the poll and hint timers, the ends of a run, and the incremental merge
// of a running run's progress into its placeholder.

namespace rt = run_transcript;
using namespace chat_session_parts;

// shown, hint, failed and gaveUp are plain calls, while progress and finished return the coroutine
// tasks of the incremental merge and of the completion.
RunPoller::Hooks ChatSession::pollHooks() {
    RunPoller::Hooks hooks;
    hooks.shown = [this](const RunPoll &poll) { return showsPoll(poll); };
    hooks.hint = [this](const RunPoll &poll) { hintStep(poll); };
    hooks.progress = [this](RunPoll poll) { return loadIncrementalRunMessages(poll.threadId, poll.runId, poll.send); };
    hooks.finished = [this](RunPoll poll, QString status) { return completionEnd(std::move(poll), std::move(status)); };
    hooks.failed = [this](const RunPoll &poll, const QString &status) { failureEnd(poll, status); };
    hooks.gaveUp = [this](const RunPoll &poll, const QString &code) { giveUpEnd(poll, code); };
    return hooks;
}

void ChatSession::startPollRunResult(const QString &threadId, const QString &runId,
                                     const std::optional<QString> &originThreadId, SendId send) {
    // The keys are cleared before each start so that the state fallback of a new run is not
    // filtered by keys seen for an earlier run.
    seenRunMessageKeys_.clear();
    // The generation recorded here is what showsPoll, hintStep and completionEnd compare against,
    // so a poll begun before a thread switch or new chat no longer writes into the page.
    poller_.start(RunPoll{.generation = generation_,
                          .threadId = threadId,
                          .runId = runId,
                          .originThreadId = originThreadId,
                          .send = send},
                  RunPoller::Intervals{pollInterval, hintDelay, pollGiveUp, kMaxPollErrors});
}

// True only in the same generation on the poll's thread; when an origin thread is set, the shown
// thread must also equal that origin.
bool ChatSession::showsPoll(const RunPoll &poll) const {
    return threadId_ == poll.threadId && generation_ == poll.generation &&
           (!poll.originThreadId || threadId_ == poll.originThreadId);
}

// Acts only in agent mode and the poll's generation; the row is looked up by the poll's send, so
// other spinners are never touched.
void ChatSession::hintStep(const RunPoll &poll) {
    if (poll.generation != generation_ || !agentMode()) return;
    // Only the placeholder of the run being followed, never that of a send still being submitted.
    const int row = transcript_.placeholderRowOf(poll.send);
    // A placeholder that already shows content or steps keeps it and gets no hint.
    if (row < 0 || hasBody(transcript_.at(row))) return;
    transcript_.replace(row, transcript_.at(row).copyWith({.hintText = chat_texts::backgroundHint()}));
    Q_EMIT changed();
}

QCoro::Task<> ChatSession::completionEnd(RunPoll poll, QString status) {
    // The guarded pointer and the shared backend copy keep the coroutine usable if the session is
    // destroyed while a request is awaited.
    QPointer<ChatSession> self(this);
    auto backend = deps_.backend;
    Logger::w(kTag, QStringLiteral("运行完成: status=%1 runId=%2").arg(status, poll.runId));

    // Still this poll's page: same thread, and no newer run of this page is being followed.
    auto current = [&] {
        // poller_.lastId() moves when a newer run is followed, so an older run's completion stops
        // counting as current and leaves the transcript alone.
        return self && generation_ == poll.generation && threadId_ == poll.threadId && poller_.lastId() == poll.id;
    };
    bool success = false;
    try {
        const RunMessagesPageResponse page = co_await backend->getRunMessages(poll.threadId, poll.runId, std::nullopt);
        if (current() && !page.data.isEmpty()) {
            // Each empty result on the way, whether no page data, nothing left after dropping
            // middleware, or nothing converted, leaves success false and leads to the reload
            // fallback below.
            const QList<RunMessage> kept = rt::dropMiddleware(page.data);
            if (!kept.isEmpty()) {
                const QList<ChatMessage> converted = rt::convertRunMessagesToChatMessages(kept, poll.threadId);
                if (!converted.isEmpty()) {
                    // The hint of this run's placeholder, else of any spinner but a submitting send's.
                    std::optional<QString> hint;
                    // A value of 0 means no send is being submitted, and then every streaming row
                    // with a hint qualifies.
                    const SendId submitting = sender_.submittingSend();
                    const int own = transcript_.placeholderRowOf(poll.send);
                    if (own >= 0) {
                        hint = transcript_.at(own).hintText;
                    } else {
                        const int row =
                            transcript_.firstRowWhere([submitting](const ChatMessage &message, SendId rowSend) {
                                return message.streaming && hasText(message.hintText) &&
                                       (submitting == 0 || rowSend != submitting);
                            });
                        if (row >= 0) hint = transcript_.at(row).hintText;
                    }
                    // An empty hint string counts as no hint, so answers never carry an empty one.
                    if (!hasText(hint)) hint.reset();
                    QList<ChatMessage> answers;
                    for (const ChatMessage &message : converted) {
                        // Only assistant messages become answers; the run's other roles are
                        // dropped here.
                        if (isAssistant(message)) answers << (hint ? message.copyWith({.hintText = hint}) : message);
                    }
                    if (!answers.isEmpty()) {
                        showRunAnswers(poll.send, answers);
                        scrollToBottom();
                        success = true;
                    }
                    // The file is saved whenever conversion produced messages, even if none of
                    // them was an assistant answer.
                    saveTranscript(poll.threadId);
                }
            }
        }
    } catch (const std::exception &error) {
        Logger::e(kTag, QStringLiteral("直接加载 run 消息失败"), errorText(error));
    }
    // Once the page has moved on, only the credit refresh is scheduled and the transcript is left
    // alone.
    if (!current()) {
        if (self) onRunFinish();
        co_return;
    }
    if (!success) {
        // While a send streams, the reload is skipped so it does not swap its bubbles for the
        // stored history.
        if (sender_.isStreaming()) {
            Logger::w(kTag, QStringLiteral("轮询: getRunMessages 无数据但 _isStreaming=true，跳过 _loadThreadMessages "
                                           "兜底避免闪回历史 reportId=") +
                                poll.runId);
        } else {
            // The mark is taken before the reload so keptByRestore can spare sends that began
            // while it ran.
            const SendId mark = sender_.newestSend();
            co_await loadThreadMessages(false);
            if (current()) {
                // A send that began during the restore keeps its bubbles.
                transcript_.removeIf([this, mark](const ChatMessage &message, SendId rowSend) {
                    // After the reload, stale spinners and empty assistant bubbles go; a spinner
                    // stays when restore keeps its send or when it is a live resume placeholder.
                    return (message.streaming && !sender_.keptByRestore(rowSend, mark) && !isLiveResume(message)) ||
                           rt::isEmptyAssistantMessage(message);
                });
                Q_EMIT changed();
            }
        }
    }
    // The busy flag is left alone: when it is set, it is a later send's, still being submitted.
    if (self) onRunFinish();
}

void ChatSession::showRunAnswers(SendId send, const QList<ChatMessage> &answers) {
    // The answers take the place of the run's placeholder. The other spinners go (their runs are no
    // longer followed), except the placeholder of a send still being submitted and that of a
    // resumed run, which its refresh ends.
    const int own = transcript_.placeholderRowOf(send);
    // When the placeholder is gone, the answers are inserted before a submitting send's rows and
    // tagged with this send.
    if (own >= 0)
        transcript_.replaceWith(own, answers);
    else
        transcript_.insert(rowBeforeSubmitting(), answers, send);
    const SendId submitting = sender_.submittingSend();
    // With no send being submitted (0), every streaming row except a live resume placeholder is
    // removed.
    transcript_.removeIf([this, submitting](const ChatMessage &message, SendId rowSend) {
        return (message.streaming && !isLiveResume(message) && (submitting == 0 || rowSend != submitting)) ||
               rt::isEmptyAssistantMessage(message);
    });
    Q_EMIT changed();
}

// Ends the send's placeholder with the generic failure text and the kRunError code, then redraws
// and schedules the credit refresh.
void ChatSession::failureEnd(const RunPoll &poll, const QString &status) {
    Logger::w(kTag, QStringLiteral("运行异常终止: status=%1 runId=%2").arg(status, poll.runId));
    endPlaceholder(poll.send, chat_texts::runFailed(), chat_texts::kRunError);
    Q_EMIT changed();
    onRunFinish();
}

void ChatSession::giveUpEnd(const RunPoll &poll, const QString &code) {
    // A quick answer keeps its spinner: only the deep agent says that monitoring stopped.
    if (agentMode()) endPlaceholder(poll.send, chat_texts::monitoringLost(), code);
    // The redraw and the credit refresh happen in both modes.
    Q_EMIT changed();
    onRunFinish();
}

// An existing placeholder is turned into an ended bubble by endStreamingBubble, keeping what it
// showed; without one, a standalone error answer is inserted before a submitting send.
void ChatSession::endPlaceholder(SendId send, const QString &text, const QString &code) {
    const int own = transcript_.placeholderRowOf(send);
    if (own >= 0)
        transcript_.replaceWith(own, rt::endStreamingBubble(transcript_.at(own), text, code));
    else
        transcript_.insert(rowBeforeSubmitting(), {rt::errorAnswer(text, code)}, send);
}

// Timers that have stopped are pruned first so the list does not grow with every run end; active
// ones stay, so two quick ends give two refreshes.
void ChatSession::onRunFinish() {
    creditTimers_.erase(std::remove_if(creditTimers_.begin(), creditTimers_.end(),
                                       [](const std::unique_ptr<ChatTimer> &timer) { return !timer->isActive(); }),
                        creditTimers_.end());
    // After creditRefreshDelay, the timer calls whichever of the two credit fetches the deps
    // provide.
    creditTimers_.push_back(deps_.timers->start(creditRefreshDelay, false, [this] {
        if (deps_.fetchCreditAccount) deps_.fetchCreditAccount();
        if (deps_.fetchCreditStatus) deps_.fetchCreditStatus();
    }));
}

// ---- Incremental merge ----

QCoro::Task<QList<RunMessage>> ChatSession::collectIncrementalMessages(QString threadId, QString runId) {
    // Gets the run's new messages in two tries: first the run's message page, whose keys are
    // recorded, and only if that yields nothing, the thread state's messages filtered by those
    // keys. It returns an empty list whenever the session is gone or the generation moved during
    // an await.
    QPointer<ChatSession> self(this);
    auto backend = deps_.backend;
    const quint64 gen = generation_;
    auto alive = [&] { return self && generation_ == gen; };
    QList<RunMessage> result;
    try {
        const RunMessagesPageResponse page = co_await backend->getRunMessages(threadId, runId, std::nullopt);
        if (!alive()) co_return QList<RunMessage>();
        Logger::f(QStringLiteral("[INC-POLL] getRunMessages run=%1 返回 %2 条 (thread=%3)")
                      .arg(runId)
                      .arg(page.data.size())
                      .arg(threadId));
        if (!page.data.isEmpty()) {
            result = rt::dropMiddleware(page.data);
            for (const RunMessage &message : std::as_const(result)) seenRunMessageKeys_.insert(rt::seenKey(message));
        }
    } catch (const std::exception &error) {
        Logger::e(kTag, QStringLiteral("[INC-POLL] getRunMessages 异常 run=%1 error=%2").arg(runId, errorText(error)));
    }
    if (!alive()) co_return QList<RunMessage>();
    // A non-empty run page is returned without consulting the state.
    if (!result.isEmpty()) co_return result;

    Logger::w(kTag, QStringLiteral("[INC-POLL] getRunMessages 为空, 尝试 getState 回退 (run=%1)").arg(runId));
    try {
        const ThreadState state = co_await backend->getState(threadId);
        if (!alive()) co_return QList<RunMessage>();
        const QJsonArray entries = state.values.value(QStringLiteral("messages")).toArray();
        Logger::f(QStringLiteral("[INC-POLL] getState 返回 %1 条 state 消息").arg(entries.size()));
        for (qsizetype index = 0; index < entries.size(); ++index) {
            if (!entries[index].isObject()) continue;
            const RunMessage message = rt::stateEntryMessage(entries[index].toObject());
            // The key is the content's identity or, lacking one, the entry's position; for example
            // the third entry without identity gets "state:seq:2".
            const QString key =
                rt::runMessageIdentity(message.content).value_or(QStringLiteral("state:seq:%1").arg(index));
            // Seen keys are skipped and new ones recorded, so the next poll's fallback returns
            // only entries it has not returned before.
            if (seenRunMessageKeys_.contains(key)) continue;
            seenRunMessageKeys_.insert(key);
            result << message;
        }
    } catch (const std::exception &) {
        co_return QList<RunMessage>();
    }
    co_return result;
}

QCoro::Task<> ChatSession::loadIncrementalRunMessages(QString threadId, QString runId, SendId send) {
    QPointer<ChatSession> self(this);
    const quint64 gen = generation_;
    try {
        const QList<RunMessage> collected = co_await collectIncrementalMessages(threadId, runId);
        // Besides the generation, the page must still show the fetched thread.
        if (!self || generation_ != gen || threadId_ != threadId) co_return;
        QList<RunMessage> ofRun;
        for (const RunMessage &message : collected) {
            if (message.runId == runId) ofRun << message;
        }
        Logger::f(QStringLiteral("[INC-POLL] _loadIncremental run=%1 collected=%2, 其中 runId 匹配 %3")
                      .arg(runId)
                      .arg(collected.size())
                      .arg(ofRun.size()));
        if (collected.isEmpty()) co_return;
        // When no message carries this run's id, messages with an empty runId are taken instead.
        if (ofRun.isEmpty()) {
            for (const RunMessage &message : collected) {
                if (message.runId.isEmpty()) ofRun << message;
            }
        }
        ofRun = rt::dropMiddleware(ofRun);
        if (ofRun.isEmpty()) co_return;
        const QList<ChatMessage> converted = rt::convertRunMessagesToChatMessages(ofRun, threadId);
        if (converted.isEmpty()) co_return;
        // No fresh answer means the transcript already shows everything collected.
        const std::optional<ChatMessage> fresh = rt::freshAnswer(transcript_.messages(), converted);
        if (!fresh) co_return;
        // The target is found anew after the fetch: the placeholder of this run's own send, or the
        // resume placeholder. A newer send's placeholder never takes an earlier run's progress.
        const int target = send != 0
                               ? transcript_.placeholderRowOf(send)
                               : transcript_.lastRowWhere([](const ChatMessage &message, SendId) {
                                     return message.streaming && message.isResumePlaceholder && isAssistant(message);
                                 });
        // Progress of the followed send cancels the pending hint even when its placeholder is no
        // longer found.
        if (send != 0 && send == followedSend()) poller_.cancelHint();
        if (target < 0) co_return;
        // The merge is told whether a send is streaming.
        transcript_.replace(target, rt::mergeBubble(transcript_.at(target), *fresh, sender_.isStreaming()));
        Q_EMIT changed();
    } catch (const std::exception &error) {
        Logger::w(kTag, QStringLiteral("增量加载消息失败: ") + errorText(error));
    }
}
