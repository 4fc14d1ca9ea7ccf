// Notification channels: providers, connections, Feishu webhook and e-mail binding, push
// preferences and test messages.
#include "standin/channel_state.h"
#include "standin/seed.h"
#include "standin/server.h"

#include <QDateTime>
#include <QRegularExpression>

namespace standin {

namespace {

// Push preferences for a new connection. E-mail uses them as they are; the Feishu webhook turns
// push_chat_result on.
QJsonObject defaultPrefs() {
    return QJsonObject{{QStringLiteral("push_enabled"), true},      {QStringLiteral("push_on_success"), true},
                       {QStringLiteral("push_on_error"), true},     {QStringLiteral("push_include_attachment"), true},
                       {QStringLiteral("push_chat_result"), false}, {QStringLiteral("use_html"), true}};
}

// Error replies in this file carry their text under "detail", with the given HTTP status.
Reply detail(int status, const QString &text) {
    return Reply::json(QJsonObject{{QStringLiteral("detail"), text}}, status);
}

// The webhook addresses the server takes (from the seed).
QStringList hookPrefixes() {
    // Calls seed() each time, so every connect request checks against the seeded prefix list.
    QStringList out;
    for (const QJsonValue &v : seed(QStringLiteral("channels")).value(QStringLiteral("hookPrefixes")).toArray())
        out << v.toString();
    return out;
}

}  // namespace

// Seeded webhooks map a connection id to its URL; the duplicate check only counts entries whose
// connection still exists.
ChannelState::ChannelState() {
    const QJsonObject data = seed(QStringLiteral("channels"));
    providers = data.value(QStringLiteral("providers")).toArray();
    connections = data.value(QStringLiteral("connections")).toArray();
    const QJsonObject hooks = data.value(QStringLiteral("webhooks")).toObject();
    for (auto it = hooks.begin(); it != hooks.end(); ++it) webhooks.insert(it.key(), it.value().toString());
}

// Position of the connection with this string id, or −1. Callers use −1 to answer 404.
int ChannelState::indexOf(const QString &id) const {
    for (qsizetype i = 0; i < connections.size(); ++i) {
        if (connections.at(i).toObject().value(QStringLiteral("id")).toString() == id) return int(i);
    }
    return -1;
}

QString ChannelState::maskEmail(const QString &address) {
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    if (at <= 0) return QStringLiteral("***");
    return address.left(1) + QStringLiteral("***") + address.mid(at);
}

void installChannelRoutes(Server &server) {
    server.route("GET", QStringLiteral("/api/channels/providers"), [&server](const Request &) {
        return Reply::envelope(QJsonObject{{QStringLiteral("providers"), server.state<ChannelState>().providers}});
    });
    server.route("GET", QStringLiteral("/api/channels/connections"), [&server](const Request &) {
        return Reply::envelope(QJsonObject{{QStringLiteral("connections"), server.state<ChannelState>().connections}});
    });

    server.route("POST", QStringLiteral("/api/channels/feishu-webhook/connect"), [&server](const Request &r) {
        ChannelState &ch = server.state<ChannelState>();
        const QString url = r.json().toObject().value(QStringLiteral("webhook_url")).toString();
        bool valid = false;
        // A URL is valid if it starts with one of the prefixes and has at least one character
        // after it; a bare prefix is refused.
        for (const QString &prefix : hookPrefixes())
            valid = valid || (url.startsWith(prefix) && url.size() > prefix.size());
        if (!valid) return detail(400, QStringLiteral("Webhook 地址格式不正确，请粘贴飞书群机器人的完整 Webhook 地址"));
        // The same URL is refused with 409 only while its connection is still listed. A stale
        // webhook entry whose connection is gone does not block it.
        for (auto it = ch.webhooks.cbegin(); it != ch.webhooks.cend(); ++it) {
            if (it.value() == url && ch.indexOf(it.key()) >= 0)
                return detail(409, QStringLiteral("该 Webhook 已绑定，无需重复添加"));
        }
        const QString id = ch.nextId(QStringLiteral("conn_fs_"));
        QJsonObject prefs = defaultPrefs();
        prefs.insert(QStringLiteral("push_chat_result"), true);
        // The display shows only the last four characters of the URL; the full URL is kept in
        // webhooks, not in the connection.
        const QJsonObject connection{
            {QStringLiteral("id"), id},
            {QStringLiteral("provider"), QStringLiteral("feishu-webhook")},
            {QStringLiteral("status"), QStringLiteral("connected")},
            {QStringLiteral("masked_display"), QStringLiteral("飞书群机器人 ···") + url.right(4)},
            {QStringLiteral("created_at"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
            {QStringLiteral("metadata"), QJsonObject{{QStringLiteral("preferences"), prefs}}}};
        ch.connections.append(connection);
        ch.webhooks.insert(id, url);
        return Reply::envelope(
            QJsonObject{{QStringLiteral("connection"), connection}, {QStringLiteral("test_message_sent"), true}}, 0,
            QStringLiteral("绑定成功，已向群内发送测试消息"));
    });

    // Unbinding removes both the connection and its webhook URL, so the same URL can be bound
    // again later.
    server.route("DELETE", QStringLiteral("/api/channels/connections/:id"), [&server](const Request &r) {
        ChannelState &ch = server.state<ChannelState>();
        const QString id = r.params.value(QStringLiteral("id"));
        const int i = ch.indexOf(id);
        if (i < 0) return detail(404, QStringLiteral("连接不存在或已解绑"));
        ch.connections.removeAt(i);
        ch.webhooks.remove(id);
        return Reply::envelope(QJsonObject{{QStringLiteral("id"), id}}, 0, QStringLiteral("已解绑"));
    });

    // Preferences are merged shallowly: keys in the body replace existing ones, and other keys
    // stay as they were.
    server.route("PATCH", QStringLiteral("/api/channels/connections/:id/preferences"), [&server](const Request &r) {
        ChannelState &ch = server.state<ChannelState>();
        const int i = ch.indexOf(r.params.value(QStringLiteral("id")));
        if (i < 0) return detail(404, QStringLiteral("连接不存在或已解绑"));
        const QJsonValue body = r.json();
        if (!body.isObject()) return detail(422, QStringLiteral("preferences 必须为对象"));
        // QJsonObject values are copies, so each nested level is changed and then written back
        // outward: prefs into metadata, metadata into connection, connection into the array.
        QJsonObject connection = ch.connections.at(i).toObject();
        QJsonObject metadata = connection.value(QStringLiteral("metadata")).toObject();
        QJsonObject prefs = metadata.value(QStringLiteral("preferences")).toObject();
        const QJsonObject changes = body.toObject();
        for (auto it = changes.begin(); it != changes.end(); ++it) prefs.insert(it.key(), it.value());
        metadata.insert(QStringLiteral("preferences"), prefs);
        connection.insert(QStringLiteral("metadata"), metadata);
        ch.connections.replace(i, connection);
        return Reply::envelope(QJsonObject{{QStringLiteral("preferences"), prefs}}, 0, QStringLiteral("偏好已更新"));
    });

    server.route("POST", QStringLiteral("/api/channels/email/connect"), [&server](const Request &r) {
        ChannelState &ch = server.state<ChannelState>();
        const QString address = r.json().toObject().value(QStringLiteral("email")).toString().trimmed().toLower();
        // Requires exactly one "@", no whitespace, and a dot somewhere after the "@".
        static const QRegularExpression shape(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
        if (!shape.match(address).hasMatch()) return detail(400, QStringLiteral("邮箱格式不正确"));
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const auto pending = ch.codes.constFind(address);
        if (pending != ch.codes.cend()) {
            // Seconds left in the cooldown, rounded down. A code sent 20 s ago leaves
            // kCooldownSeconds − 20; once this reaches 0 or less, a new code may be sent.
            const qint64 left = ChannelState::kCooldownSeconds - (now - pending->sentAtMs) / 1000;
            if (left > 0) {
                Reply reply = detail(429, QStringLiteral("验证码发送过于频繁，请稍后再试"));
                // Retry-After carries the same number of seconds as the cooldown left.
                reply.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray::number(left)));
                return reply;
            }
        }
        // Every address gets the same fixed demo code. Resending replaces the pending entry and
        // restarts the cooldown.
        ch.codes.insert(address, ChannelState::PendingCode{ChannelState::kDemoCode, now});
        return Reply::envelope(QJsonObject{{QStringLiteral("email_masked"), ChannelState::maskEmail(address)},
                                           {QStringLiteral("resend_after_seconds"), ChannelState::kCooldownSeconds},
                                           {QStringLiteral("expires_in_seconds"), 600}},
                               0, QStringLiteral("验证码已发送，请查收邮件（10 分钟内有效）"));
    });

    server.route("POST", QStringLiteral("/api/channels/email/verify"), [&server](const Request &r) {
        ChannelState &ch = server.state<ChannelState>();
        const QJsonObject body = r.json().toObject();
        const QString address = body.value(QStringLiteral("email")).toString().trimmed().toLower();
        const QString code = body.value(QStringLiteral("code")).toString().trimmed();
        const auto pending = ch.codes.constFind(address);
        // A wrong code leaves the pending entry in place, so the user can try again. An address
        // with no pending code fails the same way.
        if (pending == ch.codes.cend() || pending->code != code) {
            return Reply::json(QJsonObject{{QStringLiteral("code"), 400},
                                           {QStringLiteral("message"), QStringLiteral("验证码错误或已过期")},
                                           {QStringLiteral("data"), QJsonValue::Null}},
                               400);
        }
        // The code is used up only on success.
        ch.codes.remove(address);
        // One e-mail connection per user: a new address replaces the old one.
        for (qsizetype i = ch.connections.size() - 1; i >= 0; --i) {
            if (ch.connections.at(i).toObject().value(QStringLiteral("provider")).toString() == QLatin1String("email"))
                ch.connections.removeAt(i);
        }
        const QJsonObject connection{
            {QStringLiteral("id"), ch.nextId(QStringLiteral("conn_em_"))},
            {QStringLiteral("provider"), QStringLiteral("email")},
            {QStringLiteral("status"), QStringLiteral("connected")},
            {QStringLiteral("masked_display"), ChannelState::maskEmail(address)},
            {QStringLiteral("created_at"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
            {QStringLiteral("metadata"),
             QJsonObject{{QStringLiteral("email"), address}, {QStringLiteral("preferences"), defaultPrefs()}}}};
        ch.connections.append(connection);
        return Reply::envelope(connection, 0, QStringLiteral("邮箱绑定成功 ✅"));
    });

    // Accepts a test message only for an existing connection whose status is "connected". The
    // whole request body is appended to sent as it is.
    server.route("POST", QStringLiteral("/api/notifications/send"), [&server](const Request &r) {
        ChannelState &ch = server.state<ChannelState>();
        const QJsonObject body = r.json().toObject();
        const QString id = body.value(QStringLiteral("connectionId")).toString();
        const int i = ch.indexOf(id);
        if (i < 0 ||
            ch.connections.at(i).toObject().value(QStringLiteral("status")).toString() != QLatin1String("connected"))
            return detail(404, QStringLiteral("通道不存在或未连接"));
        ch.sent.append(body);
        return Reply::envelope(QJsonObject{{QStringLiteral("delivered"), true}, {QStringLiteral("connectionId"), id}},
                               0, QStringLiteral("测试消息已发送"));
    });
}

}  // namespace standin
