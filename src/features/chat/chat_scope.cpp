/*
 * Captures the host's generation, thread and signed-in user when a scope is made, and later
 * compares them with the host's current values.
 */
#include "features/chat/chat_scope.h"

ChatScope::ChatScope(QObject &owner, const ChatScopeHost &host, std::optional<QString> threadId)
    : owner_(&owner),
      host_(&host),
      generation_(host.generation()),
      threadId_(std::move(threadId)),
      userId_(host.signedInUserId()) {}

bool ChatScope::stands() const {
    // A scope with no thread passes the thread check whatever thread the host shows.
    return alive() && host_->generation() == generation_ && (!threadId_ || host_->threadId() == threadId_) &&
           host_->signedInUserId() == userId_;
}

ChatScope ChatScope::on(const QString &threadId) const {
    ChatScope scope = *this;
    scope.threadId_ = threadId;
    return scope;
}
