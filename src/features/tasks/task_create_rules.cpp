/*
 * Pure functions behind the task-creation form. They map a template's category and cron type to a
 * card icon, a schedule label and a prefilled schedule. They turn a Schedule into a six-field cron
 * expression and a readable label, and check single form fields against today. They also give the
 * date pickers their bounds, read agent and stock choices from JSON objects, and assemble the
 * CreateCronTaskRequest. No state is kept beyond function-local static tables that are built on
 * first use, so the form may call them in any order.
 */
#include "features/tasks/task_create_rules.h"

#include "data/models/json_reader.h"

#include <QSet>

TemplateIcon templateCategoryIcon(const QString &category) {
    // Groups are tried in this order and the first keyword found anywhere in the category wins, so
    // the order settles overlaps: a category holding both "个股" and "风险" gets stock, not portfolio.
    // Only the category is lowered, which is why every keyword is written in lower case; "valua"
    // matches "valuation" as a substring.
    static const QList<QPair<TemplateIcon, QStringList>> groups{
        {TemplateIcon::sentiment, {QStringLiteral("舆情"), QStringLiteral("市场监控"), QStringLiteral("sentiment")}},
        {TemplateIcon::stock,
         {QStringLiteral("个股"), QStringLiteral("财报"), QStringLiteral("财务"), QStringLiteral("financial")}},
        {TemplateIcon::industry, {QStringLiteral("行业"), QStringLiteral("产业"), QStringLiteral("industry")}},
        {TemplateIcon::valuation, {QStringLiteral("估值"), QStringLiteral("valua")}},
        {TemplateIcon::technical, {QStringLiteral("技术"), QStringLiteral("technical")}},
        {TemplateIcon::strategy,
         {QStringLiteral("策略"), QStringLiteral("量化"), QStringLiteral("quant"), QStringLiteral("选股"),
          QStringLiteral("selection")}},
        {TemplateIcon::portfolio,
         {QStringLiteral("组合"), QStringLiteral("风险"), QStringLiteral("risk"), QStringLiteral("portfolio")}},
    };
    const QString text = category.toLower();
    if (text.isEmpty()) return TemplateIcon::general;
    for (const auto &[icon, keywords] : groups) {
        for (const QString &k : keywords) {
            if (text.contains(k)) return icon;
        }
    }
    return TemplateIcon::general;
}

char16_t templateIconGlyph(TemplateIcon icon) {
    switch (icon) {
        case TemplateIcon::sentiment:
            return 0xe8f4;  // visibility: watching the market's mood
        case TemplateIcon::stock:
            return 0xe873;  // description: a company's report
        case TemplateIcon::industry:
            return 0xea40;  // apartment
        case TemplateIcon::valuation:
            return 0xe227;  // attach_money
        case TemplateIcon::technical:
            return 0xe6e1;  // show_chart
        case TemplateIcon::strategy:
            return 0xe1b3;  // gps_fixed
        case TemplateIcon::portfolio:
            return 0xe6c4;  // pie_chart
        case TemplateIcon::general:
            return 0xe8f9;  // work
    }
    // Reached only for a value outside the enumerators, such as one made by a cast; it gives the
    // same glyph as general.
    return 0xe8f9;
}

QString scheduleLabel(const QString &cronType) {
    if (cronType == QLatin1String("DAY")) return QStringLiteral("每日");
    if (cronType == QLatin1String("WEEK")) return QStringLiteral("每周");
    if (cronType == QLatin1String("MONTH")) return QStringLiteral("每月");
    return cronType;
}

// An empty text, a text without exactly one colon, or an hour or minute out of range all give the
// default 09:00. A part that is not a number is replaced on its own: "abc:30" gives 09:30 and
// "14:xx" gives 14:00. "25:00" parses but then fails the range check.
ClockTime parseDefaultTime(const QString &text) {
    ClockTime t;
    if (text.isEmpty()) return t;
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 2) return t;
    bool ok = false;
    const int hour = parts.at(0).toInt(&ok);
    t.hour = ok ? hour : 9;
    const int minute = parts.at(1).toInt(&ok);
    t.minute = ok ? minute : 0;
    if (t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59) return ClockTime{};
    return t;
}

QString frequencyOf(const QString &cronType) {
    if (cronType == QLatin1String("WEEK")) return QStringLiteral("weekly");
    if (cronType == QLatin1String("MONTH")) return QStringLiteral("monthly");
    return QStringLiteral("daily");
}

const QList<Weekday> &weekdays() {
    static const QList<Weekday> days{
        {QStringLiteral("周一"), QStringLiteral("MON")}, {QStringLiteral("周二"), QStringLiteral("TUE")},
        {QStringLiteral("周三"), QStringLiteral("WED")}, {QStringLiteral("周四"), QStringLiteral("THU")},
        {QStringLiteral("周五"), QStringLiteral("FRI")}, {QStringLiteral("周六"), QStringLiteral("SAT")},
        {QStringLiteral("周日"), QStringLiteral("SUN")}};
    return days;
}

