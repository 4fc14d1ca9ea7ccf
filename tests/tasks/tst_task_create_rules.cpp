// Task creation without state: category icons and schedule labels of the template cards, the
// prefill, the cron expression and its label, the field checks and date bounds, the agent and
// stock choices, and the registration body as it is sent.
#include "features/tasks/task_create_rules.h"
#include "test_main.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

// Lets TemplateIcon serve as a QTest data column.
Q_DECLARE_METATYPE(TemplateIcon)

namespace {
// Parses text into a JSON object. Text that is not an object gives an empty QJsonObject.
QJsonObject obj(const char *json) {
    return QJsonDocument::fromJson(json).object();
}
QList<QJsonObject> objs(const char *json) {
    QList<QJsonObject> out;
    for (const QJsonValue &v : QJsonDocument::fromJson(json).array()) out << v.toObject();
    return out;
}
// Goes through stockCodeOf, so items keyed "code" are listed the same way as "stockCode" ones.
QStringList codesOf(const QList<QJsonObject> &stocks) {
    QStringList out;
    for (const QJsonObject &s : stocks) out << stockCodeOf(s);
    return out;
}
// A fixed "today" keeps the date checks independent of the day the test runs.
const QDate kToday(2025, 3, 5);
}  // namespace

class TestTaskCreateRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Keyword order matters. "个股舆情" contains both the stock and the sentiment keyword yet gets
    // sentiment, so sentiment is tested first. English keywords match in any case, as with
    // "VALUATION". "市场情绪" matches no keyword and falls to general, as does an empty category.
    void categoryIcon_data() {
        QTest::addColumn<QString>("category");
        QTest::addColumn<TemplateIcon>("icon");
        QTest::newRow("舆情") << "市场舆情" << TemplateIcon::sentiment;
        QTest::newRow("个股舆情: row 1 first") << "个股舆情" << TemplateIcon::sentiment;
        QTest::newRow("市场监控") << "市场监控" << TemplateIcon::sentiment;
        QTest::newRow("Sentiment, any case") << "Market Sentiment" << TemplateIcon::sentiment;
        QTest::newRow("个股") << "个股研究" << TemplateIcon::stock;
        QTest::newRow("财报") << "财报解读" << TemplateIcon::stock;
        QTest::newRow("financial") << "Financial" << TemplateIcon::stock;
        QTest::newRow("行业") << "行业研究" << TemplateIcon::industry;
        QTest::newRow("产业") << "产业链" << TemplateIcon::industry;
        QTest::newRow("估值") << "估值分析" << TemplateIcon::valuation;
        QTest::newRow("valuation") << "VALUATION" << TemplateIcon::valuation;
        QTest::newRow("技术") << "技术分析" << TemplateIcon::technical;
        QTest::newRow("量化") << "量化策略" << TemplateIcon::strategy;
        QTest::newRow("选股") << "多因子选股" << TemplateIcon::strategy;
        QTest::newRow("Portfolio Risk") << "Portfolio Risk" << TemplateIcon::portfolio;
        QTest::newRow("组合") << "组合管理" << TemplateIcon::portfolio;
        QTest::newRow("市场情绪: no keyword") << "市场情绪" << TemplateIcon::general;
        QTest::newRow("empty") << "" << TemplateIcon::general;
    }
    void categoryIcon() {
        QFETCH(QString, category);
        QFETCH(TemplateIcon, icon);
        QCOMPARE(templateCategoryIcon(category), icon);
    }
    // Walks every value from 0 up to general, so it relies on general being the highest value. It
    // checks that each icon maps to a glyph no other icon uses.
    void iconsDiffer() {
        QSet<char16_t> glyphs;
        for (int i = 0; i <= int(TemplateIcon::general); ++i) glyphs.insert(templateIconGlyph(TemplateIcon(i)));
        QCOMPARE(glyphs.size(), int(TemplateIcon::general) + 1);
    }

    // Only the upper-case DAY, WEEK and MONTH get labels. Any other type, lower case included, is
    // shown as it stands, and its frequency falls back to daily.
    void schedule_data() {
        QTest::addColumn<QString>("cronType");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("frequency");
        QTest::newRow("DAY") << "DAY"
                             << "每日"
                             << "daily";
        QTest::newRow("WEEK") << "WEEK"
                              << "每周"
                              << "weekly";
        QTest::newRow("MONTH") << "MONTH"
                               << "每月"
                               << "monthly";
        QTest::newRow("HOUR") << "HOUR"
                              << "HOUR"
                              << "daily";
        QTest::newRow("lower case is another type") << "day"
                                                    << "day"
                                                    << "daily";
    }
    void schedule() {
        QFETCH(QString, cronType);
        QFETCH(QString, label);
        QFETCH(QString, frequency);
        QCOMPARE(scheduleLabel(cronType), label);
        QCOMPARE(frequencyOf(cronType), frequency);
    }

    // Anything that does not parse as H:M within range gives 9:00. A bad hour resets both fields,
    // so "25:70" gives 9:00. A bad minute alone keeps the hour, so "8:xx" gives 8:00. Single
    // digits are accepted, so "7:5" gives 7:05. A third part, as in "10:30:00", is rejected.
    void defaultTime_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::newRow("09:30") << "09:30" << 9 << 30;
        QTest::newRow("7:5") << "7:5" << 7 << 5;
        QTest::newRow("23:59") << "23:59" << 23 << 59;
        QTest::newRow("00:00") << "00:00" << 0 << 0;
        QTest::newRow("10:30:00: three parts") << "10:30:00" << 9 << 0;
        QTest::newRow("9: one part") << "9" << 9 << 0;
        QTest::newRow("ab:cd") << "ab:cd" << 9 << 0;
        QTest::newRow("8:xx: the minute alone falls back") << "8:xx" << 8 << 0;
        QTest::newRow("25:70: out of range") << "25:70" << 9 << 0;
        QTest::newRow("24:00: out of range") << "24:00" << 9 << 0;
        QTest::newRow("12:60: out of range") << "12:60" << 9 << 0;
        QTest::newRow("-1:30: out of range") << "-1:30" << 9 << 0;
        QTest::newRow("empty") << "" << 9 << 0;
    }
    void defaultTime() {
        QFETCH(QString, text);
        QFETCH(int, hour);
        QFETCH(int, minute);
        QCOMPARE(parseDefaultTime(text), (ClockTime{hour, minute}));
    }

    // The expression has six fields: second, minute, hour, day of month, month, day of week. Daily
    // and monthly put "?" in day of week, while weekly puts "?" in day of month. The month column
    // feeds the day-of-month field, so 15 gives "0 5 18 15 * ?". Labels pad the time to HH:MM.
    void cron_data() {
        QTest::addColumn<QString>("frequency");
        QTest::addColumn<QString>("day");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<QString>("expr");
        QTest::addColumn<QString>("label");
        QTest::newRow("daily 09:30") << "daily"
                                     << "MON" << 1 << 9 << 30 << "0 30 9 * * ?"
                                     << "每天 09:30";
        QTest::newRow("daily 07:05") << "daily"
                                     << "MON" << 1 << 7 << 5 << "0 5 7 * * ?"
                                     << "每天 07:05";
        QTest::newRow("weekly Monday 09:30") << "weekly"
                                             << "MON" << 1 << 9 << 30 << "0 30 9 ? * 2"
                                             << "每周一 09:30";
        QTest::newRow("weekly Sunday 21:05 is 1") << "weekly"
                                                  << "SUN" << 1 << 21 << 5 << "0 5 21 ? * 1"
                                                  << "每周日 21:05";
        QTest::newRow("weekly Saturday") << "weekly"
                                         << "SAT" << 1 << 8 << 0 << "0 0 8 ? * 7"
                                         << "每周六 08:00";
        // An unknown day code still yields Monday's number 2 in the expression, but the label
        // carries no day name: "每 08:00".
        QTest::newRow("weekly, unknown day: Monday's number") << "weekly"
                                                              << "XYZ" << 1 << 8 << 0 << "0 0 8 ? * 2"
                                                              << "每 08:00";
        QTest::newRow("monthly 15th 18:05") << "monthly"
                                            << "MON" << 15 << 18 << 5 << "0 5 18 15 * ?"
                                            << "每月15号 18:05";
        QTest::newRow("monthly 31st 00:00") << "monthly"
                                            << "MON" << 31 << 0 << 0 << "0 0 0 31 * ?"
                                            << "每月31号 00:00";
        // An unknown frequency builds the daily expression, while its label is the bare time.
        QTest::newRow("another frequency: daily, the time alone") << "hourly"
                                                                  << "MON" << 1 << 6 << 0 << "0 0 6 * * ?"
                                                                  << "06:00";
    }
    void cron() {
        QFETCH(QString, frequency);
        QFETCH(QString, day);
        QFETCH(int, month);
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(QString, expr);
        QFETCH(QString, label);
        const Schedule s{frequency, day, month, ClockTime{hour, minute}};
        QCOMPARE(buildCronExpr(s), expr);
        QCOMPARE(formatCronLabel(s), label);
    }
    // weekdays() runs from Monday to Sunday. Monday is numbered 2 through Saturday 7, and Sunday
    // is 1.
    void weekdayNumbers() {
        QStringList numbers;
        for (const Weekday &d : weekdays()) numbers << weekdayNumber(d.code);
        QCOMPARE(numbers, (QStringList{"2", "3", "4", "5", "6", "7", "1"}));
        QCOMPARE(weekdays().size(), 7);
        QCOMPARE(weekdays().last().label, QStringLiteral("周日"));
    }

    // An empty message means the field passes. A blank name of two spaces fails, so it is trimmed
    // before the check. A start equal to today passes, and the day before fails. An end must be
    // strictly after the start. An end with no start passes, so the end is compared only when a
    // start is set.
    void checks_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("message");  // empty: passes
        QTest::newRow("name blank") << "taskName"
                                    << "  "
                                    << ""
                                    << ""
                                    << "请输入任务名称";
        QTest::newRow("name set") << "taskName"
                                  << "x"
                                  << ""
                                  << ""
                                  << "";
        QTest::newRow("no start") << "startTime"
                                  << ""
                                  << ""
                                  << ""
                                  << "请选择开始日期";
        QTest::newRow("start today passes") << "startTime"
                                            << ""
                                            << "2025-03-05"
                                            << ""
                                            << "";
        QTest::newRow("start yesterday") << "startTime"
                                         << ""
                                         << "2025-03-04"
                                         << ""
                                         << "开始日期不能早于今天";
        QTest::newRow("no end") << "endTime"
                                << ""
                                << "2025-03-05"
                                << ""
                                << "请选择结束日期";
        QTest::newRow("end equal to start") << "endTime"
                                            << ""
                                            << "2025-03-05"
                                            << "2025-03-05"
                                            << "结束日期必须大于开始日期";
        QTest::newRow("end before start") << "endTime"
                                          << ""
                                          << "2025-03-06"
                                          << "2025-03-05"
                                          << "结束日期必须大于开始日期";
        QTest::newRow("end after start") << "endTime"
                                         << ""
                                         << "2025-03-05"
                                         << "2025-03-06"
                                         << "";
        QTest::newRow("end without a start") << "endTime"
                                             << ""
                                             << ""
                                             << "2025-01-01"
                                             << "";
    }
    void checks() {
        QFETCH(QString, key);
        QFETCH(QString, name);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, message);
        // The fields run name, prompt, model, start, end, as the promptAndModel calls also show.
        const CronFormValues v{name, QStringLiteral("p"), QStringLiteral("m"), start, end};
        // value_or turns a pass, which is nullopt, into the empty string the data rows use.
        QCOMPARE(validateField(key, v, kToday).value_or(QString()), message);
    }
    void promptAndModel() {
        // A prompt of only " \n" fails as empty. A default-constructed model fails, but a model of
        // one space passes, so the model is not trimmed before its check.
        QCOMPARE(validateField(QStringLiteral("prompt"), CronFormValues{{}, QStringLiteral(" \n"), {}, {}, {}}, kToday),
                 std::optional<QString>(QStringLiteral("请输入提示词")));
        QCOMPARE(validateField(QStringLiteral("model"), CronFormValues{}, kToday),
                 std::optional<QString>(QStringLiteral("请选择模型")));
        QCOMPARE(validateField(QStringLiteral("model"), CronFormValues{{}, {}, QStringLiteral(" "), {}, {}}, kToday),
                 std::nullopt);
    }

    void dateBounds() {
        // The first selectable end is the day after the start. An empty or unparsable start gives
        // today.
        QCOMPARE(firstSelectableEnd(QStringLiteral("2025-03-10"), kToday), QDate(2025, 3, 11));
        QCOMPARE(firstSelectableEnd(QString(), kToday), kToday);
        QCOMPARE(firstSelectableEnd(QStringLiteral("明天"), kToday), kToday);
        // The initial picker date is the stored date when it is in range. A past date is raised to
        // today, and a far-future date is lowered to kLastSelectableDay.
        QCOMPARE(initialPickerDate(QStringLiteral("2025-04-01"), kToday), QDate(2025, 4, 1));
        QCOMPARE(initialPickerDate(QString(), kToday), kToday);
        QCOMPARE(initialPickerDate(QStringLiteral("2025-01-01"), kToday), kToday);  // moved into range
        QCOMPARE(initialPickerDate(QStringLiteral("2200-01-01"), kToday), kLastSelectableDay);
        // The first argument is the end and the second the new start. The end is kept only while
        // strictly after the start, and an empty end always survives.
        QVERIFY(endSurvivesStart(QStringLiteral("2025-03-10"), QStringLiteral("2025-03-09")));
        QVERIFY(!endSurvivesStart(QStringLiteral("2025-03-10"), QStringLiteral("2025-03-10")));
        QVERIFY(!endSurvivesStart(QStringLiteral("2025-03-10"), QStringLiteral("2025-03-12")));
        QVERIFY(endSurvivesStart(QString(), QStringLiteral("2025-03-12")));
    }

    // Duplicate values keep the first entry, so "a/甲" stays and "again" is dropped. A missing
    // label shows the value, as in "b/b". Entries with a missing, empty or null value all stay,
    // each with an empty value. A numeric value throws a std::exception.
    void agentChoices() {
        const QList<QJsonObject> unique = uniqueAgentChoices(objs(
            R"([{"value":"a","label":"甲"},{"value":"b"},{"value":"a","label":"again"},{"label":"无值"},{"value":""},{"value":null,"label":"空"}])"));
        QStringList shown;
        for (const QJsonObject &c : unique) shown << agentValueOf(c) + QLatin1Char('/') + agentLabelOf(c);
        QCOMPARE(shown, (QStringList{"a/甲", "b/b", "/无值", "/", "/空"}));
        QVERIFY_THROWS_EXCEPTION(std::exception, uniqueAgentChoices(objs(R"([{"value":"a"},{"value":7}])")));
    }

    // Codes and pinyin match only as a prefix, and pinyin matches in any case. Names match
    // anywhere. Because "05" sits inside "600519" but at no start, it finds nothing. "688" finds
    // the item keyed "code".
    void stockFilter_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("empty: all") << "" << QStringList{"600519", "300750", "000858", "688981"};
        QTest::newRow("code prefix") << "60" << QStringList{"600519"};
        QTest::newRow("code inside only: none") << "05" << QStringList{};
        QTest::newRow("pinyin prefix, lower case") << "gz" << QStringList{"600519"};
        QTest::newRow("pinyin inside only: none") << "mt" << QStringList{};
        QTest::newRow("name contains two characters") << "时代" << QStringList{"300750"};
        QTest::newRow("name contains one") << "国" << QStringList{"688981"};
        QTest::newRow("code under the short key") << "688" << QStringList{"688981"};
        QTest::newRow("no match") << "zzz" << QStringList{};
    }
    void stockFilter() {
        QFETCH(QString, query);
        QFETCH(QStringList, codes);
        const QList<QJsonObject> stocks = objs(R"([{"stockCode":"600519","stockName":"贵州茅台","py":"GZMT"},
            {"stockCode":"300750","stockName":"宁德时代","py":"NDSD"},{"stockCode":"000858","stockName":"五粮液","py":"WLY"},
            {"code":"688981","name":"中芯国际","py":"ZXGJ"}])");
        QCOMPARE(codesOf(filterStocks(stocks, query)), codes);
    }
    // "stockCode" wins over "code", a numeric code becomes its text, and a null "stockCode" falls
    // through to "code". A missing name gives an empty string. stockLabel returns the matching
    // name, or the code itself when no stock has it.
    void stockKeys() {
        QCOMPARE(stockCodeOf(obj(R"({"stockCode":"1","code":"2"})")), QStringLiteral("1"));
        QCOMPARE(stockCodeOf(obj(R"({"code":"2"})")), QStringLiteral("2"));
        QCOMPARE(stockCodeOf(obj(R"({"stockCode":600519})")), QStringLiteral("600519"));  // a number counts as its text
        QCOMPARE(stockCodeOf(obj(R"({"stockCode":null,"code":"3"})")), QStringLiteral("3"));
        QCOMPARE(stockNameOf(obj(R"({})")), QString());
        const QList<QJsonObject> stocks = objs(R"([{"stockCode":"600519","stockName":"贵州茅台"}])");
        QCOMPARE(stockLabel(stocks, QStringLiteral("600519")), QStringLiteral("贵州茅台"));
        QCOMPARE(stockLabel(stocks, QStringLiteral("000001")), QStringLiteral("000001"));
    }

    void connections() {
        // A known provider gets its label and the given detail, and it starts selected. An empty
        // detail shows "已绑定". A provider outside the known set, such as "wechat", is not a notify
        // provider.
        QCOMPARE(notifyConnectionOf(QStringLiteral("email"), QStringLiteral("z***@example.com")),
                 (NotifyConnection{QStringLiteral("email"), QStringLiteral("邮件通知"),
                                   QStringLiteral("z***@example.com"), true}));
        QCOMPARE(notifyConnectionOf(QStringLiteral("feishu-webhook"), QString()).detail, QStringLiteral("已绑定"));
        QCOMPARE(notifyConnectionOf(QStringLiteral("feishu-webhook"), QString()).label, QStringLiteral("飞书群机器人"));
        QVERIFY(isNotifyProvider(QStringLiteral("email")));
        QVERIFY(!isNotifyProvider(QStringLiteral("wechat")));
    }

    // The registration body as sent: keys in order, channels only when one is ticked.
    void requestBody_data() {
        // The three ticks match the three connections below in order. notifyEnabled follows
        // whether any is ticked. Channels repeat once per ticked connection and are left out
        // entirely when none is ticked.
        QTest::addColumn<QList<bool>>("ticks");  // email, email, feishu-webhook
        QTest::addColumn<QByteArray>("tail");
        QTest::newRow("none ticked") << QList<bool>{false, false, false}
                                     << QByteArray(R"("needTarget":1,"notifyEnabled":false})");
        QTest::newRow("two e-mail connections")
            << QList<bool>{true, true, false}
            << QByteArray(R"("needTarget":1,"notifyEnabled":true,"notifyChannels":["email","email"]})");
        QTest::newRow("the webhook alone")
            << QList<bool>{false, false, true}
            << QByteArray(R"("needTarget":1,"notifyEnabled":true,"notifyChannels":["feishu-webhook"]})");
    }
    void requestBody() {
        QFETCH(QList<bool>, ticks);
        QFETCH(QByteArray, tail);
        TaskTemplate t;
        t.id = 4;
        t.needTarget = 1;
        QList<NotifyConnection> conns{notifyConnectionOf(QStringLiteral("email"), QStringLiteral("a")),
                                      notifyConnectionOf(QStringLiteral("email"), QStringLiteral("b")),
                                      notifyConnectionOf(QStringLiteral("feishu-webhook"), QStringLiteral("c"))};
        for (int i = 0; i < conns.size(); ++i) conns[i].selected = ticks.at(i);
        const CronFormValues v{QStringLiteral("  周报  "), QStringLiteral(" 分析 "), QStringLiteral(" agent "),
                               QStringLiteral("2025-03-05"), QStringLiteral("2025-12-31")};
        const Schedule s{QStringLiteral("weekly"), QStringLiteral("FRI"), 1, ClockTime{16, 0}};
        const QByteArray body =
            buildCreateRequest(v, {QStringLiteral("600519"), QStringLiteral("300750")}, s, t, conns).toJson();
        // Taken from the sent body: the name and prompt are trimmed while agentName keeps its
        // spaces. Stock codes are joined with "、". FRI becomes day number 6. Dates gain
        // "T00:00:00". needTarget and nextTemplateId come from the template.
        const QByteArray head =
            R"({"taskName":"周报","targetSubject":"600519、300750","userPrompt":"分析","agentName":" agent ",)"
            R"("cronExpr":"0 0 16 ? * 6","taskStatus":1,"startDate":"2025-03-05T00:00:00","endDate":"2025-12-31T00:00:00",)"
            R"("nextTemplateId":4,)";
        // The comparison is byte for byte, so key order, compact spacing and the unescaped Chinese
        // text must all match exactly.
        QCOMPARE(QString::fromUtf8(body), QString::fromUtf8(head + tail));
    }
};

MIREL_TEST_MAIN(TestTaskCreateRules)
#include "tst_task_create_rules.moc"
