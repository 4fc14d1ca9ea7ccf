/*
 * Turns a tool step into the words and icon its row shows. label dispatches on the step's raw name
 * and reads the call's arguments through arg, while icon looks its key up in the name after
 * displayName, so a caller passes displayName's result to both. An unknown tool shows its display
 * name as label and kDefaultIcon as icon.
 */
#include "features/chat/tool_step_text.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonValue>
#include <utility>

namespace tool_step_text {

namespace {

// An argument's text; none when the key is missing or null. Values of another kind than text are
// shown as they read in JSON.
std::optional<QString> arg(const ToolStep &step, const QString &key) {
    const QJsonValue v = step.args.value(key);
    switch (v.type()) {
        case QJsonValue::Undefined:
        case QJsonValue::Null:
            return std::nullopt;
        case QJsonValue::String:
            return v.toString();
        case QJsonValue::Bool:
            return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QJsonValue::Double:
            // Up to 15 significant digits without trailing zeros: 3.0 reads "3" and 0.25 reads
            // "0.25".
            return QString::number(v.toDouble(), 'g', 15);
        case QJsonValue::Array:
            return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
        case QJsonValue::Object:
            return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    }
    return std::nullopt;
}

// Returns the value of the first listed key that is present and not null, even when that value is
// empty text; for read_file with only "path": "/a.txt" the label is "/a.txt".
QString firstOf(const ToolStep &step, std::initializer_list<const char *> keys, const QString &fallback) {
    for (const char *k : keys)
        if (auto v = arg(step, QString::fromLatin1(k))) return *v;
    return fallback;
}

}  // namespace

QString displayName(const QString &name) {
    static const QList<std::pair<QString, QString>> prefixes = {
        {QStringLiteral("ferro-fin-base"), QStringLiteral("quen0-fin-base")}};
    // An empty name comes back at once; otherwise a name equal to a key, or starting with the key
    // and an underscore, takes the replacement, with the rest of the name kept from the underscore
    // on.
    if (name.isEmpty()) return name;
    for (const auto &[key, value] : prefixes) {
        if (name == key) return value;
        if (name.startsWith(key + QLatin1Char('_'))) return value + name.mid(key.size());
    }
    return name;
}

QString label(const ToolStep &step, const QString &display) {
    const QString &n = step.name;
    if (n == QLatin1String("web_search")) {
        const auto q = arg(step, QStringLiteral("query"));
        return q ? QStringLiteral("搜索: ") + *q : QStringLiteral("搜索相关信息");
    }
    if (n == QLatin1String("web_fetch")) return QStringLiteral("查看网页");
    if (n == QLatin1String("read_file") || n == QLatin1String("ls"))
        return firstOf(step, {"description", "path"}, QStringLiteral("读取文件"));
    if (n == QLatin1String("write_file") || n == QLatin1String("str_replace"))
        return firstOf(step, {"description", "path"}, QStringLiteral("写入文件"));
    if (n == QLatin1String("bash")) return firstOf(step, {"description"}, QStringLiteral("执行命令"));
    if (n == QLatin1String("ask_clarification")) return QStringLiteral("请求确认");
    if (n == QLatin1String("write_todos")) return QStringLiteral("更新任务列表");
    if (n == QLatin1String("image_search")) {
        const auto q = arg(step, QStringLiteral("query"));
        return q ? QStringLiteral("搜索图片: ") + *q : QStringLiteral("搜索图片");
    }
    // With both arguments the subagent type and the description are joined; either one alone picks
    // its own prefix, and neither gives the plain label.
    if (n == QLatin1String("task")) {
        const auto s = arg(step, QStringLiteral("subagent_type"));
        const auto d = arg(step, QStringLiteral("description"));
        if (s && d) return QStringLiteral("调用子智能体 ") + *s + QStringLiteral(": ") + *d;
        if (s) return QStringLiteral("调用子智能体: ") + *s;
        if (d) return QStringLiteral("委派任务: ") + *d;
        return QStringLiteral("调用子智能体");
    }
    return display;
}

int icon(const QString &display) {
    static const QHash<QString, int> icons = {
        {QStringLiteral("web_search"), 58124},  {QStringLiteral("web_fetch"), 57992},
        {QStringLiteral("read_file"), 57904},   {QStringLiteral("ls"), 57904},
        {QStringLiteral("write_file"), 58290},  {QStringLiteral("str_replace"), 58290},
        {QStringLiteral("bash"), 58494},        {QStringLiteral("ask_clarification"), 58344},
        {QStringLiteral("write_todos"), 60124}, {QStringLiteral("image_search"), 58058},
        {QStringLiteral("task"), 59234},
    };
    // Names missing from the table, including renamed server tools, get kDefaultIcon.
    return icons.value(display, kDefaultIcon);
}

QString headerText(int steps, bool expanded) {
    // The step count is shown only while collapsed.
    return expanded ? QStringLiteral("收起步骤") : QStringLiteral("查看 %1 个步骤").arg(steps);
}

}  // namespace tool_step_text