QString weekdayNumber(const QString &code) {
    static const QStringList order{QStringLiteral("SUN"), QStringLiteral("MON"), QStringLiteral("TUE"),
                                   QStringLiteral("WED"), QStringLiteral("THU"), QStringLiteral("FRI"),
                                   QStringLiteral("SAT")};
    // The position in SUN-first order plus one is the cron weekday number, so "SAT" at index 6
    // gives "7". An unknown code has index -1 and is sent as "2", the same as Monday.
    const qsizetype i = order.indexOf(code);
    return QString::number(i < 0 ? 2 : i + 1);
}

QString buildCronExpr(const Schedule &s) {
    // The fields are seconds, minute, hour, day of month, month and day of week, with unpadded
    // numbers. A weekly 18:05 on WED gives "0 5 18 ? * 4" and a monthly 09:30 on day 15 gives "0
    // 30 9 15 * ?". Exactly one of the two day fields carries "?", and any frequency text other
    // than weekly or monthly is treated as daily.
    const QString head = QStringLiteral("0 %1 %2 ").arg(s.time.minute).arg(s.time.hour);
    if (s.frequency == QLatin1String("weekly")) return head + QStringLiteral("? * ") + weekdayNumber(s.dayOfWeek);
    if (s.frequency == QLatin1String("monthly")) return head + QStringLiteral("%1 * ?").arg(s.dayOfMonth);
    return head + QStringLiteral("* * ?");
}

QString formatCronLabel(const Schedule &s) {
    // Both parts are zero-padded to two digits, so hour 9 and minute 5 give "09:05".
    const QString time =
        QStringLiteral("%1:%2").arg(s.time.hour, 2, 10, QLatin1Char('0')).arg(s.time.minute, 2, 10, QLatin1Char('0'));
    if (s.frequency == QLatin1String("daily")) return QStringLiteral("每天 ") + time;
    if (s.frequency == QLatin1String("weekly")) {
        QString label;
        // The last matching weekday wins. A code not in weekdays() leaves the label empty and
        // yields "每 09:30".
        for (const Weekday &d : weekdays()) {
            if (d.code == s.dayOfWeek) label = d.label;
        }
        return QStringLiteral("每") + label + QLatin1Char(' ') + time;
    }
    if (s.frequency == QLatin1String("monthly")) return QStringLiteral("每月%1号 ").arg(s.dayOfMonth) + time;
    return time;
}

