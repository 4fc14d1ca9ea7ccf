#pragma once

// Starts and cancels runs on a thread of the agent server. Every failure is raised.

#include "data/models/json_writer.h"
#include "data/network/dio_client.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <optional>

class RunApi {
public:
    explicit RunApi(DioClient &client = DioClient::instance()) : client_(client) {}

    static constexpr int kRecursionLimit = 1000;

    // Gives the new run's id ("run_id" of the answer or of its "data"); json::FormatError
    // "创建运行失败：响应中未找到 run_id" when there is none.
    QCoro::Task<QString> run(QString threadId, std::optional<QString> assistantId, QJsonObject context,
                             QJsonObject input, QJsonObject metadata);
    // The same with bodies whose key order and fractions (a reasoning effort of 1.0) must stay as
    // they were built.
    QCoro::Task<QString> runOrdered(QString threadId, std::optional<QString> assistantId, json::ObjectWriter context,
                                    json::ObjectWriter input, json::ObjectWriter metadata);
    QCoro::Task<> cancel(QString threadId, QString runId);

private:
    QCoro::Task<QString> postRun(QString threadId, std::optional<QString> assistantId, QByteArray input,
                                 QByteArray context, QByteArray metadata);
    DioClient &client_;
};
