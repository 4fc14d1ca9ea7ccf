#pragma once

// The one check every awaited step of a chat session makes before it touches the session again.

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

// What a scope reads of the session it was taken on.
class ChatScopeHost {
public:
    // Moves on each thread switch and new chat.
    virtual quint64 generation() const = 0;
    virtual const std::optional<QString> &threadId() const = 0;
    virtual std::optional<QString> signedInUserId() const = 0;

protected:
    ~ChatScopeHost() = default;
};

// What a step started for: the session, the page generation, the thread when the step names one,
// and the signed-in user. An answer whose scope no longer stands is dropped: it never lands in
// another thread's transcript or file, nor under another user.
class ChatScope {
public:
    ChatScope() = default;
    // `host`'s generation and user now, on `threadId`; none: any thread of the generation. `owner`
    // is the object whose end ends the scope, the host itself for a session.
    ChatScope(QObject &owner, const ChatScopeHost &host, std::optional<QString> threadId);

    // The session still exists.
    bool alive() const { return !owner_.isNull(); }
    // It still exists, on the same generation and thread, for the same user.
    bool stands() const;

    // The session, while it exists: for a guard on its life, and for what it reads now.
    QObject *owner() const { return owner_.data(); }
    const ChatScopeHost *host() const { return alive() ? host_ : nullptr; }
    quint64 generation() const { return generation_; }
    const std::optional<QString> &threadId() const { return threadId_; }
    // The same scope on the thread a send has just made.
    ChatScope on(const QString &threadId) const;

private:
    QPointer<QObject> owner_;
    const ChatScopeHost *host_ = nullptr;
    quint64 generation_ = 0;
    std::optional<QString> threadId_;
    std::optional<QString> userId_;
};
