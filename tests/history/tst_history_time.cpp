// The time line of a history row in the sidebar and on the history page, read against an injected
// now in an injected time zone.
#include "features/history/history_time.h"
#include "test_main.h"

#include <QTimeZone>
#include <QtTest>

namespace {

// Builds a wall-clock time in the given zone; the tests use it for now.
QDateTime at(int y, int mo, int d, int h, int mi, int s, const QTimeZone &zone) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), zone);
}

// Fixed offsets in seconds, UTC+8 and UTC-5, needing no time zone data and having no daylight
// saving.
const QTimeZone kPlus8(8 * 3600);
const QTimeZone kMinus5(-5 * 3600);

// Writes the wall-clock fields with no offset, so the text is read back as local time in the zone
// of now: noon minus 30 s gives "2025-03-10T11:59:30".
QString local(const QDateTime &time, const QString &format = QStringLiteral("yyyy-MM-ddTHH:mm:ss")) {
    return time.toString(format);  // no zone: taken as local time
}

}  // namespace

class TestHistoryTime : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rules_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("sidebar");
        QTest::addColumn<QString>("page");
        // now for most rows: 12:00 on 10 March 2025 at UTC+8.
        const QDateTime noon = at(2025, 3, 10, 12, 0, 0, kPlus8);
        QTest::newRow("empty") << QString() << noon << QString() << QString();
        QTest::newRow("30 s ago") << local(noon.addSecs(-30)) << noon << "刚刚"
                                  << "刚刚";
        // Milliseconds are kept in the text, so 59.9 s must not round up to a minute.
        QTest::newRow("59.9 s ago") << local(noon.addMSecs(-59900), QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) << noon
                                    << "刚刚"
                                    << "刚刚";
        // A time after now takes the same form as under a minute.
        QTest::newRow("in the future") << local(noon.addSecs(3600)) << noon << "刚刚"
                                       << "刚刚";
        QTest::newRow("a minute ago") << local(noon.addSecs(-60)) << noon << "1分钟前"
                                      << "1分钟前";
        // 350 s is 5 min 50 s; minutes are floored, not rounded, giving 5.
        QTest::newRow("5 min 50 s ago") << local(noon.addSecs(-350)) << noon << "5分钟前"
                                        << "5分钟前";
        QTest::newRow("59 min ago") << local(noon.addSecs(-59 * 60 - 59)) << noon << "59分钟前"
                                    << "59分钟前";
        // At exactly 3600 s the minute rule ends and the today form with the clock time begins.
        QTest::newRow("60 min ago: today") << local(noon.addSecs(-3600)) << noon << "今天 11:00"
                                           << "今天 11:00";
        QTest::newRow("earlier today") << "2025-03-10T09:05:00" << noon << "今天 09:05"
                                       << "今天 09:05";
        // A space in place of 'T' is read as well.
        QTest::newRow("today, first minute") << "2025-03-10 00:00:00" << noon << "今天 00:00"
                                             << "今天 00:00";
        QTest::newRow("yesterday evening") << "2025-03-09T21:30:00" << noon << "昨天 21:30"
                                           << "昨天 21:30";
        QTest::newRow("yesterday 23:10") << "2025-03-09 23:10:00" << noon << "昨天 23:10"
                                         << "昨天 23:10";
        // The moment 24 hours before now is 9 March 12:00, so only 9 March is yesterday and 8
        // March takes the month and day form.
        QTest::newRow("two days ago") << "2025-03-08T23:59:00" << noon << "3月8日 23:59"
                                      << "3月8日 23:59";
        QTest::newRow("this year") << "2025-03-07T08:00:00" << noon << "3月7日 08:00"
                                   << "3月7日 08:00";
        QTest::newRow("3 March 09:05") << "2025-03-03T09:05:00" << noon << "3月3日 09:05"
                                       << "3月3日 09:05";
        QTest::newRow("January") << "2025-01-02T07:04:00" << noon << "1月2日 07:04"
                                 << "1月2日 07:04";
        // Another year adds the year, and its month and day are not zero-padded, while hours and
        // minutes keep two digits.
        QTest::newRow("an earlier year") << "2024-12-31T23:59:00" << noon << "2024/12/31 23:59"
                                         << "2024/12/31 23:59";
        QTest::newRow("earlier year, morning") << "2024-12-31T08:00:00" << noon << "2024/12/31 08:00"
                                               << "2024/12/31 08:00";
        QTest::newRow("single-digit month") << "2023-02-05T10:00:00" << noon << "2023/2/5 10:00"
                                            << "2023/2/5 10:00";
        // The minute rule comes first, across midnight.
        const QDateTime justAfterMidnight = at(2025, 3, 10, 0, 20, 0, kPlus8);
        // Forty minutes before 00:20 lies on 9 March, yet the minute rule applies first.
        QTest::newRow("40 min ago, yesterday") << "2025-03-09T23:40:00" << justAfterMidnight << "40分钟前"
                                               << "40分钟前";
        QTest::newRow("2 h ago, yesterday") << "2025-03-09T22:20:00" << justAfterMidnight << "昨天 22:20"
                                            << "昨天 22:20";
        // Yesterday comes before the year: New Year's Eve seen on New Year's Day.
        QTest::newRow("yesterday, last year")
            << "2024-12-31T22:00:00" << at(2025, 1, 1, 0, 30, 0, kPlus8) << "昨天 22:00"
            << "昨天 22:00";
        // Zones: moved into the zone of now.
        QTest::newRow("UTC Z at UTC+8") << "2025-03-07T00:30:00Z" << noon << "3月7日 08:30"
                                        << "3月7日 08:30";
        // 00:30 UTC is 19:30 the day before at UTC-5.
        QTest::newRow("UTC Z at UTC-5") << "2025-03-07T00:30:00Z" << at(2025, 3, 10, 12, 0, 0, kMinus5)
                                        << "3月6日 19:30"
                                        << "3月6日 19:30";
        // Six fractional digits and a +00:00 offset are read.
        QTest::newRow("server form, 6 digits") << "2025-03-07T00:30:00.123456+00:00" << noon << "3月7日 08:30"
                                               << "3月7日 08:30";
        // 20:30 at -05:00 on 9 March is 01:30 UTC on 10 March, which is 09:30 at UTC+8, so today.
        QTest::newRow("offset -05:00 becomes today") << "2025-03-09T20:30:00-05:00" << noon << "今天 09:30"
                                                     << "今天 09:30";
        // An offset without a colon is read; 11:50 at +0800 is 10 minutes before noon.
        QTest::newRow("offset +0800") << "2025-03-10T11:50:00+0800" << noon << "10分钟前"
                                      << "10分钟前";
        // 16:10 UTC on 9 March is 00:10 on 10 March at UTC+8.
        QTest::newRow("UTC crossing into today") << "2025-03-09T16:10:00Z" << noon << "今天 00:10"
                                                 << "今天 00:10";
        QTest::newRow("local space form, fraction") << "2025-03-10 09:05:00.123" << noon << "今天 09:05"
                                                    << "今天 09:05";
        QTest::newRow("no seconds") << "2025-03-10T09:05" << noon << "今天 09:05"
                                    << "今天 09:05";
        // A date without a time is taken as midnight.
        QTest::newRow("a date alone") << "2025-03-07" << noon << "3月7日 00:00"
                                      << "3月7日 00:00";
        // Unreadable: the sidebar shows nothing, the page the text itself.
        QTest::newRow("a word") << "昨天" << noon << QString() << "昨天";
        // An out-of-range day or hour counts as unreadable, as does text after the time.
        QTest::newRow("impossible day") << "2025-02-30T10:00:00" << noon << QString() << "2025-02-30T10:00:00";
        QTest::newRow("impossible hour") << "2025-03-01T24:30:00" << noon << QString() << "2025-03-01T24:30:00";
        QTest::newRow("trailing text") << "2025-03-01T10:00:00 tomorrow" << noon << QString()
                                       << "2025-03-01T10:00:00 tomorrow";
    }
    void rules() {
        QFETCH(QString, text);
        QFETCH(QDateTime, now);
        QFETCH(QString, sidebar);
        QFETCH(QString, page);
        // Both forms are checked against the same text and now.
        QCOMPARE(HistoryTime::sidebarText(text, now), sidebar);
        QCOMPARE(HistoryTime::pageText(text, now), page);
    }

    // "Yesterday" is the calendar day of the moment 24 hours before now, in the zone of now: in the
    // first hour after a night whose clocks went forward, that is the day before the last one.
    void yesterdayAcrossDaylightSaving() {
        const QTimeZone berlin("Europe/Berlin");
        // Skips when the system has no zone data for Berlin.
        if (!berlin.isValid()) QSKIP("no time zone data");
        // 00:30 CEST on 31 March is 22:30 UTC on 30 March; 24 hours earlier is 23:30 CET on 29
        // March, so yesterday is 29 March.
        const QDateTime now(QDate(2025, 3, 31), QTime(0, 30), berlin);  // the clocks went forward on 30 March
        // 22:00 UTC on 29 March is 23:00 CET that day, which is yesterday.
        QCOMPARE(HistoryTime::sidebarText(QStringLiteral("2025-03-29T22:00:00Z"), now), QStringLiteral("昨天 23:00"));
        // 01:30 at +01:00 on 30 March falls on the day between yesterday and today, so it gets the
        // month and day form.
        QCOMPARE(HistoryTime::sidebarText(QStringLiteral("2025-03-30T01:30:00+01:00"), now),
                 QStringLiteral("3月30日 01:30"));
        // 23:00 at +02:00 on 30 March is 90 minutes before now, past the minute rule, and on 30
        // March, so the page also gives the month and day form.
        QCOMPARE(HistoryTime::pageText(QStringLiteral("2025-03-30T23:00:00+02:00"), now),
                 QStringLiteral("3月30日 23:00"));
    }
};

MIREL_TEST_MAIN(TestHistoryTime)
#include "tst_history_time.moc"