QString dateText(const QDate &d) {
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// Each call checks only the named field, and an unknown key passes. Dates are compared as
// "yyyy-MM-dd" text, whose fixed width and zero padding make text order match date order, so
// nothing is parsed.
std::optional<QString> validateField(const QString &key, const CronFormValues &v, const QDate &today) {
    if (key == QLatin1String("taskName") && v.taskName.trimmed().isEmpty()) return QStringLiteral("请输入任务名称");
    if (key == QLatin1String("prompt") && v.prompt.trimmed().isEmpty()) return QStringLiteral("请输入提示词");
    if (key == QLatin1String("model") && v.model.isEmpty()) return QStringLiteral("请选择模型");
    if (key == QLatin1String("startTime")) {
        if (v.startDate.isEmpty()) return QStringLiteral("请选择开始日期");
        if (v.startDate < dateText(today)) return QStringLiteral("开始日期不能早于今天");
    }
    if (key == QLatin1String("endTime")) {
        if (v.endDate.isEmpty()) return QStringLiteral("请选择结束日期");
        // An end equal to the start fails. With no start yet, the end only has to be present.
        if (!v.startDate.isEmpty() && !(v.endDate > v.startDate)) return QStringLiteral("结束日期必须大于开始日期");
    }
    return std::nullopt;
}

QDate firstSelectableEnd(const QString &startDate, const QDate &today) {
    // Parsing with the same format rejects an empty or malformed start, and then the end picker
    // opens from today.
    const QDate start = QDate::fromString(startDate, QStringLiteral("yyyy-MM-dd"));
    return start.isValid() ? start.addDays(1) : today;
}

QDate initialPickerDate(const QString &fieldDate, const QDate &first) {
    QDate d = QDate::fromString(fieldDate, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid()) d = first;
    if (d < first) d = first;
    if (d > kLastSelectableDay) d = kLastSelectableDay;
    return d;
}

bool endSurvivesStart(const QString &endDate, const QString &newStart) {
    // This uses the same text ordering as validateField: an end equal to the new start does not
    // survive, while an empty end always does.
    return endDate.isEmpty() || endDate > newStart;
}

QString agentValueOf(const QJsonObject &choice) {
    return json::strictOptionalString(choice, QStringLiteral("value")).value_or(QString());
}

QString agentLabelOf(const QJsonObject &choice) {
    const QJsonValue label = choice.value(QStringLiteral("label"));
    // A label that is empty or not a string falls back to the choice's value.
    if (label.isString() && !label.toString().isEmpty()) return label.toString();
    return agentValueOf(choice);
}

QList<QJsonObject> uniqueAgentChoices(const QList<QJsonObject> &choices) {
    QList<QJsonObject> out;
    QSet<QString> seen;
    for (const QJsonObject &c : choices) {
        const QString value = agentValueOf(c);  // throws for a value of another kind
        // Choices with an empty or missing value are all kept, never deduplicated. Among equal
        // values, the first in server order stays.
        if (!value.isEmpty()) {
            if (seen.contains(value)) continue;
            seen.insert(value);
        }
        out.append(c);
    }
    return out;
}

namespace {
// The text of the first of `keys` that holds a text or a number.
QString textOf(const QJsonObject &o, std::initializer_list<const char *> keys) {
    for (const char *key : keys) {
        const QJsonValue v = o.value(QLatin1String(key));
        // The first key holding a string stops the search even if that string is empty. A bool,
        // null, array or object under a key moves on to the next key, and no match gives an empty
        // string.
        if (v.isString()) return v.toString();
        if (v.isDouble()) return json::toText(v);
    }
    return {};
}
}  // namespace

QString stockCodeOf(const QJsonObject &stock) {
    return textOf(stock, {"stockCode", "code"});
}
QString stockNameOf(const QJsonObject &stock) {
    return textOf(stock, {"stockName", "name"});
}
QString stockPyOf(const QJsonObject &stock) {
    return textOf(stock, {"py"});
}

QList<QJsonObject> filterStocks(const QList<QJsonObject> &stocks, const QString &query) {
    // An empty query returns the list untouched. Otherwise the query is lowered once; the name may
    // match anywhere, but the code and "py" only at their start. Query "60" keeps a code beginning
    // with 60 but not one that merely contains it.
    if (query.isEmpty()) return stocks;
    const QString q = query.toLower();
    QList<QJsonObject> out;
    for (const QJsonObject &s : stocks) {
        if (stockNameOf(s).toLower().contains(q) || stockCodeOf(s).toLower().startsWith(q) ||
            stockPyOf(s).toLower().startsWith(q))
            out.append(s);
    }
    return out;
}

QString stockLabel(const QList<QJsonObject> &stocks, const QString &code) {
    for (const QJsonObject &s : stocks) {
        // The first choice with the code supplies the name; an unmatched code is shown as it is.
        if (stockCodeOf(s) == code) return stockNameOf(s);
    }
    return code;
}

bool isNotifyProvider(const QString &provider) {
    return provider == QLatin1String("email") || provider == QLatin1String("feishu-webhook");
}

NotifyConnection notifyConnectionOf(const QString &provider, const QString &maskedDisplay) {
    NotifyConnection c;
    c.provider = provider;
    // Any provider other than "email" gets the 飞书群机器人 label. An empty masked display shows "已绑定".
    c.label = provider == QLatin1String("email") ? QStringLiteral("邮件通知") : QStringLiteral("飞书群机器人");
    c.detail = maskedDisplay.isEmpty() ? QStringLiteral("已绑定") : maskedDisplay;
    return c;
}

CreateCronTaskRequest buildCreateRequest(const CronFormValues &v, const QStringList &selectedStocks,
                                         const Schedule &schedule, const TaskTemplate &templ,
                                         const QList<NotifyConnection> &connections) {
    CreateCronTaskRequest r;
    r.taskName = v.taskName.trimmed();
    // Stocks are joined with "、", and no selection gives an empty subject.
    r.targetSubject = selectedStocks.join(QStringLiteral("、"));
    r.userPrompt = v.prompt.trimmed();
    r.agentName = v.model;
    r.cronExpr = buildCronExpr(schedule);
    r.taskStatus = 1;
    // Both dates get "T00:00:00" appended, turning the form's "yyyy-MM-dd" into a date-time text.
    r.startDate = v.startDate + QStringLiteral("T00:00:00");
    r.endDate = v.endDate + QStringLiteral("T00:00:00");
    r.nextTemplateId = templ.id;
    r.needTarget = templ.needTarget;
    QStringList channels;
    for (const NotifyConnection &c : connections) {
        // Only connections still selected become channels. With none, notifyEnabled is false and
        // notifyChannels keeps its default.
        if (c.selected) channels << c.provider;
    }
    r.notifyEnabled = !channels.isEmpty();
    if (!channels.isEmpty()) r.notifyChannels = channels;
    return r;
}
