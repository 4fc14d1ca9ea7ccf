#pragma once

// A run that a restore found still under way: shown once as a resume placeholder, refreshed by hand
// or when the application comes back to the foreground, and ended with its answer or a failure. A
// question asked meanwhile is answered below it and leaves it be.

#include "data/models/chat_message.h"
#include "features/chat/chat_scope.h"
#include "features/chat/chat_thread_restorer.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class ChatSession;

class RunResumer {
public:
    explicit RunResumer(ChatSession &session) : s_(session) {}

    // After `restore`: shows the newest active run of the thread, unless a send of the page is
    // under way.
    QCoro::Task<> resumeIfNeeded(RestoreScope restore);
    QCoro::Task<> refresh();
    // The page switched threads: the resumed run is no longer shown.
    void leaveThread();

    const std::optional<QString> &runId() const { return runId_; }
    bool isRefreshing() const { return isRefreshing_; }
    // The bubble of a resumed run that is still under way: a new send, its end or its stop leave it
    // be; only the run's own refresh ends it.
    bool isLive(const ChatMessage &message) const { return runId_ && message.streaming && message.isResumePlaceholder; }

private:
    QCoro::Task<bool> completeWithResult(ChatScope scope, QString threadId, QString runId, int index);
    void fail(int index, const QString &text, const QString &code);

    ChatSession &s_;
    std::optional<QString> runId_;
    bool isRefreshing_ = false;
};
