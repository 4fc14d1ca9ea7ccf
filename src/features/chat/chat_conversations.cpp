#include "features/chat/chat_conversations.h"

#include <QTimer>
#include <algorithm>

ChatConversations::ChatConversations(ChatSessionDeps deps, QObject *parent) : QObject(parent), deps_(std::move(deps)) {}

ChatConversations::~ChatConversations() {
    for (const auto &kept : aside_) disconnect(kept.get(), nullptr, this, nullptr);
    aside_.clear();
    shown_.reset();
}

std::vector<ChatSession *> ChatConversations::aside() const {
    std::vector<ChatSession *> out;
    for (const auto &kept : aside_) out.push_back(kept.get());
    return out;
}

std::unique_ptr<ChatSession> ChatConversations::make(const ChatPageInputs &inputs) {
    return std::make_unique<ChatSession>(inputs, deps_);
}

bool ChatConversations::switchesThread(const ChatPageInputs &inputs) const {
    // As the session itself tells a switch from the shell echoing the thread it has just made.
    return inputs.activeThreadId != shown_->inputs().activeThreadId && inputs.activeThreadId != shown_->threadId();
}

void ChatConversations::setInputs(const ChatPageInputs &inputs) {
    if (!shown_) {
        show(make(inputs), true);
        return;
    }
    if (!switchesThread(inputs)) {
        shown_->setInputs(inputs);
        return;
    }
    std::unique_ptr<ChatSession> back = takeAside(inputs.activeThreadId);
    if (!back && !shown_->hasSendUnderWay()) {
        // Nothing to hand aside: the conversation shown turns to the other thread.
        shown_->setInputs(inputs);
        return;
    }
    const std::optional<QString> typed = typedText();
    Q_EMIT leaving(shown_.get());
    putAside(std::move(shown_));
    const bool fresh = !back;
    if (back)
        back->setInputs(inputs);
    else
        back = make(inputs);
    show(std::move(back), fresh);
    const bool placesPrompt = inputs.initialPrompt && !inputs.initialPrompt->isEmpty();
    if (!placesPrompt && typed) shown_->setInputText(*typed);
}

std::optional<QString> ChatConversations::typedText() const {
    // The typed text stays in the box, unless it is the prompt the conversation left had placed.
    const QString typed = shown_->inputText();
    const std::optional<QString> prefilled = shown_->prefilledPrompt();
    if (prefilled && !prefilled->isEmpty() && typed.trimmed() == prefilled->trimmed()) return std::nullopt;
    return typed;
}

std::unique_ptr<ChatSession> ChatConversations::release() {
    if (!shown_) return nullptr;
    Q_EMIT leaving(shown_.get());
    return std::move(shown_);
}

void ChatConversations::adopt(std::unique_ptr<ChatSession> session) {
    // What was typed in this page's box stays there, unless the conversation brings typing of its own.
    if (shown_ && session->inputText().isEmpty())
        if (const std::optional<QString> typed = typedText()) session->setInputText(*typed);
    if (shown_) {
        Q_EMIT leaving(shown_.get());
        putAside(std::move(shown_));
    }
    show(std::move(session), false);
}

std::unique_ptr<ChatSession> ChatConversations::takeAside(const std::optional<QString> &threadId) {
    if (!threadId) return nullptr;
    const auto it = std::find_if(aside_.begin(), aside_.end(), [&threadId](const std::unique_ptr<ChatSession> &kept) {
        return kept->threadId() == threadId;
    });
    if (it == aside_.end()) return nullptr;
    std::unique_ptr<ChatSession> back = std::move(*it);
    aside_.erase(it);
    disconnect(back.get(), nullptr, this, nullptr);
    return back;
}

void ChatConversations::putAside(std::unique_ptr<ChatSession> session) {
    if (!session) return;
    if (!session->hasSendUnderWay()) {
        // Not at once: the switch may come from inside one of its own signals.
        session.release()->deleteLater();
        return;
    }
    ChatSession *kept = session.get();
    connect(kept, &ChatSession::threadCreated, this, [this, kept](const QString &threadId) {
        Q_EMIT threadCreatedAside(threadId);
        comeBackTo(kept, threadId);
    });
    connect(kept, &ChatSession::changed, this, [this, kept] {
        if (kept->hasSendUnderWay()) return;
        // Not inside its own signal: the conversation ends in a later turn, if it is still idle.
        QTimer::singleShot(0, this, [this, kept] {
            std::erase_if(aside_, [kept](const std::unique_ptr<ChatSession> &s) {
                return s.get() == kept && !s->hasSendUnderWay();
            });
        });
    });
    aside_.push_back(std::move(session));
}

void ChatConversations::comeBackTo(ChatSession *kept, const QString &threadId) {
    // The user opened the thread it was still making: the page shows its conversation.
    if (!shown_ || shown_->threadId() != threadId || shown_->hasSendUnderWay()) return;
    const auto it = std::find_if(aside_.begin(), aside_.end(),
                                 [kept](const std::unique_ptr<ChatSession> &s) { return s.get() == kept; });
    if (it == aside_.end()) return;
    std::unique_ptr<ChatSession> back = std::move(*it);
    aside_.erase(it);
    disconnect(back.get(), nullptr, this, nullptr);
    const std::optional<QString> typed = typedText();
    Q_EMIT leaving(shown_.get());
    putAside(std::move(shown_));
    if (typed && back->inputText().isEmpty()) back->setInputText(*typed);
    show(std::move(back), false);
}

void ChatConversations::show(std::unique_ptr<ChatSession> session, bool start) {
    shown_ = std::move(session);
    Q_EMIT shownChanged();
    if (start) shown_->start();
}
