/*
 * Converts bell notices between JSON and NotificationItem. Reading takes the text form of any
 * value for the text fields, requires a boolean for "read", and accepts a creation time either as
 * epoch milliseconds or as ISO text. Writing goes through ObjectWriter with a fixed key order and
 * a local time without a zone. toJson parses those same bytes back, which sorts the keys.
 */
#include "data/models/notification_models.h"

#include "data/models/json_reader.h"
#include "data/models/json_writer.h"
#include "utils/clock.h"

namespace {

std::optional<QString> notificationModelsOptionalText(const QJsonObject &o, const QString &key) {
    // An absent value gives none; any other value, of whatever kind, is turned into its text form.
    const QJsonValue v = o.value(key);
    if (json::isAbsent(v)) return std::nullopt;
    return json::toText(v);
}

QString notificationModelsText(const QJsonObject &o, const QString &key, const QString &def = QString()) {
    return notificationModelsOptionalText(o, key).value_or(def);
}

QString localIso(const QDateTime &t) {
    return t.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

}  // namespace

QDateTime NotificationItem::parseCreatedAt(const QJsonObject &o) {
    // "createTime" wins whenever it is present. Only when it is absent is "createdAt" used, and an
    // empty text results when both are missing.
    const QString raw = notificationModelsOptionalText(o, QStringLiteral("createTime"))
                            .value_or(notificationModelsText(o, QStringLiteral("createdAt")));
    // Only texts of 13 or more characters that parse entirely as an integer count as milliseconds,
    // for example 1234567890123. A 10-digit seconds value falls through to the ISO parse.
    if (raw.size() >= 13) {
        bool ok = false;
        const qint64 ms = raw.toLongLong(&ok);
        if (ok) return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
    }
    if (const auto t = json::parseIsoDateTime(raw)) return t->toLocalTime();
    // A missing or unreadable time is stamped with the current local time, fresh on each read,
    // since nothing is stored for it.
    return Clock::nowLocal();
}

NotificationItem NotificationItem::fromJson(const QJsonObject &o) {
    json::requireAnyKey(o, {QStringLiteral("id")}, QStringLiteral("通知"));
    NotificationItem n;
    n.id = notificationModelsText(o, QStringLiteral("id"));
    n.type = notificationModelsText(o, QStringLiteral("type"), QStringLiteral("info"));
    n.title = notificationModelsText(o, QStringLiteral("title"));
    n.content = notificationModelsText(o, QStringLiteral("content"));
    n.threadId = notificationModelsOptionalText(o, QStringLiteral("threadId"));
    n.runId = notificationModelsOptionalText(o, QStringLiteral("runId"));
    n.read = json::strictBool(o, QStringLiteral("read"));
    n.createdAt = parseCreatedAt(o);
    const QJsonValue extra = o.value(QStringLiteral("extra"));
    // An "extra" that is not an object is dropped and later written as null.
    if (extra.isObject()) n.extra = extra.toObject();
    return n;
}

QByteArray NotificationItem::toJsonBytes() const {
    json::ObjectWriter w;
    w.add(u"id", id).add(u"type", type).add(u"title", title).add(u"content", content);
    w.addOrNull(u"threadId", threadId).addOrNull(u"runId", runId);
    // createdAt is written in local time with milliseconds and no zone offset.
    w.add(u"read", read).add(u"createdAt", localIso(createdAt));
    if (extra)
        w.add(u"extra", QJsonValue(*extra));
    else
        w.addNull(u"extra");
    return w.bytes();
}

QJsonObject NotificationItem::toJson() const {
    return json::parse(toJsonBytes())->toObject();
}

NotificationItem NotificationItem::asRead() const {
    NotificationItem copy = *this;
    copy.read = true;
    return copy;
}

QString NotificationItem::cacheKey(const std::optional<UserInfo> &user) {
    // An anonymous user shares the single "default" key.
    return QStringLiteral("cache_notifications_") + (user ? user->userId : QStringLiteral("default"));
}
