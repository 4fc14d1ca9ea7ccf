/*
 * Shows a run that a restore found still active. resumePollingIfNeeded lists the thread's runs
 * and, when no send of the page interferes, records the newest active run in resumeRunId_, turns
 * the last assistant bubble or a new one into a resume placeholder, and merges its progress once
 * without starting a poll. refreshActiveRun checks that run again and ends the placeholder with
 * the run's answers or a failure bubble, or merges more progress;
 * completeResumePlaceholderWithResult and failResumePlaceholder do the ending. resumeRunId_ is set
 * here and cleared when the placeholder ends or is gone, and while it is set no second resume
 * starts.
 */
#include "features/chat/chat_session.h"

#include "features/chat/chat_run_texts.h"
#include "features/chat/chat_session_parts.h"
#include "features/chat/run_transcript.h"
#include "utils/logger.h"

// A run found still active by a restore: shown once as a resume placeholder, refreshed by hand or
// when the application comes back to the foreground, and ended with its answer or a failure. A
// question asked meanwhile is answered below it and leaves it be.

namespace rt = run_transcript;
using namespace chat_session_parts;

QCoro::Task<> ChatSession::resumePollingIfNeeded(QString threadId, quint64 generation, SendId mark) {
    // A send of this page since the restore began, or one being submitted or followed, is no
    // resumed run: its bubbles are its own.
    if (sender_.liveSendSince(mark) || resumeRunId_) co_return;
    QPointer<ChatSession> self(this);
    auto backend = deps_.backend;
    try {
        const QList<Run> runs = co_await backend->listRuns(threadId);
        if (!self || runs.isEmpty()) co_return;
        if (generation_ != generation || threadId_ != threadId) {
            Logger::w(kTag, QStringLiteral("_resumePollingIfNeeded: threadId 已变, 丢弃"));
            co_return;
        }
        // A send or another resume began while the runs were listed.
        if (sender_.liveSendSince(mark) || resumeRunId_) co_return;
        QList<Run> active;
        for (const Run &listed : runs) {
            if (rt::isActiveStatus(listed.status)) active << listed;
        }
        if (active.isEmpty()) co_return;
        // Only the newest active run is shown; any other active runs are ignored.
        const Run run = newestFirst(active).first();
        Logger::i(
            kTag,
            QStringLiteral("发现活跃 run: %1, status=%2，一次性展示当前状态（不启动轮询）").arg(run.runId, run.status));
        // The run id is recorded before touching the transcript, so a concurrent resume stops at
        // its own check.
        resumeRunId_ = run.runId;
        const std::optional<QString> hint =
            agentMode() ? std::optional<QString>(chat_texts::backgroundHint()) : std::nullopt;
        const int answer =
            transcript_.lastRowWhere([](const ChatMessage &message, SendId) { return isAssistant(message); });
        // The last assistant bubble is reused only when it has a body; otherwise a new empty
        // placeholder is appended and scrolled to.
        if (answer >= 0 && hasBody(transcript_.at(answer))) {
            transcript_.replace(answer, transcript_.at(answer).copyWith(
                                            {.hintText = hint, .isResumePlaceholder = true, .streaming = true}));
            Q_EMIT changed();
            Logger::i(kTag, QStringLiteral("复用末尾 AI 消息作为活跃 run 占位（runId=%1）").arg(run.runId));
        } else {
            ChatMessage placeholder;
            placeholder.role = QStringLiteral("assistant");
            placeholder.streaming = true;
            placeholder.isResumePlaceholder = true;
            placeholder.hintText = hint;
            transcript_.append(placeholder);
            Q_EMIT changed();
            scrollToBottom();
        }
        // Forgetting seen progress lets the first merge show everything the run has produced so
        // far.
        runs_.forgetSeen();
        co_await runs_.mergeProgress(threadId, run.runId, 0);
    } catch (const std::exception &error) {
        Logger::w(kTag, QStringLiteral("检查活跃 run 失败: ") + errorText(error));
    }
}

