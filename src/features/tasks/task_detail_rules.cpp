/*
 * Turns a task row and the detail object fetched for it into the drawer's title, status and
 * labelled rows. For most fields a non-null detail value wins and the row's value is the fallback.
 * The status and the start and end times come only from the row, which lets the drawer refresh
 * them from the list. Helpers format the schedule from its cron expression, the effective dates,
 * and the notification channels. The detail may give those channels as a JSON array, as a JSON
 * array held in text, or as a comma list.
 */
#include "features/tasks/task_detail_rules.h"

#include "data/models/json_reader.h"
#include "features/tasks/task_rules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <optional>

namespace {

// Zero-pads to two digits, so 7 gives "07".
QString two(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The name a channel object carries: "name", else "channelType", else "type" (the first present,
// as text), else nothing.
QString channelObjectName(const QJsonObject &o) {
    for (const char *key : {"name", "channelType", "type"}) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!json::isAbsent(v)) return json::toText(v);
    }
    return QString();
}

// Known channel names get a display label; any other name is shown unchanged.
QString channelLabel(const QString &name) {
    static const QHash<QString, QString> labels{
        {QStringLiteral("email"), QStringLiteral("邮件")},  {QStringLiteral("feishu-webhook"), QStringLiteral("飞书")},
        {QStringLiteral("feishu"), QStringLiteral("飞书")}, {QStringLiteral("webhook"), QStringLiteral("Webhook")},
        {QStringLiteral("sms"), QStringLiteral("短信")},    {QStringLiteral("dingtalk"), QStringLiteral("钉钉")},
        {QStringLiteral("wechat"), QStringLiteral("微信")}, {QStringLiteral("wecom"), QStringLiteral("企业微信")},
    };
    return labels.value(name, name);
}

QStringList channelNames(const QJsonValue &channels) {
    QStringList names;
    // For a real array, strings are taken as they are, objects are read by their name keys, and
    // other elements are skipped.
    if (channels.isArray()) {
        for (const QJsonValue &e : channels.toArray()) {
            if (e.isString())
                names << e.toString();
            else if (e.isObject())
                names << channelObjectName(e.toObject());
        }
        return names;
    }
    const QString text = json::toText(channels).trimmed();
    // Text that looks like an array is parsed as JSON. If parsing fails or the result is not an
    // array, the whole text becomes one name. Here, elements that are not objects are turned into
    // text rather than skipped.
    if (text.startsWith(QLatin1Char('['))) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !doc.isArray()) return {text};
        for (const QJsonValue &e : doc.array())
            names << (e.isObject() ? channelObjectName(e.toObject()) : json::toText(e));
        return names;
    }
    // Otherwise the text is a comma list: "email, sms" gives "email" and "sms". An empty text
    // gives one empty name, which notifyChannelsLabel drops.
    for (const QString &piece : text.split(QLatin1Char(','))) names << piece.trimmed();
    return names;
}

// The detail's value under `key` as text, when it is there and not null.
std::optional<QString> detailText(const QJsonObject &detail, const QString &key) {
    const QJsonValue v = detail.value(key);
    if (json::isAbsent(v)) return std::nullopt;
    return json::toText(v);
}

QString orDash(const QString &text) {
    return text.isEmpty() ? QStringLiteral("-") : text;
}

}  // namespace

QString formatDetailDate(const QString &text) {
    if (text.isEmpty()) return QStringLiteral("-");
    // The date part is taken from a timestamp such as "yyyy-MM-ddThh:mm:ss.zzz". The T becomes a
    // space and everything from the first dot is cut before parsing. Text that parseTaskTime
    // rejects is shown as given.
    QString cut = text;
    cut.replace(QLatin1Char('T'), QLatin1Char(' '));
    cut = cut.section(QLatin1Char('.'), 0, 0);
    const std::optional<TaskTime> t = parseTaskTime(cut);
    if (!t) return text;
    return QStringLiteral("%1-%2-%3").arg(QString::number(t->date.year()), two(t->date.month()), two(t->date.day()));
}

