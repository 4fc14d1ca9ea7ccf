// The task detail drawer: its formatters (dates, cron schedules, push channels), the detail merged
// with the row, the drawer against the stand-in (rows, failure, closing, a late answer), its size,
// and screenshots over the task page in both themes.
#include "design/widgets/styled_text.h"
#include "features/tasks/task_detail_drawer.h"
#include "features/tasks/task_detail_rules.h"
#include "features/tasks/task_row_style.h"
#include "features/tasks/task_rules.h"
#include "features/tasks/tasks_page.h"
#include "screenshot.h"
#include "standin/task_state.h"
#include "task_fakes.h"
#include "tasks_page_host.h"
#include "test_env.h"
#include "test_main.h"
#include "user_input.h"

#include <QAbstractButton>
#include <QCoro/QCoroSignal>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

// Registers TaskItem as a metatype so that content_data can use it as a QTest column type and
// content() can QFETCH it.
Q_DECLARE_METATYPE(TaskItem)

namespace {

// A JSON value from its text; "<absent>" stands for a missing key.
QJsonValue jsonOf(const QString &text) {
    // Returns an undefined value, which is what QJsonObject::value gives for a missing key. The
    // formatters therefore see an absent field exactly as they would in real JSON.
    if (text == QLatin1String("<absent>")) return QJsonValue(QJsonValue::Undefined);
    // QJsonDocument::fromJson only accepts an object or an array at the top level, so the text is
    // wrapped in brackets. This lets bare scalars parse too: "0.0" becomes [0.0], and the one
    // element is taken out.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + text.toUtf8() + "]");
    // A typo in a table, or text holding more than one value such as "1, 2", stops the whole run.
    // Without this, the row would silently compare against a null value.
    if (!doc.isArray() || doc.array().size() != 1) qFatal("bad JSON in a table: %s", qPrintable(text));
    return doc.array().first();
}

// Flattens the rows, in order, into "label=value" strings. A failing QCOMPARE against a
// QStringList then prints the row that differs.
QStringList shown(const TaskDetailContent &c) {
    QStringList out;
    for (const TaskDetailRow &r : c.rows) out << r.label + QLatin1Char('=') + r.value;
    return out;
}

// Finds the demo row whose taskId matches and converts it with TaskItem::fromJson. qFatal after
// the loop does not return, so no value is needed when nothing matches.
TaskItem demoRow(const QString &taskId) {
    for (const QJsonValue &v : standin::demoTaskRows()) {
        if (v.toObject().value(QStringLiteral("taskId")).toString() == taskId) return TaskItem::fromJson(v.toObject());
    }
    qFatal("no demo row %s", qPrintable(taskId));
}

// A page-sized host for one drawer, in a shown window.
struct Host {
    // The page is owned here and the drawer is parented to it, so destroying the Host also
    // destroys the drawer.
    std::unique_ptr<QWidget> page = std::make_unique<QWidget>();
    // Counts closeRequested emissions. The Host never hides or deletes the drawer on that signal,
    // so `closing` can click several close targets on the same drawer.
    int closed = 0;
    // A QPointer becomes null once the drawer is deleted, which `lateAnswer` checks.
    QPointer<TaskDetailDrawer> drawer;

    // An empty fetch leaves the drawer to ask the test environment's server, as `drawerOnStandin`
    // shows through the request path. A given fetch replaces that server call.
    explicit Host(const TaskItem &task, TaskDetailFetch fetch = {}, QSize size = {1000, 800}) {
        // The page is sized and shown before the drawer exists. `panelSize` expects the drawer to
        // cover exactly this rectangle.
        page->resize(size);
        page->show();
        drawer = new TaskDetailDrawer(page.get(), task, std::move(fetch));
        // The drawer is the context object, so the connection goes away with the drawer. The
        // captured `this` is only used while the Host still owns the page.
        QObject::connect(drawer, &TaskPageLayer::closeRequested, drawer, [this] { ++closed; });
        drawer->show();
    }
};

}  // namespace

