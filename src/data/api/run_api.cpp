#include "data/api/run_api.h"

#include "data/api/conversation_api.h"
#include "data/models/json_reader.h"
#include "data/models/json_writer.h"
#include "data/network/api_envelope.h"

#include <QUrl>

QCoro::Task<QString> RunApi::run(QString threadId, std::optional<QString> assistantId, QJsonObject context,
                                 QJsonObject input, QJsonObject metadata) {
    co_return co_await postRun(std::move(threadId), std::move(assistantId), json::encodeValue(QJsonValue(input)),
                               json::encodeValue(QJsonValue(context)), json::encodeValue(QJsonValue(metadata)));
}

QCoro::Task<> RunApi::cancel(QString threadId, QString runId) {
    const HttpResponse response = co_await client_.post(
        ConversationApi::threadPath(
            threadId,
            QStringLiteral("/runs/") + QString::fromUtf8(QUrl::toPercentEncoding(runId)) + QStringLiteral("/cancel")),
        QByteArray());
    // The run's record is the agent server's yes, even one that tells of the run's own earlier
    // error; so are an empty body and a bare object. A refusal in an envelope, a gateway's
    // {"error": ...} or a page that is no JSON says the run goes on.
    if (apienvelope::read(response.data).verdict == apienvelope::Verdict::silent &&
        response.data.toObject().value(QStringLiteral("run_id")).isString())
        co_return;
    apienvelope::requireDone(response, {.empty = true, .silent = true});
}

QCoro::Task<QString> RunApi::runOrdered(QString threadId, std::optional<QString> assistantId,
                                        json::ObjectWriter context, json::ObjectWriter input,
                                        json::ObjectWriter metadata) {
    co_return co_await postRun(std::move(threadId), std::move(assistantId), input.bytes(), context.bytes(),
                               metadata.bytes());
}

// The body {"input", "context", "metadata", "assistant_id"?, "config"}; the answer's run id, at the top or under
// "data".
QCoro::Task<QString> RunApi::postRun(QString threadId, std::optional<QString> assistantId, QByteArray input,
                                     QByteArray context, QByteArray metadata) {
    json::ObjectWriter config;
    config.add(u"recursion_limit", kRecursionLimit);
    json::ObjectWriter body;
    body.addRaw(u"input", input).addRaw(u"context", context).addRaw(u"metadata", metadata);
    if (assistantId) body.add(u"assistant_id", *assistantId);
    body.add(u"config", config);
    const HttpResponse response =
        co_await client_.post(ConversationApi::threadPath(threadId, QStringLiteral("/runs")), body.bytes());
    if (response.data.isObject()) {
        const QJsonObject object = response.data.toObject();
        QJsonValue id = object.value(QStringLiteral("run_id"));
        if (id.isNull() || id.isUndefined()) {
            const QJsonValue data = object.value(QStringLiteral("data"));
            if (data.isObject()) id = data.toObject().value(QStringLiteral("run_id"));
        }
        // A run id is a text or a number; a list or an object there names no run.
        if ((id.isString() && !id.toString().isEmpty()) || id.isDouble()) co_return json::toText(id);
    }
    throw json::FormatError(QStringLiteral("创建运行失败：响应中未找到 run_id"));
}
