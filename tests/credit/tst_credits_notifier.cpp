// The credit records list state, driven by hand: cached records replaced by page 1 without
// duplicates, pages appended, the guards of loadMore, failures that keep what is shown, the
// query of the filters, and answers of an old filter or page that are dropped.
#include "credit_fakes.h"
#include "features/credit/credits_notifier.h"
#include "test_env.h"
#include "test_main.h"
#include "utils/async.h"

#include <QSignalSpy>
#include <QtTest>

using creditfake::page;

namespace {
QList<qint64> ids(const CreditsState &s) {
    QList<qint64> out;
    for (const CreditTransaction &t : s.records) out << t.id;
    return out;
}
QList<qint64> range(qint64 first, int count) {
    QList<qint64> out;
    for (int i = 0; i < count; ++i) out << first + i;
    return out;
}
}  // namespace

class TestCreditsNotifier : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        env_ = std::make_unique<testenv::TestEnv>(false);
        api_ = std::make_shared<creditfake::FakeCreditApi>();
        notifier_ = std::make_unique<CreditsNotifier>(api_);
    }
    void cleanup() {
        notifier_.reset();
        api_.reset();
        env_.reset();
    }

    // The cached records show first; page 1 replaces them, so no record is listed twice.
    void pageOneReplacesCachedRecords() {
        notifier_->injectCached({creditfake::tx(3), creditfake::tx(2), creditfake::tx(1)});
        QCOMPARE(ids(notifier_->state()), (QList<qint64>{3, 2, 1}));
        QCOMPARE(notifier_->state().total, 3);
        QVERIFY(!notifier_->state().initialLoad);
        detach(notifier_->load(1));
        QVERIFY(notifier_->state().loading);
        QVERIFY(notifier_->state().loadingMore);  // the same filter: the small indicator
        QVERIFY(api_->resolve(QStringLiteral("getTransactions"), page(1, 10, 25)));
        QCOMPARE(ids(notifier_->state()), range(1, 10));
        QCOMPARE(notifier_->state().total, 25);
        QCOMPARE(notifier_->state().page, 1);
        QVERIFY(!notifier_->state().loading && !notifier_->state().loadingMore);
        // Too late now: something has been shown and loaded.
        notifier_->injectCached({creditfake::tx(99)});
        QCOMPARE(ids(notifier_->state()), range(1, 10));
    }

    // loadMore appends the next page, once at a time, and stops at the last page.
    void pagesAppend() {
        QSignalSpy appended(notifier_.get(), &CreditsNotifier::recordsAppended);
        detach(notifier_->load(1));
        QVERIFY(api_->resolve(QStringLiteral("getTransactions"), page(1, 10, 25)));
        notifier_->loadMore();
        notifier_->loadMore();  // in flight: nothing more
        QCOMPARE(api_->count(QStringLiteral("getTransactions")), 2);
        QCOMPARE(api_->callsTo(QStringLiteral("getTransactions")).last().args.first(), QStringLiteral("2"));
        QVERIFY(notifier_->state().loadingMore);
        QVERIFY(api_->resolve(QStringLiteral("getTransactions"), page(11, 10, 25)));
        notifier_->loadMore();
        QVERIFY(api_->resolve(QStringLiteral("getTransactions"), page(21, 5, 25)));
        QCOMPARE(ids(notifier_->state()), range(1, 25));
        QCOMPARE(notifier_->state().page, 3);
        QCOMPARE(appended.size(), 2);
        QCOMPARE(appended.last(), (QList<QVariant>{20, 5}));
        notifier_->loadMore();  // page 3 of 3
        QCOMPARE(api_->count(QStringLiteral("getTransactions")), 3);

        // Pulling to refresh leaves only the first page.
        detach(notifier_->refresh());
        QVERIFY(api_->resolve(QStringLiteral("getTransactions"), page(1, 10, 25)));
        QCOMPARE(ids(notifier_->state()), range(1, 10));
        QCOMPARE(notifier_->state().page, 1);
    }

    void noMorePagesForAnEmptyList() {
        detach(notifier_->load(1));
        QVERIFY(api_->resolve(QStringLiteral("getTransactions"), page(1, 0, 0)));
        notifier_->loadMore();
        QCOMPARE(api_->count(QStringLiteral("getTransactions")), 1);
    }

    // An answer for a filter that is no longer current is dropped, whichever arrives first.
    void staleFilterAnswerDropped_data() {
        QTest::addColumn<bool>("newestFirst");
        QTest::newRow("newest answers first") << true;
        QTest::newRow("oldest answers first") << false;
    }
    void staleFilterAnswerDropped() {
        QFETCH(bool, newestFirst);
        notifier_->changeType(2);  // 消耗
        notifier_->changeType(1);  // 充值, quickly after
        QCOMPARE(api_->pendingCount(QStringLiteral("getTransactions")), 2);
        QCOMPARE(api_->callsTo(QStringLiteral("getTransactions"))[0].args[2], QStringLiteral("2"));
        QCOMPARE(api_->callsTo(QStringLiteral("getTransactions"))[1].args[2], QStringLiteral("1"));
        if (newestFirst) {
            QVERIFY(api_->resolve(QStringLiteral("getTransactions"), page(100, 3, 3), 1));
            QVERIFY(api_->resolve(QStringLiteral("getTransactions"), page(200, 5, 5), 0));
        } else {
            QVERIFY(api_->resolve(QStringLiteral("getTransactions"), page(200, 5, 5), 0));
            QVERIFY(notifier_->state().records.isEmpty());
            QVERIFY(notifier_->state().loading);
            QVERIFY(api_->resolve(QStringLiteral("getTransactions"), page(100, 3, 3), 0));
        }
        QCOMPARE(ids(notifier_->state()), range(100, 3));
        QCOMPARE(notifier_->state().total, 3);
        QCOMPARE(notifier_->state().filter.type, std::optional<int>(1));
        QVERIFY(!notifier_->state().loading);
    }

    // A next page of the old filter that arrives after a chip change is not appended.
    void stalePageNotAppended() {
        detach(notifier_->load(1));
        QVERIFY(api_->resolve(QStringLiteral("getTransactions"), page(1, 10, 30)));
        notifier_->loadMore();
        notifier_->changeType(2);
        QVERIFY(api_->resolve(QStringLiteral("getTransactions"), page(11, 10, 30), 0));  // page 2, all kinds
        QVERIFY(notifier_->state().loading);
        QVERIFY(api_->resolve(QStringLiteral("getTransactions"), page(500, 4, 4), 0));
        QCOMPARE(ids(notifier_->state()), range(500, 4));
        QCOMPARE(notifier_->state().page, 1);
        // A failure of the dropped kind changes nothing either.
        notifier_->changeType(1);
        notifier_->changeType(std::nullopt);
        QVERIFY(api_->fail(QStringLiteral("getTransactions"), QStringLiteral("late"), 0));
        QVERIFY(notifier_->state().loading);
        QVERIFY(!env_->logLines().join('\n').contains(QStringLiteral("late")));
    }

    // A changed filter on page 1 shows the large indicator until it answers (when nothing is
    // shown). When its load fails, the records stay and so does their filter: the chip and the
    // date range go back to those of the rows on screen, and the next page is theirs.
    void failureKeepsTheRecords_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("chip 消耗") << QStringLiteral("type");
        QTest::newRow("date range") << QStringLiteral("days");
    }
    void failureKeepsTheRecords() {
        QFETCH(QString, change);
        notifier_->changeType(1);
        QVERIFY(api_->resolve(QStringLiteral("getTransactions"), page(1, 10, 12)));
        const CreditsFilter shown = notifier_->state().filter;
        if (change == QLatin1String("type"))
            notifier_->changeType(2);
        else
            notifier_->changeDateRange(QStringLiteral("2024-03-01"), QStringLiteral("2024-03-31"));
        QVERIFY(!(notifier_->state().filter == shown));  // the tap shows at once
        QVERIFY(notifier_->state().initialLoad);
        QVERIFY(!notifier_->state().loadingMore);
        QVERIFY(api_->fail(QStringLiteral("getTransactions")));
        QCOMPARE(ids(notifier_->state()), range(1, 10));
        QCOMPARE(notifier_->state().total, 12);
        QVERIFY(notifier_->state().filter == shown);
        QCOMPARE(notifier_->state().filter.type, std::optional<int>(1));
        QVERIFY(!notifier_->state().loading && !notifier_->state().initialLoad && !notifier_->state().loadingMore);
        QVERIFY(
            env_->logLines().join('\n').contains(QStringLiteral("load(page=1) failed (keep prior records) | boom")));

        // 加载更多 goes on with the rows shown: page 2 of 充值, with no days.
        notifier_->loadMore();
        QCOMPARE(api_->callsTo(QStringLiteral("getTransactions")).last().args, (QStringList{"2", "10", "1", "", ""}));
    }

    // What the filters send: type only with a type, days only when given.
    void query_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("args");  // pageNum, pageSize, type, start, end
        QTest::newRow("all") << QStringList{} << QStringList{"1", "10", "", "", ""};
        QTest::newRow("consumption") << QStringList{"type:2"} << QStringList{"1", "10", "2", "", ""};
        QTest::newRow("back to all") << QStringList{"type:2", "type:"} << QStringList{"1", "10", "", "", ""};
        QTest::newRow("March 2024") << QStringList{"days:2024-03-01,2024-03-31"}
                                    << QStringList{"1", "10", "", "2024-03-01", "2024-03-31"};
        QTest::newRow("range cleared") << QStringList{"type:1", "days:2024-03-01,2024-03-31", "days:"}
                                       << QStringList{"1", "10", "1", "", ""};
    }
    void query() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, args);
        if (steps.isEmpty()) detach(notifier_->load(1));
        for (const QString &step : steps) {
            const QString value = step.section(QLatin1Char(':'), 1);
            if (step.startsWith(QLatin1String("type:"))) {
                notifier_->changeType(value.isEmpty() ? std::nullopt : std::optional<int>(value.toInt()));
            } else if (value.isEmpty()) {
                notifier_->changeDateRange(std::nullopt, std::nullopt);
            } else {
                notifier_->changeDateRange(value.section(QLatin1Char(','), 0, 0),
                                           value.section(QLatin1Char(','), 1, 1));
            }
        }
        QCOMPARE(api_->callsTo(QStringLiteral("getTransactions")).last().args, args);
    }

private:
    std::unique_ptr<testenv::TestEnv> env_;
    std::shared_ptr<creditfake::FakeCreditApi> api_;
    std::unique_ptr<CreditsNotifier> notifier_;
};

MIREL_TEST_MAIN(TestCreditsNotifier)
#include "tst_credits_notifier.moc"
