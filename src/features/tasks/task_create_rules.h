#pragma once

// The rules of task creation without state: the template card's icon and schedule label, the
// form's prefill from a template, the six-field cron expression and its label, the field checks
// and date bounds, the agent and stock choices, and the registration body.

#include "data/models/task_models.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// ---- template picker ----

enum class TemplateIcon { sentiment, stock, industry, valuation, technical, strategy, portfolio, general };
// The first keyword group the lower-cased category contains; `general` for none or an empty text.
TemplateIcon templateCategoryIcon(const QString &category);
char16_t templateIconGlyph(TemplateIcon icon);
// "DAY" → "每日", "WEEK" → "每周", "MONTH" → "每月", another text as it is.
QString scheduleLabel(const QString &cronType);

// ---- prefill ----

struct ClockTime {
    int hour = 9;
    int minute = 0;
    bool operator==(const ClockTime &) const = default;
};
// "HH:mm" of a template: exactly two parts, each read as a number (9 and 0 when not one). A time
// outside 00:00–23:59 falls back to 09:00, so no invalid schedule is sent.
ClockTime parseDefaultTime(const QString &text);
// "DAY" → "daily", "WEEK" → "weekly", "MONTH" → "monthly"; any other or empty text → "daily".
QString frequencyOf(const QString &cronType);

// ---- schedule ----

struct Weekday {
    QString label;  // "周一"
    QString code;   // "MON"
};
const QList<Weekday> &weekdays();
QString weekdayNumber(const QString &code);  // "MON" → "2" … "SUN" → "1"; another code → "2"

struct Schedule {
    QString frequency = QStringLiteral("daily");  // "daily", "weekly", "monthly"
    QString dayOfWeek = QStringLiteral("MON");
    int dayOfMonth = 1;
    ClockTime time;
};
// Seconds first: "0 <minute> <hour> * * ?", "0 <minute> <hour> ? * <weekday>", "0 <minute> <hour> <day> * ?".
QString buildCronExpr(const Schedule &s);
// "每天 09:30", "每周一 09:30", "每月15号 18:05"; the time alone for another frequency.
QString formatCronLabel(const Schedule &s);

// ---- checks and dates ----

struct CronFormValues {
    QString taskName, prompt, model, startDate, endDate;  // dates as "yyyy-MM-dd", empty when none
};
// The message of one field key ("taskName", "prompt", "model", "startTime", "endTime"), none when it passes.
std::optional<QString> validateField(const QString &key, const CronFormValues &v, const QDate &today);
inline const QDate kLastSelectableDay{2100, 12, 31};
QString dateText(const QDate &d);  // "yyyy-MM-dd"
// The first day the end field offers: the day after a readable start, else today.
QDate firstSelectableEnd(const QString &startDate, const QDate &today);
// Where a picker opens: the field's date, else the first day, moved into [first, kLastSelectableDay].
QDate initialPickerDate(const QString &fieldDate, const QDate &first);
// A new start empties an end that does not sort after it.
bool endSurvivesStart(const QString &endDate, const QString &newStart);

// ---- choices ----

// The agent choices in server order, each non-empty "value" once; a "value" that is present but no
// text fails the whole list (json::KindError).
QList<QJsonObject> uniqueAgentChoices(const QList<QJsonObject> &choices);
QString agentValueOf(const QJsonObject &choice);
QString agentLabelOf(const QJsonObject &choice);  // "label", else the value

// A stock choice: "stockCode" else "code", "stockName" else "name", "py"; a number counts as its text.
QString stockCodeOf(const QJsonObject &stock);
QString stockNameOf(const QJsonObject &stock);
QString stockPyOf(const QJsonObject &stock);
// Every choice for an empty query; else those whose name contains it, or whose code or pinyin
// initials start with it (all lower-cased), in the given order.
QList<QJsonObject> filterStocks(const QList<QJsonObject> &stocks, const QString &query);
// The chip of a chosen code: the name of the choice with that code, else the code.
QString stockLabel(const QList<QJsonObject> &stocks, const QString &code);

// ---- registration ----

struct NotifyConnection {
    QString provider;  // "email" or "feishu-webhook"
    QString label;     // "邮件通知" / "飞书群机器人"
    QString detail;    // the masked address, or "已绑定"
    bool selected = true;
    bool operator==(const NotifyConnection &) const = default;
};
NotifyConnection notifyConnectionOf(const QString &provider, const QString &maskedDisplay);
bool isNotifyProvider(const QString &provider);

CreateCronTaskRequest buildCreateRequest(const CronFormValues &v, const QStringList &selectedStocks,
                                         const Schedule &schedule, const TaskTemplate &templ,
                                         const QList<NotifyConnection> &connections);
