#pragma once

// The one check every awaited step of a chat session makes before it touches the session again.

#include <QPointer>
#include <QString>
#include <optional>

class ChatSession;

// What a step started for: the session, the page generation (it moves on each thread switch and
// new chat), the thread when the step names one, and the signed-in user. An answer whose scope no
// longer stands is dropped: it never lands in another thread's transcript or file, nor under
// another user.
class ChatScope {
public:
    ChatScope() = default;
    // The session's generation and user now, on `threadId`; none: any thread of the generation.
    ChatScope(ChatSession &session, std::optional<QString> threadId);

    // The session still exists.
    bool alive() const { return !session_.isNull(); }
    // It still exists, on the same generation and thread, for the same user.
    bool stands() const;

    // The session, while it exists.
    const ChatSession *session() const { return session_.data(); }
    quint64 generation() const { return generation_; }
    const std::optional<QString> &threadId() const { return threadId_; }
    // The same scope on the thread a send has just made.
    ChatScope on(const QString &threadId) const;

private:
    QPointer<ChatSession> session_;
    quint64 generation_ = 0;
    std::optional<QString> threadId_;
    std::optional<QString> userId_;
};
