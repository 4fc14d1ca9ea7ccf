/*
 * Parses the agent server's thread, run and run-message records and the app's history rows, and
 * derives a thread's title, mode and agent name from its metadata and values objects. Titles from
 * the server pass through filterTitleSuffix both in HistItem::fromJson and in Thread::title.
 * Several readers read a key only to check its kind and then drop it (assistant_id, Run's
 * thread_id, ThreadState's next), so a wrong kind there still fails the read. The has_more/hasMore
 * pair on a messages page is checked in full before either one is used.
 */
#include "data/models/conversation_models.h"

#include "data/models/json_reader.h"

#include <QRegularExpression>

namespace {
// Serves both as the default HistItem title and as the last fallback of Thread::title.
const QString kNewChat = QStringLiteral("新对话");

// Only JSON true or a number exactly 1 counts: 1.0 gives true, while 2, 0.5, "1" and "true" all
// give false.
bool flag(const QJsonValue &v) {
    return (v.isBool() && v.toBool()) || (v.isDouble() && v.toDouble() == 1.0);
}

// Missing or null gives none; any other value goes to strictObject, so a present non-object fails
// instead of reading as empty.
std::optional<QJsonObject> optionalObject(const QJsonObject &o, const QString &key) {
    const QJsonValue value = o.value(key);
    if (value.isNull() || value.isUndefined()) return std::nullopt;
    return json::strictObject(o, key);
}

// A non-text value and an empty text both come back empty, so the callers' isEmpty checks treat
// them alike.
QString nonEmptyText(const std::optional<QJsonObject> &o, const char *key) {
    if (!o) return {};
    const QJsonValue value = o->value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}
}  // namespace

