#pragma once

// Restoring a thread: at once from the file on this machine, then from the agent server run by
// run, with the fallbacks on the thread's messages and state, the failure answer of a failed newest
// run and the thread's report files. The page's own sends keep their bubbles and their runs
// through a restore.

#include "data/models/conversation_models.h"
#include "features/chat/chat_scope.h"
#include "features/chat/chat_transcript.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <optional>

class ChatSession;

// One restore: its thread, its scope, and the newest send when it began. Bubbles of later sends,
// and of the send being submitted or followed, are the page's own.
struct RestoreScope {
    ChatScope scope;
    QString threadId;
    ChatTranscript::SendId mark = 0;
    // The scope still stands; a dropped answer is logged unless `logDropped` is false.
    bool current(bool logDropped = true) const;
};

class ThreadRestorer {
public:
    using SendId = ChatTranscript::SendId;

    explicit ThreadRestorer(ChatSession &session) : s_(session) {}

    QCoro::Task<> load(bool showLoading);
    void retry();  // the error state's retry button
    // A thread is about to be restored (`loading`), or none is shown.
    void expect(bool loading);

    bool isLoading() const { return isLoading_; }
    const std::optional<QString> &error() const { return error_; }

private:
    // How the fallback after empty run pages ended: the restore is over (dropped, or the fallback
    // filled the page), the shown bubbles stay, or nothing was found anywhere.
    enum class FallbackEnd { finished, keepsShown, nothingFound };

    int restoredRowCount(SendId mark) const;
    // The restored bubbles, followed by the bubbles a restore keeps.
    void showRestored(const QList<ChatMessage> &restored, SendId mark);

    // The steps, in their order.
    void restoreModeFromHistory(const QString &threadId);
    bool showCachedMessages(const RestoreScope &restore);
    QCoro::Task<std::optional<QList<Run>>> listRestoreRuns(RestoreScope restore);  // none: dropped
    QCoro::Task<bool> restoreModeAndAgent(RestoreScope restore, QList<Run> runs);  // false: dropped
    QCoro::Task<> restoreWithoutRuns(RestoreScope restore);
    QCoro::Task<std::optional<QList<RunMessage>>> collectRunMessages(RestoreScope restore, QList<Run> runs);
    QCoro::Task<FallbackEnd> restoreFromFallback(RestoreScope restore);
    QList<ChatMessage> convertRestoredRuns(const RestoreScope &restore, QList<RunMessage> collected) const;
    void showRestoredRuns(const RestoreScope &restore, const QList<ChatMessage> &restored);
    QCoro::Task<std::optional<QList<ChatMessage>>> tryFallbackMessages(RestoreScope restore);
    void appendFailurePlaceholderIfNeeded(const QList<Run> &runs, SendId mark);
    QCoro::Task<> attachThreadArtifacts(RestoreScope restore, QList<ChatMessage> restored);

    ChatSession &s_;
    bool isLoading_ = false;
    std::optional<QString> error_;
};
