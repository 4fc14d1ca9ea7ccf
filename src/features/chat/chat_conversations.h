#pragma once

// The conversations of one chat page: the one it shows, and those it still follows out of sight.
// A conversation (a ChatSession) owns its questions from Enter to their end. Leaving one whose
// question is still under way (its thread being made, its run submitted or followed, a cancel of
// it) hands it aside, where it goes on until the question ends; coming back to its thread shows
// it again, as it stands. Leaving one with nothing under way ends it. The text in the input box
// belongs to the page and stays there across every switch.

#include "features/chat/chat_session.h"

#include <QObject>
#include <memory>
#include <optional>
#include <vector>

class ChatConversations : public QObject {
    Q_OBJECT
public:
    explicit ChatConversations(ChatSessionDeps deps, QObject *parent = nullptr);
    ~ChatConversations() override;

    ChatSession *shown() const { return shown_.get(); }
    // The conversations followed out of sight.
    std::vector<ChatSession *> aside() const;

    // The shell's inputs: the first start the shown conversation; a switch to another thread
    // shows that thread's conversation (the one still going out of sight, else a new one).
    void setInputs(const ChatPageInputs &inputs);
    // Hand-over between pages: the shown conversation leaves this page, as it stands.
    std::unique_ptr<ChatSession> release();
    // It comes to this page and is shown; the one shown before goes aside when still under way.
    void adopt(std::unique_ptr<ChatSession> session);

Q_SIGNALS:
    // The shown conversation is about to change: the view lets go of it.
    void leaving(ChatSession *session);
    // Another conversation is shown.
    void shownChanged();
    // A conversation followed out of sight made its thread.
    void threadCreatedAside(const QString &threadId);

private:
    std::unique_ptr<ChatSession> make(const ChatPageInputs &inputs);
    // The inputs name another thread than the shown conversation's.
    bool switchesThread(const ChatPageInputs &inputs) const;
    // The text typed in the box of the shown conversation that goes with the box to the next one.
    std::optional<QString> typedText() const;
    std::unique_ptr<ChatSession> takeAside(const std::optional<QString> &threadId);
    // Out of sight while a question of it is under way; ended otherwise.
    void putAside(std::unique_ptr<ChatSession> session);
    // `kept`, out of sight, made the thread the page shows now: it is shown in place of the one there.
    void comeBackTo(ChatSession *kept, const QString &threadId);
    void show(std::unique_ptr<ChatSession> session, bool start);

    ChatSessionDeps deps_;
    std::unique_ptr<ChatSession> shown_;
    std::vector<std::unique_ptr<ChatSession>> aside_;
};
