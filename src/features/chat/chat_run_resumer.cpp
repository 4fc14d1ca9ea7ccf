/*
 * Shows, after a thread restore, the newest active run of the thread as a streaming resume
 * placeholder, and later settles it by hand or on application focus. resumeIfNeeded sets runId_
 * and places the placeholder. refresh re-lists the runs and hands off to completeWithResult, fail
 * or the host's progress merge. leaveThread clears the state when the page switches threads. Every
 * transcript change goes through ResumerHost and is followed by notifyChanged, and finished
 * outcomes are saved.
 */
#include "features/chat/chat_run_resumer.h"

#include "features/chat/chat_readings.h"
#include "features/chat/chat_run_texts.h"
#include "features/chat/run_transcript.h"
#include "utils/logger.h"

namespace rt = run_transcript;
using namespace chat_readings;

QCoro::Task<> RunResumer::resumeIfNeeded(RestoreScope restore) {
    // A send of this page since the restore began, or one being submitted or followed, is no
    // resumed run: its bubbles are its own.
    if (s_.liveSendSince(restore.mark) || runId_) co_return;
    // The backend is copied so it stays alive across the await even if the resumer goes away.
    auto backend = backend_;
    const QString threadId = restore.threadId;
    try {
        const QList<Run> runs = co_await backend->listRuns(threadId);
        // A session that no longer exists, or a thread with no runs, ends the resume silently.
        // Only a scope that moved is logged.
        if (!restore.scope.alive() || runs.isEmpty()) co_return;
        if (!restore.scope.stands()) {
            Logger::w(kTag, QStringLiteral("_resumePollingIfNeeded: threadId 已变, 丢弃"));
            co_return;
        }
        // A send or another resume began while the runs were listed.
        if (s_.liveSendSince(restore.mark) || runId_) co_return;
        QList<Run> active;
        for (const Run &listed : runs) {
            if (rt::isActiveStatus(listed.status)) active << listed;
        }
        if (active.isEmpty()) co_return;
        // Only the first run of newestFirst's order is shown; any other active runs are ignored.
        const Run run = newestFirst(active).first();
        Logger::i(
            kTag,
            QStringLiteral("发现活跃 run: %1, status=%2，一次性展示当前状态（不启动轮询）").arg(run.runId, run.status));
        // runId_ is set before the next await, so a concurrent resume or send check at the top of
        // this method returns at once.
        runId_ = run.runId;
        const std::optional<QString> hint =
            s_.agentMode() ? std::optional<QString>(chat_texts::backgroundHint()) : std::nullopt;
        ChatTranscript &transcript = s_.shownTranscript();
        // The last assistant row is reused only when it already has a body; otherwise a fresh
        // placeholder is appended and scrolled into view.
        const int answer = transcript.lastRowWhere(
            [](const ChatMessage &message, ChatTranscript::SendId) { return isAssistant(message); });
        if (answer >= 0 && hasBody(transcript.at(answer))) {
            transcript.replace(answer, transcript.at(answer).copyWith(
                                           {.hintText = hint, .isResumePlaceholder = true, .streaming = true}));
            s_.notifyChanged();
            Logger::i(kTag, QStringLiteral("复用末尾 AI 消息作为活跃 run 占位（runId=%1）").arg(run.runId));
        } else {
            ChatMessage placeholder;
            placeholder.role = QStringLiteral("assistant");
            placeholder.streaming = true;
            placeholder.isResumePlaceholder = true;
            placeholder.hintText = hint;
            transcript.append(placeholder);
            s_.notifyChanged();
            s_.scrollToBottom(false);
        }
        s_.forgetSeenProgress(run.runId);
        co_await s_.mergeResumedProgress(threadId, run.runId);
    } catch (const std::exception &error) {
        Logger::w(kTag, QStringLiteral("检查活跃 run 失败: ") + errorText(error));
    }
}

void RunResumer::leaveThread() {
    runId_.reset();
    isRefreshing_ = false;
}