// Each private slot is one test case, and a slot ending in _data supplies the table rows for the
// slot of the same name.
class TestTaskDetail : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The expressions carry seconds first, then minutes, hours, day of month, month, day of week
    // and an optional year. For example, "0 30 9 ? * 2" reads as minute 30, hour 9, weekday 2,
    // giving 每周一 09:30. The rows expect 1 to mean Sunday and 7 Saturday. Weekday 9 and weekday
    // names give a "?" placeholder.
    void cronLabels_data() {
        QTest::addColumn<QString>("expr");
        QTest::addColumn<QString>("label");
        QTest::newRow("weekly, Monday") << "0 30 9 ? * 2"
                                        << "每周一 09:30";
        QTest::newRow("weekly, Sunday is 1") << "0 0 21 ? * 1"
                                             << "每周日 21:00";
        QTest::newRow("weekly, Saturday is 7") << "0 5 7 ? * 7"
                                               << "每周六 07:05";
        QTest::newRow("weekday 9") << "0 30 9 ? * 9"
                                   << "每周? 09:30";
        QTest::newRow("weekday by name") << "0 0 16 ? * FRI"
                                         << "每周? 16:00";
        QTest::newRow("monthly") << "0 0 8 15 * ?"
                                 << "每月15号 08:00";
        QTest::newRow("monthly, last day") << "0 0 18 L * ?"
                                           << "每月最后一天 18:00";
        QTest::newRow("daily") << "0 5 18 * * ?"
                               << "每天 18:05";
        // A seventh (year) field is left out of the label.
        QTest::newRow("daily, with a year field") << "0 45 8 * * ? 2025"
                                                  << "每天 08:45";
        // Anything that is not six or seven fields, such as a five-field expression or plain
        // words, comes back unchanged. Empty text becomes "-".
        QTest::newRow("five fields: as stored") << "30 9 * * ?"
                                                << "30 9 * * ?";
        QTest::newRow("empty") << ""
                               << "-";
        QTest::newRow("not a cron text") << "每天早上"
                                         << "每天早上";
    }
    void cronLabels() {
        QFETCH(QString, expr);
        QFETCH(QString, label);
        QCOMPARE(formatCronExpr(expr), label);
    }

    // Only well-formed yyyy-MM-dd prefixes are cut to the date. The offset is not applied:
    // "2025-03-01T00:30:00+08:00" keeps 03-01 and does not move to the previous day in UTC.
    // Single-digit parts, impossible days and words are returned unchanged.
    void dates_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("date");
        QTest::newRow("date-time with a fraction") << "2024-05-01T00:00:00.000"
                                                   << "2024-05-01";
        QTest::newRow("date") << "2025-03-01"
                              << "2025-03-01";
        QTest::newRow("blank and seconds") << "2025-12-31 23:59:59"
                                           << "2025-12-31";
        QTest::newRow("offset: the day it states") << "2025-03-01T00:30:00+08:00"
                                                   << "2025-03-01";
        QTest::newRow("empty") << ""
                               << "-";
        QTest::newRow("single digits: as it came") << "2024-5-1"
                                                   << "2024-5-1";
        QTest::newRow("impossible day: as it came") << "2024-02-30"
                                                    << "2024-02-30";
        QTest::newRow("words: as they came") << "长期有效"
                                             << "长期有效";
    }
    void dates() {
        QFETCH(QString, text);
        QFETCH(QString, date);
        QCOMPARE(formatDetailDate(text), date);
    }

    // The flag turns the label off only for a JSON false or a numeric zero (0, 0.0), and off wins
    // even with no channels. Channels may come as a list, as comma-separated text, or as text
    // holding a JSON list. Known names map to Chinese labels and are joined with "、".
    void notifyLabels_data() {
        QTest::addColumn<QString>("enabled");   // JSON, or "<absent>"
        QTest::addColumn<QString>("channels");  // JSON, or "<absent>"
        QTest::addColumn<QString>("label");
        QTest::newRow("off as 0, channels listed") << "0"
                                                   << R"(["email"])"
                                                   << "关闭";
        QTest::newRow("off as false") << "false"
                                      << R"(["email", "sms"])"
                                      << "关闭";
        QTest::newRow("off as 0.0") << "0.0"
                                    << R"(["email"])"
                                    << "关闭";
        // A string "0" is not a numeric zero, so the channels are still listed.
        QTest::newRow("the text 0 is not off") << R"("0")"
                                               << R"(["sms"])"
                                               << "短信";
        QTest::newRow("no flag, a list") << "<absent>"
                                         << R"(["email", "feishu-webhook"])"
                                         << "邮件、飞书";
        // Comma text is split, each part is trimmed, and empty parts such as the one between ",,"
        // are dropped.
        QTest::newRow("comma text, trimmed") << "true"
                                             << R"(" email ,, sms ")"
                                             << "邮件、短信";
        // The C++ escaping produces a JSON string whose content is itself a JSON array of objects.
        // That content is parsed before names are looked up.
        QTest::newRow("JSON text of objects") << "1"
                                              << "\"[{\\\"name\\\": \\\"email\\\"}]\""
                                              << "邮件";
        // Inside JSON text, a number is rendered as its text ("3") while null is dropped. In a
        // real list, by contrast (see the row two below), only texts and objects count.
        QTest::newRow("JSON text: other elements as text") << "1"
                                                           << "\"[\\\"wechat\\\", 3, null]\""
                                                           << "微信、3";
        // Text that starts with "[" but does not parse is shown whole, bracket included, rather
        // than split on commas.
        QTest::newRow("bad [ text shown whole") << "<absent>"
                                                << "\"[email, wecom\""
                                                << "[email, wecom";
        // An object is named by "name", then "channelType", then "type". So {"name": "wecom",
        // "type": "x"} gives 企业微信, and the empty object adds nothing.
        QTest::newRow("objects: name, channelType, type")
            << "true"
            << R"([{"channelType": "dingtalk"}, {"type": "wechat"}, {"name": "wecom", "type": "x"}, {}])"
            << "钉钉、微信、企业微信";
        QTest::newRow("list: only texts and objects count") << "true"
                                                            << R"([1, "sms", null, true])"
                                                            << "短信";
        // Matching is case-sensitive: "Email" stays as written, "slack" is unknown and kept, and
        // only lowercase "webhook" maps to "Webhook".
        QTest::newRow("names match exactly") << "true"
                                             << R"(["Email", "slack", "webhook"])"
                                             << "Email、slack、Webhook";
        // An empty list, empty JSON text, a missing key and null channels all give "-" when the
        // flag does not say off.
        QTest::newRow("empty list") << "true"
                                    << "[]"
                                    << "-";
        QTest::newRow("empty JSON text") << "true"
                                         << R"("[]")"
                                         << "-";
        QTest::newRow("no channels") << "true"
                                     << "<absent>"
                                     << "-";
        QTest::newRow("null channels") << "<absent>"
                                       << "null"
                                       << "-";
        QTest::newRow("off wins over no channels") << "false"
                                                   << "<absent>"
                                                   << "关闭";
    }
    void notifyLabels() {
        QFETCH(QString, enabled);
        QFETCH(QString, channels);
        QFETCH(QString, label);
        QCOMPARE(notifyChannelsLabel(jsonOf(enabled), jsonOf(channels)), label);
    }

    // The detail object takes precedence over the row field by field. A null or missing detail
    // value falls back to the row's value.
    void content_data() {
        QTest::addColumn<TaskItem>("row");
        QTest::addColumn<QString>("detail");  // JSON object
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("rows");

        TaskItem cron = Row("cron-7").cron(7).name("茅台深度").start("2025-03-05 09:07:02").status(TaskStatus::running);
        cron.target = QStringLiteral("600519");
        cron.agentName = QStringLiteral("Fundamental-Equity-Research-Agent");
        cron.cronExpr = QStringLiteral("0 30 9 ? * 2");
        cron.startDate = QStringLiteral("2024-05-01T00:00:00.000");
        // With an empty detail, start date 2024-05-01T00:00:00.000 is cut to the day and the
        // missing end date shows "-". Start time 09:07:02 loses its seconds, giving 09:07. The row
        // has no channels, so push shows "-".
        QTest::newRow("the row alone") << cron << "{}"
                                       << "茅台深度"
                                       << QStringList{"任务来源=定时任务",
                                                      "分析标的=600519",
                                                      "智能体=Fundamental-Equity-Research-Agent",
                                                      "推送渠道=-",
                                                      "执行频率=每周一 09:30",
                                                      "生效日期=2024-05-01 至 -",
                                                      "开始时间=2025-03-05 09:07",
                                                      "结束时间=-"};
        // Every field here wins over the row except startTime: the shown start stays the row's
        // 2025-03-05 09:07, not 2030. The display name also wins over agentName "X".
        QTest::newRow("the detail first")
            << cron << R"({"taskName": "新名称", "targetSubject": "000858", "agentDisplayName": "基本面研究智能体",
                   "agentName": "X", "cronExpr": "0 0 8 15 * ?", "startDate": "2025-01-01", "endDate": "2025-12-31",
                   "notifyEnabled": true, "notifyChannels": ["email"], "startTime": "2030-01-01 00:00:00"})"
            << "新名称" << QStringList{"任务来源=定时任务",         "分析标的=000858",
                                       "智能体=基本面研究智能体",   "推送渠道=邮件",
                                       "执行频率=每月15号 08:00",   "生效日期=2025-01-01 至 2025-12-31",
                                       "开始时间=2025-03-05 09:07", "结束时间=-"};
        QTest::newRow("null detail values fall back to the row")
            << cron << R"({"taskName": null, "targetSubject": null, "agentName": null, "cronExpr": null})"
            << "茅台深度"
            << QStringList{"任务来源=定时任务",
                           "分析标的=600519",
                           "智能体=Fundamental-Equity-Research-Agent",
                           "推送渠道=-",
                           "执行频率=每周一 09:30",
                           "生效日期=2024-05-01 至 -",
                           "开始时间=2025-03-05 09:07",
                           "结束时间=-"};
        // An empty display name falls back to the detail's own agentName, not the row's agent. A
        // notifyEnabled of 0 turns push off.
        QTest::newRow("empty display name: the detail's internal name")
            << cron
            << R"({"agentDisplayName": "", "agentName": "Technical-Analysis-Trading-Agent", "notifyEnabled": 0})"
            << "茅台深度"
            << QStringList{"任务来源=定时任务",
                           "分析标的=600519",
                           "智能体=Technical-Analysis-Trading-Agent",
                           "推送渠道=关闭",
                           "执行频率=每周一 09:30",
                           "生效日期=2024-05-01 至 -",
                           "开始时间=2025-03-05 09:07",
                           "结束时间=-"};
        // A schedule whose year field is 2099 drops both the frequency row and the validity row,
        // leaving six rows.
        QTest::newRow("year 2099 hides two rows")
            << cron << R"({"cronExpr": "0 0 9 1 1 ? 2099"})"
            << "茅台深度"
            << QStringList{"任务来源=定时任务", "分析标的=600519",           "智能体=Fundamental-Equity-Research-Agent",
                           "推送渠道=-",        "开始时间=2025-03-05 09:07", "结束时间=-"};

        // A manual task has no schedule rows. An empty target and a non-string display name (5)
        // both show "-". The trailing Z is not converted, so 09:07:02Z still shows 09:07, and an
        // empty end shows "-".
        TaskItem manual = Row("7001").name("手动分析").start("2025-03-05T09:07:02Z").end("");
        manual.taskSource = TaskSource::manual;
        QTest::newRow("manual, no schedule, empty values")
            << manual << R"({"targetSubject": "", "agentDisplayName": 5})"
            << "手动分析" << QStringList{"任务来源=手动任务",         "分析标的=-", "智能体=-", "推送渠道=-",
                                         "开始时间=2025-03-05 09:07", "结束时间=-"};
    }
    void content() {
        QFETCH(TaskItem, row);
        QFETCH(QString, detail);
        QFETCH(QString, title);
        QFETCH(QStringList, rows);
        // The status is always taken from the row, since the detail cannot change it.
        const TaskDetailContent c = taskDetailContent(row, QJsonDocument::fromJson(detail.toUtf8()).object());
        QCOMPARE(c.title, title);
        QCOMPARE(c.status, row.status);
        QCOMPARE(shown(c), rows);
    }

    // The drawer opens with a spinner, asks the stand-in once and shows its detail merged with the row.
    void drawerOnStandin() {
        testenv::TestEnv env;
        const TaskItem row = demoRow(QStringLiteral("cron-101"));
        Host host(row);
        // The fetch does not answer synchronously, so right after construction the drawer is still
        // loading. QTRY_COMPARE then spins the event loop until the answer is shown.
        QCOMPARE(host.drawer->phase(), TaskDetailDrawer::Phase::loading);
        QTRY_COMPARE(host.drawer->phase(), TaskDetailDrawer::Phase::shown);
        // Task id "cron-101" is requested as detail/101, so the "cron-" prefix is not sent.
        QCOMPARE(env.server().requests().last().path, QStringLiteral("/api/task-center/detail/101"));

        QStringList rows;
        // The rows are read from the row views on screen, not from content(). Start and end times
        // are compared through formatTaskTime, so the demo's times are not written into the test.
        for (TaskDetailRowView *v : host.drawer->rowViews()) rows << v->label() + QLatin1Char('=') + v->value();
        QCOMPARE(rows, (QStringList{"任务来源=定时任务", "分析标的=600519", "智能体=基本面研究智能体",
                                    "推送渠道=邮件、飞书", "执行频率=每天 09:30", "生效日期=2025-03-01 至 2025-12-31",
                                    QStringLiteral("开始时间=") + formatTaskTime(row.startTime),
                                    QStringLiteral("结束时间=") + formatTaskTime(row.endTime)}));
        // The status badge and the title exist in the shown phase. `failedLoad` checks that the
        // badge is absent after a failure.
        auto *badge = host.drawer->findChild<TaskStatusBadge *>();
        QVERIFY(badge);
        QCOMPARE(badge->status(), row.status);
        QCOMPARE(host.drawer->findChild<StyledText *>(QStringLiteral("TaskDetailTitle"))->text(), row.taskName);
    }

    // The demo's other cron tasks give the other push labels and the parked schedule.
    void standinLabels_data() {
        QTest::addColumn<QString>("taskId");
        QTest::addColumn<QString>("push");
        QTest::addColumn<bool>("scheduleShown");
        QTest::newRow("off") << "cron-113"
                             << "关闭" << true;
        QTest::newRow("comma text") << "cron-107"
                                    << "邮件、短信" << true;
        QTest::newRow("JSON text of objects") << "cron-104"
                                              << "邮件、钉钉" << true;
        QTest::newRow("bad [ text") << "cron-103"
                                    << "[email, wecom" << true;
        // The parked 2099 task and the manual task show neither the frequency nor the validity
        // row.
        QTest::newRow("parked in 2099") << "cron-112"
                                        << "关闭" << false;
        QTest::newRow("manual, empty list") << "7011"
                                            << "-" << false;
    }
    void standinLabels() {
        QFETCH(QString, taskId);
        QFETCH(QString, push);
        QFETCH(bool, scheduleShown);
        // Each data row gets its own environment and drawer, so the rows do not share requests.
        testenv::TestEnv env;
        Host host(demoRow(taskId));
        QTRY_COMPARE(host.drawer->phase(), TaskDetailDrawer::Phase::shown);
        QStringList labels;
        QString pushShown;
        for (const TaskDetailRow &r : host.drawer->content().rows) {
            labels << r.label;
            if (r.label == QStringLiteral("推送渠道")) pushShown = r.value;
        }
        // Without this guard, the rows expecting no schedule would pass their label checks even
        // with no rows at all.
        QVERIFY2(!labels.isEmpty(), "no rows");
        QCOMPARE(pushShown, push);
        QCOMPARE(labels.contains(QStringLiteral("执行频率")), scheduleShown);
        QCOMPARE(labels.contains(QStringLiteral("生效日期")), scheduleShown);
    }

    // The agent row falls back to the internal name when the detail has no display name.
    void internalAgentName() {
        testenv::TestEnv env;
        Host host(demoRow(QStringLiteral("cron-104")));
        QTRY_COMPARE(host.drawer->phase(), TaskDetailDrawer::Phase::shown);
        // Index 2 is the third row, after source and target. The whole row is compared, label
        // included.
        QCOMPARE(
            host.drawer->content().rows.at(2),
            (TaskDetailRow{QStringLiteral("智能体"), QStringLiteral("Market-Sentiment-Capital-Flow-Analysis-Agent")}));
    }

    // A failed detail request shows "加载详情失败" and none of the row's values; it is logged.
    void failedLoad() {
        testenv::TestEnv env;
        // Only the id is changed: the row still holds values, and the test checks that none of
        // them appear once the request for the unknown id fails.
        TaskItem row = demoRow(QStringLiteral("cron-101"));
        row.taskId = QStringLiteral("cron-999");
        Host host(row);
        QTRY_COMPARE(host.drawer->phase(), TaskDetailDrawer::Phase::failed);
        QCOMPARE(host.drawer->errorText(), QStringLiteral("加载详情失败"));
        QVERIFY(host.drawer->rowViews().isEmpty());
        QVERIFY(!host.drawer->findChild<TaskStatusBadge *>());
        // The failure is logged exactly once.
        QCOMPARE(env.logLines().filter(QStringLiteral("[ERROR] [TaskDetail] 加载详情失败")).size(), 1);
    }

    // The cross, "关闭" and a tap on the dimmed area close it; a tap on the panel does not.
    void closing() {
        testenv::TestEnv env(false);
        auto gate = std::make_shared<TaskEndSignal>();
        // The fetch ignores the id and waits for the gate, so the drawer stays loading through
        // every click. Closing must therefore work before the detail arrives. Sharing the gate
        // keeps it alive in the copy of the lambda held by the drawer.
        const auto held = [gate](QString) -> QCoro::Task<QJsonObject> {
            co_await qCoro(gate.get(), &TaskEndSignal::ended);
            co_return QJsonObject();
        };
        Host host(Row("7001"), held);
        TaskDetailDrawer *d = host.drawer;
        const QRect panel = d->cardGeometry();
        // A click inside the card must not request closing.
        QVERIFY(userinput::click(d, {}, panel.center()));
        QCOMPARE(host.closed, 0);
        QVERIFY(userinput::click(d->closeButton()));
        QCOMPARE(host.closed, 1);
        QVERIFY(userinput::click(d->footerButton()));
        QCOMPARE(host.closed, 2);
        // x is half of the card's left edge, so the click lands in the dimmed strip left of the
        // card. For example, a 1000-wide page with a 520-wide card puts the card at 240 and the
        // click at 120.
        QVERIFY(userinput::click(d, {}, QPoint(panel.left() / 2, 10)));
        QCOMPARE(host.closed, 3);
        QCOMPARE(d->closeButton()->toolTip(), QStringLiteral("关闭"));
        // Close requests do not cancel the pending fetch. After the gate opens, the empty detail
        // still brings the drawer to shown.
        QCOMPARE(d->phase(), TaskDetailDrawer::Phase::loading);
        Q_EMIT gate->ended();
        QTRY_COMPARE(d->phase(), TaskDetailDrawer::Phase::shown);
    }

    // A detail that arrives after the drawer went changes nothing (and does not crash).
    void lateAnswer() {
        testenv::TestEnv env(false);
        auto gate = std::make_shared<TaskEndSignal>();
        bool asked = false, answered = false;
        // `asked` and `answered` are captured by reference; they live in this test function's
        // frame.
        const auto held = [gate, &asked, &answered](QString) -> QCoro::Task<QJsonObject> {
            asked = true;
            co_await qCoro(gate.get(), &TaskEndSignal::ended);
            answered = true;
            co_return QJsonObject{{QStringLiteral("taskName"), QStringLiteral("迟到")}};
        };
        auto host = std::make_unique<Host>(Row("7001"), held);
        // The fetch is started during construction, since `asked` is already true here.
        QVERIFY(asked);
        // The drawer is deleted while its fetch is suspended. The resumed coroutine then returns a
        // detail with no drawer left to receive it.
        delete host->drawer.data();
        Q_EMIT gate->ended();
        // Runs the pending events so the coroutine finishes. `answered` proves it really resumed
        // after the drawer was gone.
        drainEvents();
        QVERIFY(answered);
        QVERIFY(!host->drawer);
    }

    // 520 wide and at most 85 % of the window's height; narrower windows keep a margin.
    void panelSize_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("maxHeight");
        QTest::newRow("wide") << QSize(1200, 800) << 520 << 680;
        QTest::newRow("short") << QSize(1200, 400) << 520 << 340;
        QTest::newRow("narrow") << QSize(500, 800) << 468 << 680;
    }
    void panelSize() {
        QFETCH(QSize, window);
        QFETCH(int, width);
        QFETCH(int, maxHeight);
        testenv::TestEnv env;
        Host host(demoRow(QStringLiteral("cron-101")), {}, window);
        QTRY_COMPARE(host.drawer->phase(), TaskDetailDrawer::Phase::shown);
        // The drawer covers the whole page from the origin, and the card sits inside it.
        QCOMPARE(host.drawer->geometry(), QRect(QPoint(0, 0), window));
        const QRect panel = host.drawer->cardGeometry();
        QCOMPARE(panel.width(), width);
        // Only an upper bound is checked, since the content decides the card's actual height.
        QVERIFY2(panel.height() <= maxHeight, qPrintable(QString::number(panel.height())));
        // The card is centred horizontally: for 1200 wide, the left edge is (1200 − 520) / 2 =
        // 340.
        QCOMPARE(panel.left(), (window.width() - width) / 2);
    }

    // The drawer over the task list, loaded from the stand-in, and its failed state.
    void screenshots() {
        MIREL_PICTURES_ONLY();
        testenv::TestEnv env;
        // Returns a builder rather than a widget; `renderBoth` calls it to get a page. `loaded`
        // chooses which final phase to wait for.
        const auto make = [](const QString &taskId, bool loaded) {
            return [=]() -> QWidget * {
                auto backend = std::make_shared<FakeTaskBackend>();
                // The fake list ignores its arguments. It returns the first ten demo rows, with
                // the total of all rows, so the page shows more rows exist.
                backend->autoList = [](int, std::optional<QString>) {
                    QList<TaskItem> rows;
                    for (const QJsonValue &v : standin::demoTaskRows()) rows << TaskItem::fromJson(v.toObject());
                    TaskListResponse r;
                    r.items = rows.mid(0, 10);
                    r.total = rows.size();
                    return r;
                };
                backend->autoTemplates = [] { return QList<TaskTemplate>{}; };
                auto *page = new TasksPage(testTasksPageOptions(backend));
                // The height is fixed at 760, and the width of 1200 matches the width passed to
                // `renderBoth`.
                page->setFixedHeight(760);
                page->resize(1200, 760);
                page->state()->start();
                // Lets the list load before the detail is opened over it.
                drainEvents();
                TaskItem row = demoRow(QStringLiteral("cron-101"));
                // The demo row is reused under a new id: "cron-101" loads, while "cron-999" makes
                // the request fail.
                row.taskId = taskId;
                page->state()->openDetail(row);
                auto *drawer = qobject_cast<TaskDetailDrawer *>(page->overlay(QStringLiteral("detail")));
                const auto done = loaded ? TaskDetailDrawer::Phase::shown : TaskDetailDrawer::Phase::failed;
                // Waits up to 5000 ms. On a timeout it only warns, and the picture is still taken
                // in whatever phase the drawer reached.
                if (!drawer || !QTest::qWaitFor([&] { return drawer->phase() == done; }, 5000))
                    qWarning("the drawer did not load");
                return page;
            };
        };
        const auto [light, dark] =
            screenshot::renderBoth(make(QStringLiteral("cron-101"), true), QStringLiteral("task_detail_drawer"), 1200);
        // The light and dark pictures must differ, which shows the theme was applied.
        QVERIFY(light != dark);
        screenshot::renderBoth(make(QStringLiteral("cron-999"), false), QStringLiteral("task_detail_failed"), 1200);
    }
};

MIREL_TEST_MAIN(TestTaskDetail)
#include "tst_task_detail.moc"
