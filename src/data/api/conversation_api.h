#pragma once

// Threads of the agent server: create, read, rename/pin (patch), delete, search, their state, runs,
// run messages, thread messages and artifacts. Thread and run ids go into the path as one
// percent-encoded segment each.

#include "data/models/conversation_models.h"
#include "data/models/json_writer.h"
#include "data/network/dio_client.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>

class ConversationApi {
public:
    explicit ConversationApi(DioClient &client = DioClient::instance()) : client_(client) {}

    // The limit of create, get, search and listThreadArtifacts. Tests shrink it.
    static inline std::chrono::milliseconds callLimit{10000};
    static constexpr int kSearchPageSize = 20;
    static constexpr int kRunMessagesLimit = 50;
    static constexpr int kThreadMessagesLimit = 100;

    // These raise every failure.
    QCoro::Task<Thread> create(std::optional<QString> assistantId, QJsonObject metadata);
    // The same with metadata whose key order must stay as it was built.
    QCoro::Task<Thread> createOrdered(std::optional<QString> assistantId, json::ObjectWriter metadata);
    QCoro::Task<Thread> get(QString threadId);
    QCoro::Task<ThreadState> getState(QString threadId);
    QCoro::Task<Thread> patch(QString threadId, QJsonObject metadata);  // logs, then raises
    QCoro::Task<> remove(QString threadId);
    QCoro::Task<QList<Run>> listRuns(QString threadId);
    QCoro::Task<RunMessagesPageResponse> getRunMessages(QString threadId, QString runId,
                                                        std::optional<qint64> beforeSeq = std::nullopt);

    // These never raise: a failure is logged and gives an empty result.
    QCoro::Task<QList<Thread>> search(int offset);
    // The same search, logged the same way, that tells a failure (none) from an empty page.
    QCoro::Task<std::optional<QList<Thread>>> trySearch(int offset);
    QCoro::Task<RunMessagesPageResponse> getThreadMessages(QString threadId);
    // The server's artifact records as they came; the caller checks that each is an object.
    QCoro::Task<QJsonArray> listThreadArtifacts(QString threadId);

    // A single record from a bare record, an envelope {code, msg, data} or a one-element list;
    // a business code other than 200, an empty, non-JSON or non-object answer fail with
    // json::FormatError "<op> ...".
    static QJsonObject unwrapMap(const HttpResponse &response, const QString &op);
    // At most 200 characters, then "...".
    static QString preview(const QString &text);

    static QString threadPath(const QString &threadId, const QString &suffix = {});

private:
    DioClient &client_;
};