QCoro::Task<> ChatSession::refreshActiveRun() {
    // One refresh at a time, and only when a thread is shown and a resumed run is recorded.
    if (isRefreshingActiveRun_ || !threadId_ || !resumeRunId_) co_return;
    QPointer<ChatSession> self(this);
    auto backend = deps_.backend;
    // The ids and generation are copied before the await, so the checks after it compare against
    // the values the refresh started with.
    const QString runId = *resumeRunId_;
    const QString threadId = *threadId_;
    const quint64 gen = generation_;
    isRefreshingActiveRun_ = true;
    Q_EMIT changed();
    try {
        const QList<Run> runs = co_await backend->listRuns(threadId);
        if (restoreCurrent(self, gen, threadId, false)) {
            const auto it =
                std::find_if(runs.cbegin(), runs.cend(), [&](const Run &listed) { return listed.runId == runId; });
            const int row = transcript_.lastRowWhere(
                [](const ChatMessage &message, SendId) { return message.streaming && message.isResumePlaceholder; });
            // The placeholder is gone, so the run is forgotten without any bubble.
            if (row < 0) {
                resumeRunId_.reset();
            } else if (it == runs.cend()) {
                failResumePlaceholder(row, chat_texts::runFailed(), chat_texts::kRunNotFound);
                resumeRunId_.reset();
                credit_.after(creditRefreshDelay);
            } else if (rt::isFinishedStatus(it->status)) {
                // When the completion reports false, resumeRunId_ stays set so a later refresh can
                // try again.
                const bool done = co_await completeResumePlaceholderWithResult(threadId, runId, row, gen);
                if (done && restoreCurrent(self, gen, threadId, false)) {
                    resumeRunId_.reset();
                    credit_.after(creditRefreshDelay);
                }
            } else if (rt::isFailedStatus(it->status)) {
                failResumePlaceholder(row, chat_texts::runFailureText(*it), chat_texts::kRunError);
                resumeRunId_.reset();
                credit_.after(creditRefreshDelay);
            } else {
                // A run still going just gets another progress merge and keeps its placeholder.
                co_await runs_.mergeProgress(threadId, runId, 0);
            }
        }
    } catch (const std::exception &error) {
        Logger::e(kTag, QStringLiteral("_refreshActiveRun 失败"), errorText(error));
    }
    // The busy flag is cleared only when the session survives in the same generation.
    if (self && generation_ == gen) {
        isRefreshingActiveRun_ = false;
        Q_EMIT changed();
    }
}

// Returns false when there was nothing to show, so the caller keeps the run; returns true once the
// placeholder has been replaced or handed over to a thread reload.
QCoro::Task<bool> ChatSession::completeResumePlaceholderWithResult(QString threadId, QString runId, int index,
                                                                   quint64 generation) {
    QPointer<ChatSession> self(this);
    auto backend = deps_.backend;
    // The row is checked again after the await, since the transcript may have changed under the
    // index.
    auto isPlaceholderAt = [&](int row) {
        return row >= 0 && row < transcript_.size() && transcript_.at(row).streaming &&
               transcript_.at(row).isResumePlaceholder;
    };
    try {
        const RunMessagesPageResponse page = co_await backend->getRunMessages(threadId, runId, std::nullopt);
        if (!restoreCurrent(self, generation, threadId, false)) co_return false;
        const QList<RunMessage> kept = rt::dropMiddleware(page.data);
        if (kept.isEmpty()) co_return false;
        QList<ChatMessage> answers;
        for (const ChatMessage &message : rt::convertRunMessagesToChatMessages(kept, threadId)) {
            if (isAssistant(message)) answers << message;
        }
        if (answers.isEmpty() || !isPlaceholderAt(index)) co_return false;
        transcript_.replaceWith(index, answers);
        // Empty assistant bubbles left by the run go as well.
        transcript_.removeIf([](const ChatMessage &message, SendId) { return rt::isEmptyAssistantMessage(message); });
        Q_EMIT changed();
        scrollToBottom();
        saveTranscript(threadId);
        co_return true;
    } catch (const std::exception &error) {
        Logger::e(kTag, QStringLiteral("_completeResumePlaceholderWithResult 加载失败，fallback _loadThreadMessages"),
                  errorText(error));
    }
    // On a failed fetch, a page that has moved on counts as done; otherwise the placeholder is
    // dropped and the thread reloaded without the loading state.
    if (!restoreCurrent(self, generation, threadId, false)) co_return true;
    if (isPlaceholderAt(index)) {
        transcript_.remove(index, 1);
        Q_EMIT changed();
    }
    co_await loadThreadMessages(false);
    co_return true;
}

// Out-of-range rows are ignored.
void ChatSession::failResumePlaceholder(int index, const QString &text, const QString &code) {
    if (index < 0 || index >= transcript_.size()) return;
    const ChatMessage &placeholder = transcript_.at(index);
    const ChatMessage answer = rt::errorAnswer(text, code);
    // A placeholder that already shows text, reasoning or tool steps is kept as a finished bubble
    // with the error answer after it; an empty one is replaced by the error.
    if (!placeholder.content.isEmpty() || hasText(placeholder.reasoningContent) || !placeholder.toolSteps.isEmpty()) {
        ChatMessage kept = placeholder;
        kept.streaming = false;
        kept.isResumePlaceholder = false;
        transcript_.replaceWith(index, {kept, answer});
    } else {
        transcript_.replace(index, answer);
    }
    Q_EMIT changed();
    scrollToBottom();
    // The file is written only while a thread is shown.
    if (threadId_) saveTranscript(*threadId_);
}