QString formatCronExpr(const QString &expr) {
    if (expr.isEmpty()) return QStringLiteral("-");
    const QStringList parts = expr.split(QLatin1Char(' '));
    // Fields are read by position in the same order buildCronExpr writes them, and fewer than six
    // fields are shown raw. Hour and minute are padded, so "0 5 18 ? * 4" reads "每周三 18:05".
    if (parts.size() < 6) return expr;
    const QString &minute = parts.at(1), &hour = parts.at(2), &dayOfMonth = parts.at(3), &dayOfWeek = parts.at(5);
    const QString time =
        hour.rightJustified(2, QLatin1Char('0')) + QLatin1Char(':') + minute.rightJustified(2, QLatin1Char('0'));
    const auto unset = [](const QString &field) { return field == QLatin1String("?") || field == QLatin1String("*"); };
    // A set weekday wins over the day of month. A weekday field that is not a single number from 1
    // to 7, such as "2,4", shows as "周?". "0 30 9 15 * ?" gives "每月15号 09:30", and when both day
    // fields are unset the schedule reads as daily.
    if (!unset(dayOfWeek)) {
        static const QHash<QString, QString> names{
            {QStringLiteral("1"), QStringLiteral("周日")}, {QStringLiteral("2"), QStringLiteral("周一")},
            {QStringLiteral("3"), QStringLiteral("周二")}, {QStringLiteral("4"), QStringLiteral("周三")},
            {QStringLiteral("5"), QStringLiteral("周四")}, {QStringLiteral("6"), QStringLiteral("周五")},
            {QStringLiteral("7"), QStringLiteral("周六")},
        };
        return QStringLiteral("每") + names.value(dayOfWeek, QStringLiteral("周?")) + QLatin1Char(' ') + time;
    }
    // Quartz writes the month's last day as "L"; "每月L号" would mean nothing to the user.
    if (dayOfMonth == QLatin1String("L")) return QStringLiteral("每月最后一天 ") + time;
    if (!unset(dayOfMonth)) return QStringLiteral("每月") + dayOfMonth + QStringLiteral("号 ") + time;
    return QStringLiteral("每天 ") + time;
}

QString notifyChannelsLabel(const QJsonValue &enabled, const QJsonValue &channels) {
    // Only a numeric 0 or false turns notification off. An absent enabled value, or one of another
    // kind, falls through to the channel list.
    if ((enabled.isDouble() && enabled.toDouble() == 0) || (enabled.isBool() && !enabled.toBool()))
        return QStringLiteral("关闭");
    if (json::isAbsent(channels)) return QStringLiteral("-");
    QStringList labels;
    for (const QString &name : channelNames(channels)) {
        // Empty names are dropped and known ones are labelled, so ["email","feishu"] gives
        // "邮件、飞书". If nothing is left, the result is "-".
        if (!name.isEmpty()) labels << channelLabel(name);
    }
    return labels.isEmpty() ? QStringLiteral("-") : labels.join(QStringLiteral("、"));
}

TaskDetailContent taskDetailContent(const TaskItem &row, const QJsonObject &detail) {
    TaskDetailContent c;
    c.title = detailText(detail, QStringLiteral("taskName")).value_or(row.taskName);
    // The status comes from the row only, so setTask can update the badge without the detail.
    c.status = row.status;
    const auto add = [&c](const QString &label, const QString &value) { c.rows.append({label, value}); };

    add(QStringLiteral("任务来源"),
        row.taskSource == TaskSource::manual ? QStringLiteral("手动任务") : QStringLiteral("定时任务"));
    add(QStringLiteral("分析标的"),
        orDash(detailText(detail, QStringLiteral("targetSubject")).value_or(row.target.value_or(QString()))));

    const QJsonValue display = detail.value(QStringLiteral("agentDisplayName"));
    // A non-empty agentDisplayName wins; otherwise the detail's agentName is used, then the row's.
    const QString agent =
        display.isString() && !display.toString().isEmpty()
            ? display.toString()
            : detailText(detail, QStringLiteral("agentName")).value_or(row.agentName.value_or(QString()));
    add(QStringLiteral("智能体"), orDash(agent));
    add(QStringLiteral("推送渠道"), notifyChannelsLabel(detail.value(QStringLiteral("notifyEnabled")),
                                                        detail.value(QStringLiteral("notifyChannels"))));

    const QString cron = detailText(detail, QStringLiteral("cronExpr")).value_or(row.cronExpr.value_or(QString()));
    // Without a cron, or with one containing "2099", both schedule rows are left out, giving six
    // rows instead of eight. The end date has no row fallback, so a detail without it shows "-"
    // after 至.
    if (!cron.isEmpty() && !cron.contains(QLatin1String("2099"))) {
        add(QStringLiteral("执行频率"), formatCronExpr(cron));
        const QString start =
            detailText(detail, QStringLiteral("startDate")).value_or(row.startDate.value_or(QString()));
        const QString end = detailText(detail, QStringLiteral("endDate")).value_or(QString());
        add(QStringLiteral("生效日期"), formatDetailDate(start) + QStringLiteral(" 至 ") + formatDetailDate(end));
    }
    add(QStringLiteral("开始时间"), formatTaskTime(row.startTime));
    add(QStringLiteral("结束时间"), formatTaskTime(row.endTime));
    return c;
}