// isRefreshing_ keeps refreshes from overlapping, and notifyChanged lets the page show that a
// refresh is under way.
QCoro::Task<> RunResumer::refresh() {
    if (isRefreshing_ || !s_.threadId() || !runId_) co_return;
    auto backend = backend_;
    const QString runId = *runId_;
    const QString threadId = *s_.threadId();
    const ChatScope scope = s_.scope(threadId);
    isRefreshing_ = true;
    s_.notifyChanged();
    try {
        const QList<Run> runs = co_await backend->listRuns(threadId);
        if (scope.stands()) {
            const auto it =
                std::find_if(runs.cbegin(), runs.cend(), [&](const Run &listed) { return listed.runId == runId; });
            const int row = s_.shownTranscript().lastRowWhere([](const ChatMessage &message, ChatTranscript::SendId) {
                return message.streaming && message.isResumePlaceholder;
            });
            // With no live placeholder left in the transcript, the run is simply forgotten.
            if (row < 0) {
                runId_.reset();
            } else if (it == runs.cend()) {
                fail(row, chat_texts::runFailed(), chat_texts::kRunNotFound);
                runId_.reset();
                s_.refreshCreditLater();
            } else if (rt::isFinishedStatus(it->status)) {
                // runId_ stays set when completion returns false, so a later refresh can try
                // again.
                const bool done = co_await completeWithResult(scope, threadId, runId, row);
                if (done && scope.stands()) {
                    runId_.reset();
                    s_.refreshCreditLater();
                }
            } else if (rt::isFailedStatus(it->status)) {
                fail(row, chat_texts::runFailureText(*it), chat_texts::kRunError);
                runId_.reset();
                s_.refreshCreditLater();
            } else {
                co_await s_.mergeResumedProgress(threadId, runId);
            }
        }
    } catch (const std::exception &error) {
        Logger::e(kTag, QStringLiteral("_refreshActiveRun 失败"), errorText(error));
    }
    // When the scope no longer stands, the flag is left alone; a thread switch has already cleared
    // it through leaveThread.
    if (scope.stands()) {
        isRefreshing_ = false;
        s_.notifyChanged();
    }
}

// Returns false when there was nothing to place: no messages left after dropMiddleware, no
// assistant answers, or no placeholder still at index. Returns true once the placeholder has been
// replaced, when the load failed after the scope had moved, or after a fallback reload.
QCoro::Task<bool> RunResumer::completeWithResult(ChatScope scope, QString threadId, QString runId, int index) {
    auto backend = backend_;
    // The row is re-checked after the await because the transcript may have changed while the
    // messages loaded.
    auto isPlaceholderAt = [this](int row) {
        const ChatTranscript &transcript = s_.shownTranscript();
        return row >= 0 && row < transcript.size() && transcript.at(row).streaming &&
               transcript.at(row).isResumePlaceholder;
    };
    try {
        const RunMessagesPageResponse page = co_await backend->getRunMessages(threadId, runId, std::nullopt);
        if (!scope.stands()) co_return false;
        const QList<RunMessage> kept = rt::dropMiddleware(page.data);
        if (kept.isEmpty()) co_return false;
        QList<ChatMessage> answers;
        for (const ChatMessage &message : rt::convertRunMessagesToChatMessages(kept, threadId)) {
            if (isAssistant(message)) answers << message;
        }
        if (answers.isEmpty() || !isPlaceholderAt(index)) co_return false;
        ChatTranscript &transcript = s_.shownTranscript();
        // The placeholder row becomes all the assistant answers. Empty assistant rows are then
        // dropped anywhere in the transcript.
        transcript.replaceWith(index, answers);
        transcript.removeIf(
            [](const ChatMessage &message, ChatTranscript::SendId) { return rt::isEmptyAssistantMessage(message); });
        s_.notifyChanged();
        s_.scrollToBottom(false);
        s_.saveTranscript(threadId);
        co_return true;
    } catch (const std::exception &error) {
        Logger::e(kTag, QStringLiteral("_completeResumePlaceholderWithResult 加载失败，fallback _loadThreadMessages"),
                  errorText(error));
    }
    if (!scope.stands()) co_return true;
    // On a load failure, the placeholder is removed before the reload, so the reloaded thread
    // replaces it instead of showing it twice.
    if (isPlaceholderAt(index)) {
        s_.shownTranscript().remove(index, 1);
        s_.notifyChanged();
    }
    co_await s_.reloadThread();
    co_return true;
}

// A placeholder that already shows content, reasoning or tool steps is kept as a finished bubble,
// with the error answer inserted after it. For example, a row with only tool steps becomes two
// rows. An empty placeholder is simply replaced by the error answer.
void RunResumer::fail(int index, const QString &text, const QString &code) {
    ChatTranscript &transcript = s_.shownTranscript();
    if (index < 0 || index >= transcript.size()) return;
    const ChatMessage &placeholder = transcript.at(index);
    const ChatMessage answer = rt::errorAnswer(text, code);
    if (!placeholder.content.isEmpty() || hasText(placeholder.reasoningContent) || !placeholder.toolSteps.isEmpty()) {
        ChatMessage kept = placeholder;
        kept.streaming = false;
        kept.isResumePlaceholder = false;
        transcript.replaceWith(index, {kept, answer});
    } else {
        transcript.replace(index, answer);
    }
    s_.notifyChanged();
    s_.scrollToBottom(false);
    // Saving needs a thread id; without one, the change stays in memory only.
    if (s_.threadId()) s_.saveTranscript(*s_.threadId());
}
