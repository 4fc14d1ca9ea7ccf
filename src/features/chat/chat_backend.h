#pragma once

// What the chat session needs of the agent server, of the files on this machine and of timers, as
// small interfaces, so the session can be driven by fakes in tests. The defaults are the REST
// clients on the shared HTTP client, the conversation and local caches, and QTimer.

#include "data/api/conversation_api.h"
#include "data/api/models_api.h"
#include "data/api/run_api.h"
#include "data/models/agent_models.h"
#include "data/models/chat_message.h"
#include "data/models/conversation_models.h"
#include "data/models/json_writer.h"
#include "data/models/model_info.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ChatBackend {
public:
    virtual ~ChatBackend() = default;

    virtual QCoro::Task<Thread> createThread(std::optional<QString> assistantId, json::ObjectWriter metadata) = 0;
    virtual QCoro::Task<QString> startRun(QString threadId, std::optional<QString> assistantId,
                                          json::ObjectWriter context, json::ObjectWriter input,
                                          json::ObjectWriter metadata) = 0;
    virtual QCoro::Task<> cancelRun(QString threadId, QString runId) = 0;
    virtual QCoro::Task<QList<Run>> listRuns(QString threadId) = 0;
    virtual QCoro::Task<RunMessagesPageResponse> getRunMessages(QString threadId, QString runId,
                                                                std::optional<qint64> beforeSeq) = 0;
    virtual QCoro::Task<ThreadState> getState(QString threadId) = 0;
    virtual QCoro::Task<Thread> getThread(QString threadId) = 0;
    // Never raise: an empty page or list on failure.
    virtual QCoro::Task<RunMessagesPageResponse> getThreadMessages(QString threadId) = 0;
    virtual QCoro::Task<QJsonArray> listThreadArtifacts(QString threadId) = 0;
    virtual QCoro::Task<ModelsResponse> listModels() = 0;
};

// The agent-server clients on one HTTP client.
class RestChatBackend : public ChatBackend {
public:
    explicit RestChatBackend(DioClient &client = DioClient::instance())
        : conversations_(client), runs_(client), models_(client) {}

    QCoro::Task<Thread> createThread(std::optional<QString> assistantId, json::ObjectWriter metadata) override;
    QCoro::Task<QString> startRun(QString threadId, std::optional<QString> assistantId, json::ObjectWriter context,
                                  json::ObjectWriter input, json::ObjectWriter metadata) override;
    QCoro::Task<> cancelRun(QString threadId, QString runId) override;
    QCoro::Task<QList<Run>> listRuns(QString threadId) override;
    QCoro::Task<RunMessagesPageResponse> getRunMessages(QString threadId, QString runId,
                                                        std::optional<qint64> beforeSeq) override;
    QCoro::Task<ThreadState> getState(QString threadId) override;
    QCoro::Task<Thread> getThread(QString threadId) override;
    QCoro::Task<RunMessagesPageResponse> getThreadMessages(QString threadId) override;
    QCoro::Task<QJsonArray> listThreadArtifacts(QString threadId) override;
    QCoro::Task<ModelsResponse> listModels() override;

private:
    ConversationApi conversations_;
    RunApi runs_;
    ModelsApi models_;
};

// The files the chat reads and writes: the history rows and transcripts of ConversationCache, the
// model catalogue cache and the cached agent list, and who is signed in.
class ChatStore {
public:
    virtual ~ChatStore() = default;

    virtual std::optional<QString> signedInUserId() const;
    virtual QList<HistItem> loadHistory(const QString &userId);
    virtual std::optional<QList<ChatMessage>> loadMessages(const QString &threadId);
    virtual void saveMessages(const QString &threadId, const QList<ChatMessage> &messages);
    // "cache_models"; saving also stamps the key's fetch time.
    virtual QList<ModelInfo> loadModels();
    virtual void saveModels(const QList<ModelInfo> &models);
    // "cache_agents_" + the user's id, or "default" when nobody is signed in.
    virtual QList<Agent> loadAgents();
};

// A running timer; destroying the handle stops it.
class ChatTimer {
public:
    virtual ~ChatTimer() = default;
    virtual bool isActive() const = 0;
};

class ChatTimers {
public:
    virtual ~ChatTimers() = default;
    // `fire` runs after `interval`, once or every interval until the handle is destroyed. A callback
    // may destroy its own handle.
    virtual std::unique_ptr<ChatTimer> start(std::chrono::milliseconds interval, bool repeating,
                                             std::function<void()> fire);
};
