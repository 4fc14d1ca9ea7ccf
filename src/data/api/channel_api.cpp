/*
 * Client for the user's notification channels: listing providers and connections, binding a Feishu
 * webhook, removing a connection and sending a test notification. List answers go through listOf,
 * which asks findList for the array after unwrapPayload has peeled a {code, message, data}
 * envelope; findList reads the raw answer text to keep the server's key order and element texts.
 * The three writing calls check the answer with apienvelope::requireDone. The bind call turns
 * every failure into one ApiException whose text comes from bindFailureMessage, with the webhook
 * URL masked.
 */
#include "data/api/channel_api.h"

#include "data/api/api_support.h"
#include "data/models/json_reader.h"
#include "data/models/json_writer.h"
#include "data/network/api_envelope.h"
#include "utils/logger.h"

namespace {

const QString kChannelApiTag = QStringLiteral("ChannelApi");
const QString kChannelApiConnections = QStringLiteral("/api/channels/connections");

// Entries that are not objects are dropped silently, so the count the callers log (the raw list
// size) can exceed the parsed count.
template <class T>
QList<T> parseEntries(const QJsonArray &list) {
    QList<T> out;
    for (const QJsonValue &v : list) {
        if (v.isObject()) out.append(T::fromJson(v.toObject()));
    }
    return out;
}

// The message of a failed bind: the answer's "detail" text, else its "message" text; of a
// refusal in a 2xx answer, the envelope's text.
QString bindFailureMessage(const std::exception &e) {
    // A refusal whose server message is empty falls through to the checks below.
    if (const auto *refusal = dynamic_cast<const apienvelope::ApiRefusal *>(&e)) {
        if (!refusal->serverMessage().isEmpty()) return refusal->serverMessage();
    }
    const auto *api = dynamic_cast<const ApiError *>(&e);
    // Only an error with an HTTP status and an object body can supply a text; "detail" is tried
    // before "message", and a value that is no string is skipped.
    if (api && api->status() > 0 && api->data().isObject()) {
        const QJsonObject body = api->data().toObject();
        for (const char *key : {"detail", "message"}) {
            const QJsonValue v = body.value(QLatin1String(key));
            if (v.isString()) return v.toString();
        }
    }
    // Fixed fallback for every other failure.
    return QStringLiteral("飞书绑定失败，请稍后重试");
}

// The list of a list answer; an envelope that says yes without any data holds an empty one, and
// an answer that holds none fails.
QJsonArray listOf(const HttpResponse &r, const QString &firstKey) {
    // An accepted envelope with no "data", e.g. {"code":0}, yields an empty list; a refused or
    // silent one goes on to findList.
    if (apienvelope::read(r.data).verdict == apienvelope::Verdict::accepted &&
        json::isAbsent(r.data.toObject().value(QStringLiteral("data"))))
        return {};
    const std::optional<QJsonArray> list = ChannelApi::findList(r.data, firstKey, r.body);
    // An answer with no list, such as {}, fails here and names the kind of value it got.
    if (!list) throw json::FormatError(QStringLiteral("列表响应缺少列表: ") + json::kindName(r.data));
    return *list;
}

}  // namespace

// Only an envelope is unwrapped, and only when its "data" is an object; outer values never replace
// the payload's own. E.g. {"code":0,"message":"sent","data":{"id":1}} gives
// {"id":1,"message":"sent"}.
QJsonObject ChannelApi::unwrapPayload(const QJsonObject &outer) {
    if (!apienvelope::isEnvelope(outer)) return outer;
    const QJsonValue data = outer.value(QStringLiteral("data"));
    if (!data.isObject()) return outer;
    QJsonObject payload = data.toObject();
    for (const QString &key : {QStringLiteral("message"), QStringLiteral("resend_after_seconds")}) {
        const QJsonValue v = outer.value(key);
        if (!json::isAbsent(v) && json::isAbsent(payload.value(key))) payload.insert(key, v);
    }
    return payload;
}

QJsonArray ChannelApi::extractList(const QJsonValue &body, const QString &firstKey, const QByteArray &raw,
                                   QList<QByteArray> *rawList) {
    return findList(body, firstKey, raw, rawList).value_or(QJsonArray());
}