// Matches an optional "已保存至"-style lead and blanks, then the outputs path up to the next blank,
// then an optional tail from a comma, full stop or blank. Since . stops at a line break, later
// lines stay. Example: "季度报告 已保存至 /mnt/user-data/outputs/a.md，请查看" loses everything from "已" on
// and trims to "季度报告".
QString filterTitleSuffix(const QString &title) {
    // Unicode properties, so \s and \S treat U+3000 and other wide blanks as the agent writes them.
    static const QRegularExpression re(
        QStringLiteral(R"((?:已(?:生成并)?(?:保存至|保存在|保存于)\s+)?/mnt/user-data/outputs\S+(?:\s*[，,。\s].*)?)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    QString out = title;
    // remove drops every match, not just the first.
    out.remove(re);
    return out.trimmed();
}

HistItem HistItem::fromJson(const QJsonObject &o) {
    HistItem item;
    item.id = json::toText(o.value(QStringLiteral("id")));
    item.threadId = json::strictString(o, QStringLiteral("thread_id"));
    // The default applies only when "title" is missing; a title made only of the outputs path
    // filters to an empty text and stays empty here, unlike Thread::title.
    item.title = filterTitleSuffix(json::strictString(o, QStringLiteral("title"), kNewChat));
    item.time = json::strictString(o, QStringLiteral("time"));
    item.status = json::strictString(o, QStringLiteral("status"), QStringLiteral("ok"));
    item.active = flag(o.value(QStringLiteral("active")));
    item.pinned = flag(o.value(QStringLiteral("pinned")));
    item.mode = json::strictString(o, QStringLiteral("mode"), QStringLiteral("chat"));
    item.isAgentDirect = flag(o.value(QStringLiteral("is_agent_direct")));
    return item;
}

json::ObjectWriter HistItem::toOrderedJson() const {
    json::ObjectWriter writer;
    writer.add(u"id", id)
        .add(u"thread_id", threadId)
        .add(u"title", title)
        .add(u"time", time)
        .add(u"status", status)
        .add(u"active", active)
        .add(u"pinned", pinned)
        .add(u"mode", mode)
        .add(u"is_agent_direct", isAgentDirect);
    return writer;
}

Thread Thread::fromJson(const QJsonObject &o) {
    Thread thread;
    thread.threadId = json::requiredString(o, QStringLiteral("thread_id"));
    thread.metadata = optionalObject(o, QStringLiteral("metadata"));
    thread.values = optionalObject(o, QStringLiteral("values"));
    thread.createdAt = json::strictOptionalString(o, QStringLiteral("created_at"));
    thread.updatedAt = json::strictOptionalString(o, QStringLiteral("updated_at"));
    // Read only to fail on a wrong kind; the value is not kept.
    json::strictOptionalString(o, QStringLiteral("assistant_id"));
    return thread;
}

// Example: user_title "", values title "/mnt/user-data/outputs/x.md" (filters to empty) and no
// metadata title give "新对话"; a metadata title "周报" would be returned instead.
QString Thread::title() const {
    // The agent rewrites the values title as the thread runs; a name the user gave wins over it.
    const QString fromUser = nonEmptyText(metadata, "user_title");
    if (!fromUser.isEmpty()) return fromUser;
    const QString fromValues = nonEmptyText(values, "title");
    if (!fromValues.isEmpty()) {
        const QString filtered = filterTitleSuffix(fromValues);
        if (!filtered.isEmpty()) return filtered;
    }
    const QString fromMetadata = nonEmptyText(metadata, "title");
    return fromMetadata.isEmpty() ? kNewChat : fromMetadata;
}

QString Thread::mode() const {
    // The comparison is with the exact text "agent", so "Agent" or a missing metadata object gives
    // "chat".
    return metadata && metadata->value(QStringLiteral("taskType")) == QJsonValue(QStringLiteral("agent"))
               ? QStringLiteral("agent")
               : QStringLiteral("chat");
}

bool Thread::isAgentDirect() const {
    return !nonEmptyText(metadata, "agent_name").isEmpty();
}

QString Thread::agentName() const {
    // isAgentDirect being true means metadata is set and holds non-empty "agent_name" text, so the
    // dereference always has a value.
    return isAgentDirect() ? metadata->value(QStringLiteral("agent_name")).toString() : QString();
}

ThreadState ThreadState::fromJson(const QJsonObject &o) {
    // At least one of the two keys must be present; the last argument names the record for the
    // failure.
    json::requireAnyKeyNamed(o, {QStringLiteral("values"), QStringLiteral("next")}, QStringLiteral("getState"));
    ThreadState state;
    // values goes through toObject, so a present non-object reads as empty rather than failing.
    state.values = o.value(QStringLiteral("values")).toObject();
    // Only kind-checked; the list itself is dropped.
    json::strictArray(o, QStringLiteral("next"));
    return state;
}

Run Run::fromJson(const QJsonObject &o) {
    json::requireAnyKey(o, {QStringLiteral("run_id")}, QStringLiteral("run"));
    Run run;
    run.runId = json::requiredNonEmptyString(o, QStringLiteral("run_id"));
    run.status = json::strictString(o, QStringLiteral("status"));
    run.createdAt = json::strictOptionalString(o, QStringLiteral("created_at"));
    run.updatedAt = json::strictOptionalString(o, QStringLiteral("updated_at"));
    run.metadata = optionalObject(o, QStringLiteral("metadata"));
    run.error = json::strictOptionalString(o, QStringLiteral("error"));
    // These two are checked for kind and dropped.
    json::strictOptionalString(o, QStringLiteral("thread_id"));
    json::strictOptionalString(o, QStringLiteral("assistant_id"));
    return run;
}

RunMessage RunMessage::fromJson(const QJsonObject &o) {
    RunMessage message;
    message.runId = json::strictString(o, QStringLiteral("run_id"));
    // A missing seq reads as 0.
    message.seq = json::strictInt(o, QStringLiteral("seq"), 0);
    message.content = json::strictObject(o, QStringLiteral("content"));
    message.metadata = json::strictObject(o, QStringLiteral("metadata"));
    // Read from the content already taken, so a content without additional_kwargs gives an empty
    // object and its created_at is simply absent.
    const QJsonObject kwargs = json::strictObject(message.content, QStringLiteral("additional_kwargs"));
    const QString key = QStringLiteral("created_at");
    // Every candidate is type-checked, the first text wins.
    const auto fromKwargs = json::strictOptionalString(kwargs, key);
    const auto fromContent = json::strictOptionalString(message.content, key);
    const auto own = json::strictOptionalString(o, key);
    // All three candidates are kind-checked before choosing, so a number in the lowest one still
    // fails. Example: no kwargs value, content "A" and own "B" give "A".
    message.createdAt = fromKwargs ? fromKwargs : fromContent ? fromContent : own;
    return message;
}

RunMessagesPageResponse RunMessagesPageResponse::fromJson(const QJsonObject &o) {
    json::requireAnyKeyNamed(o, {QStringLiteral("data"), QStringLiteral("has_more"), QStringLiteral("hasMore")},
                             QStringLiteral("messages page"));
    RunMessagesPageResponse page;
    page.data = json::readStrictList<RunMessage>(json::strictArray(o, QStringLiteral("data")), &RunMessage::fromJson);
    const QJsonValue snake = o.value(QStringLiteral("has_more"));
    const QJsonValue camel = o.value(QStringLiteral("hasMore"));
    // Both keys are checked even when one is a valid bool: has_more true with hasMore "yes" still
    // fails.
    for (const auto &[v, key] : {std::pair{snake, "has_more"}, std::pair{camel, "hasMore"}}) {
        if (!v.isBool() && !v.isNull() && !v.isUndefined())
            json::throwKind(QStringLiteral("key \"%1\"").arg(QLatin1String(key)), QStringLiteral("bool"), v);
    }
    // Example: has_more null with hasMore true gives true; with neither a bool the page reads as
    // having no more.
    page.hasMore = snake.isBool() ? snake.toBool() : camel.isBool() ? camel.toBool() : false;
    return page;
}
