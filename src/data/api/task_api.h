#pragma once

#include "data/models/task_models.h"
#include "data/network/dio_client.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <optional>

// The task centre. Nothing is caught here: transport failures, answers of the wrong shape and
// values of the wrong kind all reach the caller. Ids that go into a path are sent as one encoded
// segment, and an empty one sends nothing (ApiException).
class TaskApi {
public:
    explicit TaskApi(DioClient &client = DioClient::instance()) : client_(client) {}

    QCoro::Task<QList<TaskTemplate>> getTemplates();
    QCoro::Task<TaskListResponse> list(int page, std::optional<QString> status = std::nullopt,
                                       std::optional<QString> keyword = std::nullopt);
    QCoro::Task<QJsonObject> getDetail(QString taskId);
    QCoro::Task<ReportData> getReport(QString taskId);
    QCoro::Task<HttpResponse> download(QString taskId);  // the body holds the report file's bytes
    QCoro::Task<> rerun(QString taskId);
    QCoro::Task<> remove(QString taskId);  // DELETE "/api/task-center/delete?taskId=<id>"
    QCoro::Task<> triggerCronTask(qint64 cronTaskId);
    // The answer object when its "ok" is true; otherwise ApiException with its "message".
    QCoro::Task<QJsonObject> createCronTask(CreateCronTaskRequest request);
    QCoro::Task<QList<QJsonObject>> getStocks();
    QCoro::Task<QList<QJsonObject>> getModels();

    static constexpr int kPageSize = 10;

    // The id the detail route takes: one leading "cron-p-", "cron-next-", "cron-" or "p-" removed.
    static QString detailId(const QString &taskId);
    static QList<TaskTemplate> parseTemplates(const QJsonValue &body);

private:
    QCoro::Task<QList<QJsonObject>> objectList(QString path);

    DioClient &client_;
};