std::optional<QJsonArray> ChannelApi::findList(const QJsonValue &body, const QString &firstKey, const QByteArray &raw,
                                               QList<QByteArray> *rawList) {
    // Fills rawList only when one is passed; it is cleared first, so a text that rawElements
    // cannot split leaves it empty rather than stale.
    const auto rawElementsOf = [rawList](const QByteArray &text) {
        if (!rawList) return;
        rawList->clear();
        if (const auto elements = json::rawElements(text)) *rawList = *elements;
    };
    if (body.isArray()) {
        rawElementsOf(raw);
        return body.toArray();
    }
    if (!body.isObject()) return std::nullopt;
    const QJsonObject outer = body.toObject();
    const QJsonObject payload = unwrapPayload(outer);
    // The payload's own text: the answer itself, or its "data" when that was taken.
    const bool fromData = payload != outer;
    // The payload differs from outer only when unwrapPayload took "data", so the raw text is
    // narrowed to that member to keep key order and element texts in step with the payload.
    const QByteArray payloadRaw = fromData ? json::rawMember(raw, QStringLiteral("data")) : raw;

    QString key;
    // The first present key wins even if it holds no array: {"data":{}} stops here and fails the
    // check below instead of scanning for another array.
    for (const QString &k : {firstKey, QStringLiteral("data"), QStringLiteral("records"), QStringLiteral("items")}) {
        if (!json::isAbsent(payload.value(k))) {
            key = k;
            break;
        }
    }
    if (key.isEmpty()) {
        // The first array value, in the order the server wrote the keys when that is known.
        QStringList order;
        // Without raw text, or with text rawMembers cannot read, QJsonObject's sorted keys decide
        // which array counts as first.
        if (const auto members = json::rawMembers(payloadRaw)) {
            for (const auto &m : *members) order << m.first;
        } else {
            order = payload.keys();
        }
        for (const QString &k : std::as_const(order)) {
            if (payload.value(k).isArray()) {
                key = k;
                break;
            }
        }
    }
    if (key.isEmpty() || !payload.value(key).isArray()) return std::nullopt;
    // Element texts come from the chosen member's own text, not from the whole answer.
    rawElementsOf(json::rawMember(payloadRaw, key));
    return payload.value(key).toArray();
}

// Failures, listOf's FormatError included, are logged with a stack and rethrown.
QCoro::Task<QList<ChannelProviderStatus>> ChannelApi::listProviders() {
    Logger::i(kChannelApiTag, QStringLiteral("listProviders start"));
    try {
        const HttpResponse r = co_await client_.get(QStringLiteral("/api/channels/providers"), {.limit = callLimit});
        const QJsonArray list = listOf(r, QStringLiteral("providers"));
        QList<ChannelProviderStatus> out = parseEntries<ChannelProviderStatus>(list);
        Logger::i(kChannelApiTag, QStringLiteral("listProviders success, count=%1").arg(list.size()));
        co_return out;
    } catch (const std::exception &e) {
        Logger::e(kChannelApiTag, QStringLiteral("listProviders failed"), errorText(e), Logger::currentStack());
        throw;
    }
}

QCoro::Task<QList<ChannelConnectionModel>> ChannelApi::listConnections() {
    Logger::i(kChannelApiTag, QStringLiteral("listConnections start"));
    try {
        const HttpResponse r = co_await client_.get(kChannelApiConnections, {.limit = callLimit});
        const QJsonArray list = listOf(r, QStringLiteral("connections"));
        QList<ChannelConnectionModel> out = parseEntries<ChannelConnectionModel>(list);
        Logger::i(kChannelApiTag, QStringLiteral("listConnections success, count=%1").arg(list.size()));
        co_return out;
    } catch (const std::exception &e) {
        Logger::e(kChannelApiTag, QStringLiteral("listConnections failed"), errorText(e), Logger::currentStack());
        throw;
    }
}

