#include "data/models/conversation_models.h"

#include "data/models/json_reader.h"

#include <QRegularExpression>

namespace {
const QString kNewChat = QStringLiteral("新对话");

bool flag(const QJsonValue &v) { return (v.isBool() && v.toBool()) || (v.isDouble() && v.toDouble() == 1.0); }

std::optional<QJsonObject> optionalObject(const QJsonObject &o, const QString &key) {
    const QJsonValue v = o.value(key);
    if (v.isNull() || v.isUndefined()) return std::nullopt;
    return json::strictObject(o, key);
}

QString nonEmptyText(const std::optional<QJsonObject> &o, const char *key) {
    if (!o) return {};
    const QJsonValue v = o->value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}
}  // namespace

QString filterTitleSuffix(const QString &title) {
    // Unicode properties, so \s and \S treat U+3000 and other wide blanks as the agent writes them.
    static const QRegularExpression re(
        QStringLiteral(R"((?:已(?:生成并)?(?:保存至|保存在|保存于)\s+)?/mnt/user-data/outputs\S+(?:\s*[，,。\s].*)?)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    QString out = title;
    out.remove(re);
    return out.trimmed();
}

HistItem HistItem::fromJson(const QJsonObject &o) {
    HistItem h;
    h.id = json::toText(o.value(QStringLiteral("id")));
    h.threadId = json::strictString(o, QStringLiteral("thread_id"));
    h.title = filterTitleSuffix(json::strictString(o, QStringLiteral("title"), kNewChat));
    h.time = json::strictString(o, QStringLiteral("time"));
    h.status = json::strictString(o, QStringLiteral("status"), QStringLiteral("ok"));
    h.active = flag(o.value(QStringLiteral("active")));
    h.pinned = flag(o.value(QStringLiteral("pinned")));
    h.mode = json::strictString(o, QStringLiteral("mode"), QStringLiteral("chat"));
    h.isAgentDirect = flag(o.value(QStringLiteral("is_agent_direct")));
    return h;
}

json::ObjectWriter HistItem::toOrderedJson() const {
    json::ObjectWriter w;
    w.add(u"id", id)
        .add(u"thread_id", threadId)
        .add(u"title", title)
        .add(u"time", time)
        .add(u"status", status)
        .add(u"active", active)
        .add(u"pinned", pinned)
        .add(u"mode", mode)
        .add(u"is_agent_direct", isAgentDirect);
    return w;
}

Thread Thread::fromJson(const QJsonObject &o) {
    Thread t;
    t.threadId = json::requiredString(o, QStringLiteral("thread_id"));
    t.metadata = optionalObject(o, QStringLiteral("metadata"));
    t.values = optionalObject(o, QStringLiteral("values"));
    t.createdAt = json::strictOptionalString(o, QStringLiteral("created_at"));
    t.updatedAt = json::strictOptionalString(o, QStringLiteral("updated_at"));
    json::strictOptionalString(o, QStringLiteral("assistant_id"));
    return t;
}

QString Thread::title() const {
    const QString fromValues = nonEmptyText(values, "title");
    if (!fromValues.isEmpty()) {
        const QString filtered = filterTitleSuffix(fromValues);
        if (!filtered.isEmpty()) return filtered;
    }
    const QString fromMetadata = nonEmptyText(metadata, "title");
    return fromMetadata.isEmpty() ? kNewChat : fromMetadata;
}

QString Thread::mode() const {
    return metadata && metadata->value(QStringLiteral("taskType")) == QJsonValue(QStringLiteral("agent")) ? QStringLiteral("agent")
                                                                                                        : QStringLiteral("chat");
}

bool Thread::isAgentDirect() const { return !nonEmptyText(metadata, "agent_name").isEmpty(); }

ThreadState ThreadState::fromJson(const QJsonObject &o) {
    ThreadState s;
    s.values = o.value(QStringLiteral("values")).toObject();
    json::strictArray(o, QStringLiteral("next"));
    return s;
}

Run Run::fromJson(const QJsonObject &o) {
    Run r;
    r.runId = json::strictString(o, QStringLiteral("run_id"));
    r.status = json::strictString(o, QStringLiteral("status"));
    r.createdAt = json::strictOptionalString(o, QStringLiteral("created_at"));
    r.updatedAt = json::strictOptionalString(o, QStringLiteral("updated_at"));
    r.metadata = optionalObject(o, QStringLiteral("metadata"));
    r.error = json::strictOptionalString(o, QStringLiteral("error"));
    json::strictOptionalString(o, QStringLiteral("thread_id"));
    json::strictOptionalString(o, QStringLiteral("assistant_id"));
    return r;
}

RunMessage RunMessage::fromJson(const QJsonObject &o) {
    RunMessage m;
    m.runId = json::strictString(o, QStringLiteral("run_id"));
    m.seq = json::strictInt(o, QStringLiteral("seq"), 0);
    m.content = json::strictObject(o, QStringLiteral("content"));
    m.metadata = json::strictObject(o, QStringLiteral("metadata"));
    const QJsonObject kwargs = json::strictObject(m.content, QStringLiteral("additional_kwargs"));
    const QString key = QStringLiteral("created_at");
    // Every candidate is type-checked, the first text wins.
    const auto fromKwargs = json::strictOptionalString(kwargs, key);
    const auto fromContent = json::strictOptionalString(m.content, key);
    const auto own = json::strictOptionalString(o, key);
    m.createdAt = fromKwargs ? fromKwargs : fromContent ? fromContent : own;
    return m;
}

RunMessagesPageResponse RunMessagesPageResponse::fromJson(const QJsonObject &o) {
    RunMessagesPageResponse p;
    p.data = json::readStrictList<RunMessage>(json::strictArray(o, QStringLiteral("data")), &RunMessage::fromJson);
    const QJsonValue snake = o.value(QStringLiteral("has_more"));
    const QJsonValue camel = o.value(QStringLiteral("hasMore"));
    for (const auto &[v, key] : {std::pair{snake, "has_more"}, std::pair{camel, "hasMore"}}) {
        if (!v.isBool() && !v.isNull() && !v.isUndefined()) json::throwKind(QStringLiteral("key \"%1\"").arg(QLatin1String(key)), QStringLiteral("bool"), v);
    }
    p.hasMore = snake.isBool() ? snake.toBool() : camel.isBool() ? camel.toBool() : false;
    return p;
}
