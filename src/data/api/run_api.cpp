#include "data/api/run_api.h"

#include "data/api/conversation_api.h"
#include "data/models/json_reader.h"
#include "data/models/json_writer.h"

#include <QUrl>

QCoro::Task<QString> RunApi::run(QString threadId, std::optional<QString> assistantId, QJsonObject context,
                                 QJsonObject input, QJsonObject metadata) {
    json::ObjectWriter config;
    config.add(u"recursion_limit", kRecursionLimit);
    json::ObjectWriter body;
    body.add(u"input", QJsonValue(input)).add(u"context", QJsonValue(context)).add(u"metadata", QJsonValue(metadata));
    if (assistantId) body.add(u"assistant_id", *assistantId);
    body.add(u"config", config);
    const HttpResponse r = co_await client_.post(ConversationApi::threadPath(threadId, QStringLiteral("/runs")), body.bytes());
    if (r.data.isObject()) {
        const QJsonObject o = r.data.toObject();
        QJsonValue id = o.value(QStringLiteral("run_id"));
        if (id.isNull() || id.isUndefined()) {
            const QJsonValue data = o.value(QStringLiteral("data"));
            if (data.isObject()) id = data.toObject().value(QStringLiteral("run_id"));
        }
        if (!id.isNull() && !id.isUndefined()) co_return json::toText(id);
    }
    throw json::FormatError(QStringLiteral("创建运行失败：响应中未找到 run_id"));
}

QCoro::Task<> RunApi::cancel(QString threadId, QString runId) {
    co_await client_.post(ConversationApi::threadPath(threadId, QStringLiteral("/runs/") +
                                                                    QString::fromUtf8(QUrl::toPercentEncoding(runId)) +
                                                                    QStringLiteral("/cancel")),
                          QByteArray());
}

QCoro::Task<QString> RunApi::runOrdered(QString threadId, std::optional<QString> assistantId, json::ObjectWriter context,
                                        json::ObjectWriter input, json::ObjectWriter metadata) {
    json::ObjectWriter config;
    config.add(u"recursion_limit", kRecursionLimit);
    json::ObjectWriter body;
    body.add(u"input", input).add(u"context", context).add(u"metadata", metadata);
    if (assistantId) body.add(u"assistant_id", *assistantId);
    body.add(u"config", config);
    const HttpResponse r = co_await client_.post(ConversationApi::threadPath(threadId, QStringLiteral("/runs")), body.bytes());
    if (r.data.isObject()) {
        const QJsonObject o = r.data.toObject();
        QJsonValue id = o.value(QStringLiteral("run_id"));
        if (id.isNull() || id.isUndefined()) {
            const QJsonValue data = o.value(QStringLiteral("data"));
            if (data.isObject()) id = data.toObject().value(QStringLiteral("run_id"));
        }
        if (!id.isNull() && !id.isUndefined()) co_return json::toText(id);
    }
    throw json::FormatError(QStringLiteral("创建运行失败：响应中未找到 run_id"));
}