// Every exception inside the try is caught and replaced by one ApiException thrown after it, so
// callers never see the original type.
QCoro::Task<ChannelConnectionModel> ChannelApi::feishuWebhookConnect(QString webhookUrl) {
    Logger::i(kChannelApiTag, QStringLiteral("feishuWebhookConnect start"));
    // The trimmed URL is both what is sent and what is masked, so a URL given with spaces is still
    // found in the log and message texts.
    const QString url = webhookUrl.trimmed();
    std::optional<QString> failure;
    try {
        json::ObjectWriter body;
        body.add(u"webhook_url", url);
        const HttpResponse r = co_await client_.post(QStringLiteral("/api/channels/feishu-webhook/connect"),
                                                     body.bytes(), {.limit = callLimit});
        // A failed requireDone check lands in the catch below like any other failure.
        apienvelope::requireDone(r, {.silent = true});
        const QJsonObject payload = unwrapPayload(r.data.isObject() ? r.data.toObject() : QJsonObject());
        const QJsonValue connection = payload.value(QStringLiteral("connection"));
        // Caught below and passed through bindFailureMessage like any other failure.
        if (!connection.isObject()) throw ApiException(QStringLiteral("绑定响应缺少 connection 字段"));
        ChannelConnectionModel model = ChannelConnectionModel::fromJson(connection.toObject());
        Logger::i(kChannelApiTag, QStringLiteral("feishuWebhookConnect success"));
        co_return model;
    } catch (const std::exception &e) {
        QString error = errorText(e);
        // replace covers every occurrence, so an exception text that quotes the URL is logged with
        // "***" in its place.
        if (!url.isEmpty()) error.replace(url, QStringLiteral("***"));
        Logger::w(kChannelApiTag, apisupport::failureLine(QStringLiteral("feishuWebhookConnect failed"), error));
        // failure is set on every path that reaches the code after the catch, so the dereference
        // below always has a value.
        failure = bindFailureMessage(e);
    }
    // A server that echoes the address back does not get it shown.
    QString message = *failure;
    if (!url.isEmpty()) message.replace(url, QStringLiteral("***"));
    throw ApiException(message);
}

QCoro::Task<> ChannelApi::disconnect(QString connectionId) {
    // Without this guard the DELETE would go to ".../connections/", the collection path with an
    // empty segment.
    if (connectionId.isEmpty()) {
        Logger::e(kChannelApiTag, QStringLiteral("disconnect failed (connectionId=)"),
                  QStringLiteral("empty connection id, nothing sent"));
        throw ApiException(QStringLiteral("连接标识为空"));
    }
    Logger::i(kChannelApiTag, QStringLiteral("disconnect start, connectionId=%1").arg(connectionId));
    try {
        // pathSegment encodes "/" and the other reserved characters, so an id such as "a/b" stays
        // one segment.
        const HttpResponse r =
            co_await client_.del(kChannelApiConnections + QLatin1Char('/') + apisupport::pathSegment(connectionId), {},
                                 {.limit = callLimit});
        // The body is not read, so an empty one is a yes; any other must say so.
        apienvelope::requireDone(r, {.empty = true});
        Logger::i(kChannelApiTag, QStringLiteral("disconnect success, connectionId=%1").arg(connectionId));
    } catch (const std::exception &e) {
        Logger::e(kChannelApiTag, QStringLiteral("disconnect failed (connectionId=%1)").arg(connectionId), errorText(e),
                  Logger::currentStack());
        throw;
    }
}

// Posts a fixed title, markdown body and "info" level to the notification endpoint with the
// connection id in the body; unlike disconnect, an empty id is not checked.
QCoro::Task<> ChannelApi::sendTestNotification(QString connectionId) {
    Logger::i(kChannelApiTag, QStringLiteral("sendTestNotification start, connectionId=%1").arg(connectionId));
    try {
        json::ObjectWriter body;
        body.add(u"title", QStringLiteral("通道测试通知"))
            .add(u"content_md", QStringLiteral("看到这条=OK!\n\n来自渠道绑定管理页面的测试消息。"))
            .add(u"level", QStringLiteral("info"))
            .add(u"connectionId", connectionId);
        const HttpResponse r =
            co_await client_.post(QStringLiteral("/api/notifications/send"), body.bytes(), {.limit = callLimit});
        // As with disconnect, an empty body counts as done.
        apienvelope::requireDone(r, {.empty = true});
        Logger::i(kChannelApiTag, QStringLiteral("sendTestNotification success, connectionId=%1").arg(connectionId));
    } catch (const std::exception &e) {
        Logger::e(kChannelApiTag, QStringLiteral("sendTestNotification failed (connectionId=%1)").arg(connectionId),
                  errorText(e), Logger::currentStack());
        throw;
    }
}
