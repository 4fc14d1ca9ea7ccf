/*
 * RestChatBackend forwards each ChatBackend call to one of three API clients: conversations, runs
 * or models. It moves the arguments through and hands back the awaited result as it comes.
 * ChatStore does the machine's side. It reads and writes transcripts and history through
 * ConversationCache, and the model and agent lists under LocalCache keys. It reads who is signed
 * in from UserNotifier's state. ChatTimers hands out QtTimerHandle objects behind the ChatTimer
 * interface.
 */
#include "features/chat/chat_backend.h"

#include "data/local/conversation_cache.h"
#include "data/local/local_cache.h"
#include "data/providers/user_notifier.h"
#include "utils/qt_timer_handles.h"

QCoro::Task<Thread> RestChatBackend::createThread(std::optional<QString> assistantId, json::ObjectWriter metadata) {
    co_return co_await conversations_.createOrdered(std::move(assistantId), std::move(metadata));
}

QCoro::Task<QString> RestChatBackend::startRun(QString threadId, std::optional<QString> assistantId,
                                               json::ObjectWriter context, json::ObjectWriter input,
                                               json::ObjectWriter metadata) {
    co_return co_await runs_.runOrdered(std::move(threadId), std::move(assistantId), std::move(context),
                                        std::move(input), std::move(metadata));
}

QCoro::Task<> RestChatBackend::cancelRun(QString threadId, QString runId) {
    co_await runs_.cancel(std::move(threadId), std::move(runId));
}

QCoro::Task<QList<Run>> RestChatBackend::listRuns(QString threadId) {
    co_return co_await conversations_.listRuns(std::move(threadId));
}

QCoro::Task<RunMessagesPageResponse> RestChatBackend::getRunMessages(QString threadId, QString runId,
                                                                     std::optional<qint64> beforeSeq) {
    co_return co_await conversations_.getRunMessages(std::move(threadId), std::move(runId), beforeSeq);
}

QCoro::Task<ThreadState> RestChatBackend::getState(QString threadId) {
    co_return co_await conversations_.getState(std::move(threadId));
}

QCoro::Task<Thread> RestChatBackend::getThread(QString threadId) {
    co_return co_await conversations_.get(std::move(threadId));
}

// The forwarding adds no catch of its own, so the header's promise of never raising rests on the
// conversations client.
QCoro::Task<RunMessagesPageResponse> RestChatBackend::getThreadMessages(QString threadId) {
    co_return co_await conversations_.getThreadMessages(std::move(threadId));
}

QCoro::Task<QJsonArray> RestChatBackend::listThreadArtifacts(QString threadId) {
    co_return co_await conversations_.listThreadArtifacts(std::move(threadId));
}

QCoro::Task<ModelsResponse> RestChatBackend::listModels() {
    co_return co_await models_.list();
}

std::optional<QString> ChatStore::signedInUserId() const {
    const auto &user = UserNotifier::instance().state();
    // Nobody signed in (no user state) gives nullopt; otherwise the id as the state holds it.
    if (!user) return std::nullopt;
    return user->userId;
}

QList<HistItem> ChatStore::loadHistory(const QString &userId) {
    return ConversationCache::load(userId);
}

std::optional<QList<ChatMessage>> ChatStore::loadMessages(const QString &threadId) {
    return ConversationCache::loadMessages(threadId);
}

void ChatStore::saveMessages(const QString &threadId, const QList<ChatMessage> &messages) {
    ConversationCache::saveMessages(threadId, messages);
}

namespace {
// One key for every user: unlike the agent list, the model catalogue is not kept apart per user.
const QString kModelsKey = QStringLiteral("cache_models");
}

QList<ModelInfo> ChatStore::loadModels() {
    return LocalCache::loadList<ModelInfo>(kModelsKey, &ModelInfo::fromJson);
}

void ChatStore::saveModels(const QList<ModelInfo> &models) {
    LocalCache::saveList<ModelInfo>(kModelsKey, models);
    // Stamped after the list is written, so the fetch time never dates a list that is not yet
    // saved.
    LocalCache::setLastFetchTs(kModelsKey);
}

QList<Agent> ChatStore::loadAgents() {
    // Built on each load rather than once, so a load after a sign-in or sign-out reads the list of
    // whoever is signed in then.
    const QString key = QStringLiteral("cache_agents_") + UserNotifier::instance().userKey(QStringLiteral("default"));
    return LocalCache::loadList<Agent>(key, &Agent::fromJson);
}

std::unique_ptr<ChatTimer> ChatTimers::start(std::chrono::milliseconds interval, bool repeating,
                                             std::function<void()> fire) {
    // `fire` is moved into the handle, so what it captures lives as long as the timer; the caller
    // owns the handle.
    return std::make_unique<QtTimerHandle<ChatTimer>>(interval, repeating, std::move(fire));
}
