#include "data/local/local_cache.h"
#include "data/providers/user_notifier.h"
#include "design/tokens/app_colors.h"
#include "fake_single_shots.h"
#include "features/credit/credit_balance_chip.h"
#include "features/credit/credit_providers.h"
#include "standin/credit_state.h"
#include "standin/seed.h"
#include "test_env.h"
#include "test_main.h"
#include "user_input.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>
#include <cmath>

using namespace std::chrono_literals;
using standin::Reply;

namespace {

const QString kStatus = QStringLiteral("/api/credit/account/status");
const QString kAccount = QStringLiteral("/api/credit/account");

// The username is the id after a fixed prefix, so every id gives a distinct, predictable user.
UserInfo user(const QString &id) {
    UserInfo u;
    u.userId = id;
    u.username = QStringLiteral("user") + id;
    return u;
}

// Signs `id` in (or out, for none) and starts both providers from that user's caches.
void signIn(const std::optional<QString> &id) {
    // The user is changed before the two resets; accountFetch shows a cached value right after
    // signIn, so the resets read the keys of the user set here.
    if (id)
        UserNotifier::instance().setUser(user(*id));
    else
        UserNotifier::instance().clear();
    CreditStatusNotifier::instance().resetForTests();
    CreditAccountNotifier::instance().resetForTests();
}

// Balance equals available and the thresholds are fixed at 10 and 1, so the amount alone picks the
// level: 0.5 is critical, 4 warning and 50 normal in the slots below.
QJsonObject statusAnswer(double available) {
    return {{QStringLiteral("balance"), available},
            {QStringLiteral("frozen"), 0},
            {QStringLiteral("available"), available},
            {QStringLiteral("warningThreshold"), 10},
            {QStringLiteral("stopThreshold"), 1}};
}

}  // namespace

class TestCreditProviders : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Clearing the run flag matters for the chip slots: a flag left true would let the next slot's
    // false arm a refresh timer.
    void cleanup() {
        UserNotifier::instance().clear();
        CreditApiProvider::setForTests(nullptr);
        ModelRunningNotifier::instance().set(false);
    }

    // The level is always computed here, from the amounts and thresholds of the answer.
    void levelRule_data() {
        // message is compared through value_or, so an empty message in a row means no message at
        // all.
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("canExecute");
        QTest::addColumn<double>("available");
        const QString exhausted = QStringLiteral("积分已耗尽，请充值后继续使用");
        // Available equal to the stop threshold already stops: 1 against a stop of 1 is critical
        // and blocks execution, while 1.01 in the next row only warns.
        QTest::newRow("at the stop threshold")
            << QJsonObject{{"available", 1}, {"warningThreshold", 10}, {"stopThreshold", 1}} << "critical" << exhausted
            << false << 1.0;
        QTest::newRow("just above it") << QJsonObject{{"available", 1.01},
                                                      {"warningThreshold", 10},
                                                      {"stopThreshold", 1}}
                                       << "warning"
                                       << "余额不足 10，建议充值" << true << 1.01;
        // With no thresholds in the answer, the defaults are 10 and 1. An amount equal to the
        // warning threshold is still normal, so a warning needs strictly less.
        QTest::newRow("at the warning threshold") << QJsonObject{{"available", 10}} << "normal"
                                                  << "" << true << 10.0;
        QTest::newRow("server's warning threshold")
            << QJsonObject{{"available", 15}, {"warningThreshold", 20}} << "warning"
            << "余额不足 20，建议充值" << true << 15.0;
        // The message shows the threshold rounded: a warning threshold of 9.5 reads as 10 in the
        // text.
        QTest::newRow("rounded threshold") << QJsonObject{{"available", 5}, {"warningThreshold", 9.5}} << "warning"
                                           << "余额不足 10，建议充值" << true << 5.0;
        // The server's own status and canExecute are ignored; available 0 is below the stop of 1
        // and levels critical.
        QTest::newRow("server says normal at 0")
            << QJsonObject{{"available", 0}, {"status", "normal"}, {"canExecute", true}} << "critical" << exhausted
            << false << 0.0;
        // With no available, the amount is balance minus frozen: 12 - 5 = 7, below the default 10,
        // so warning.
        QTest::newRow("no available") << QJsonObject{{"balance", 12}, {"frozen", 5}} << "warning"
                                      << "余额不足 10，建议充值" << true << 7.0;
        // A null available counts as absent: 30 - 5 = 25, above 10, so normal with no message.
        QTest::newRow("available null") << QJsonObject{{"balance", 30}, {"frozen", 5}, {"available", QJsonValue()}}
                                        << "normal"
                                        << "" << true << 25.0;
        // Numbers sent as text are parsed: 0.5 sits above the stop of 0.2 but below the default
        // warning of 10.
        QTest::newRow("numbers as text") << QJsonObject{{"available", "0.5"}, {"stopThreshold", "0.2"}} << "warning"
                                         << "余额不足 10，建议充值" << true << 0.5;
    }
    // A status that names no amount, or one of no number, is no status: read as zero credits it
    // would stop every run, read as NaN it would pass every gate.
    void notAStatus_data() {
        QTest::addColumn<QJsonObject>("answer");
        QTest::newRow("a list of another kind") << QJsonObject{{"items", QJsonArray()}};
        // Thresholds alone carry no amount, so they throw even though every value present is a
        // number.
        QTest::newRow("only thresholds") << QJsonObject{{"warningThreshold", 10}, {"stopThreshold", 1}};
        QTest::newRow("unreadable amount") << QJsonObject{{"available", "abc"}};
        // Text that would parse to NaN is rejected rather than taken as a number.
        QTest::newRow("NaN as text") << QJsonObject{{"balance", "NaN"}};
        QTest::newRow("available a list") << QJsonObject{{"available", QJsonArray()}};
        // A valid amount does not save an answer whose threshold has the wrong type.
        QTest::newRow("threshold an object") << QJsonObject{{"available", 5}, {"stopThreshold", QJsonObject()}};
    }
    void notAStatus() {
        QFETCH(QJsonObject, answer);
        // fromJson must signal the failure with std::runtime_error rather than return a default
        // status.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, CreditBalanceStatus::fromJson(answer));
    }
    void levelRule() {
        QFETCH(QJsonObject, answer);
        QFETCH(QString, status);
        QFETCH(QString, message);
        QFETCH(bool, canExecute);
        QFETCH(double, available);
        const CreditBalanceStatus s = CreditBalanceStatus::fromJson(answer);
        QCOMPARE(s.status, status);
        QCOMPARE(s.message.value_or(QString()), message);
        QCOMPARE(s.canExecute, canExecute);
        QCOMPARE(s.available, available);
        // A status read from an answer is never in the loading state.
        QVERIFY(!s.loading);
        // The cache form reads back to the same status.
        QCOMPARE(CreditBalanceStatus::fromJson(s.toJson()), s);
    }

    void notANumberIsNormal() {
        // A NaN passed straight to leveled, where fromJson would have thrown, levels as normal,
        // allows execution and carries no message.
        const CreditBalanceStatus s = CreditBalanceStatus::leveled(0, 0, std::nan(""), 10, 1);
        QCOMPARE(s.status, QStringLiteral("normal"));
        QVERIFY(s.canExecute && !s.message);
        CreditAccount account;
        account.available = 0.5;
        // An account carries no thresholds, so fromAccount uses the defaults 10 and 1, and 0.5 is
        // below the stop.
        const CreditBalanceStatus fromAccount = CreditBalanceStatus::fromAccount(account);
        QCOMPARE(fromAccount.status, QStringLiteral("critical"));
        QCOMPARE(fromAccount.warningThreshold, 10.0);
        QCOMPARE(fromAccount.stopThreshold, 1.0);
    }

    // The status endpoint fails: the account with the default thresholds; it is cached.
    void statusFallsBackToAccount() {
        testenv::TestEnv env;
        signIn(QStringLiteral("10001"));
        // The status call fails with a 500 while the account answers with available 0.5. The
        // fallback status is built from that account.
        env.server().script("GET", kStatus, Reply::error(500, QStringLiteral("down")));
        env.server().script("GET", kAccount,
                            Reply::envelope(QJsonObject{{"balance", 2.5}, {"frozen", 2}, {"available", 0.5}}));
        // testenv::run waits for the fetch coroutine to finish, so the state read next is the
        // final one.
        testenv::run(CreditStatusNotifier::instance().fetch());
        const CreditBalanceStatus &s = CreditStatusNotifier::instance().state();
        QCOMPARE(s.status, QStringLiteral("critical"));
        QCOMPARE(s.available, 0.5);
        QCOMPARE(s.warningThreshold, 10.0);
        QVERIFY(!s.canExecute && !s.loading);
        QVERIFY(env.logLines().join('\n').contains(
            QStringLiteral("[WARN] [CreditStatusNotifier] /account/status 失败，降级到 /account | ")));
        // The status cache key is the prefix followed by the signed-in id.
        const auto cached = LocalCache::loadObject(QStringLiteral("cache_credit_status_10001"));
        QVERIFY(cached);
        QCOMPARE(cached->value(QStringLiteral("available")).toDouble(), 0.5);
        // No fetch stamp: the key always counts as stale.
        QVERIFY(LocalCache::isStale(QStringLiteral("cache_credit_status_10001")));
    }

    // Both endpoints fail: a first start gets a usable "slow server" status; a cached one stays.
    void bothFail_data() {
        QTest::addColumn<bool>("cached");
        QTest::newRow("first start") << false;
        QTest::newRow("cache applied") << true;
    }
    void bothFail() {
        QFETCH(bool, cached);
        testenv::TestEnv env;
        // Setting the user first lets the cache be saved before signIn resets the notifiers.
        UserNotifier::instance().setUser(user(QStringLiteral("10001")));
        if (cached) LocalCache::saveValue(QStringLiteral("cache_credit_status_10001"), statusAnswer(4));
        // signIn after the save, so the notifier starts from the saved status with available 4,
        // which is a warning.
        signIn(QStringLiteral("10001"));
        env.server().script("GET", kStatus, Reply::error(503, QStringLiteral("down")));
        env.server().script("GET", kAccount, Reply::error(503, QStringLiteral("down")));
        const CreditBalanceStatus before = CreditStatusNotifier::instance().state();
        // Without a cache the state starts as loading; a cached status starts already loaded.
        QCOMPARE(before.loading, !cached);
        testenv::run(CreditStatusNotifier::instance().fetch());
        const CreditBalanceStatus &s = CreditStatusNotifier::instance().state();
        // Both cases log the same line once the account call fails too.
        QVERIFY(env.logLines().join('\n').contains(QStringLiteral("/account 也失败，保留缓存 state | ")));
        if (cached) {
            // With a cache, a double failure leaves the state exactly as it was before the fetch.
            QCOMPARE(s, before);
            QCOMPARE(s.status, QStringLiteral("warning"));
        } else {
            // On a first start the failure yields a zero, normal, executable status with a
            // slow-server message, so nothing is blocked.
            QCOMPARE(s.available, 0.0);
            QCOMPARE(s.status, QStringLiteral("normal"));
            QCOMPARE(s.message, QStringLiteral("服务器响应较慢，使用本地缓存"));
            QVERIFY(s.canExecute && !s.loading);
        }
    }

    void keysWithoutUser() {
        testenv::TestEnv env;
        signIn(std::nullopt);
        // With no user, the status key falls back to a guest suffix while the account has no key
        // at all.
        QCOMPARE(CreditStatusNotifier::cacheKey(), QStringLiteral("cache_credit_status_guest"));
        QVERIFY(!CreditAccountNotifier::cacheKey());
        QVERIFY(!CreditAccountNotifier::instance().state());
        // An account fetch still fills the state without a user, but no account cache file is
        // written.
        const CreditAccount fetched = testenv::run(CreditAccountNotifier::instance().fetch());
        QVERIFY(CreditAccountNotifier::instance().state());
        QCOMPARE(fetched, *CreditAccountNotifier::instance().state());
        QVERIFY(QDir(env.supportDir()).entryList({QStringLiteral("cache_credit_account_*")}).isEmpty());
        testenv::run(CreditStatusNotifier::instance().fetch());
        // The status fetch, unlike the account one, persists under the guest key.
        QVERIFY(QFile::exists(env.supportFile(QStringLiteral("cache_credit_status_guest.json"))));

        // A user id that is no number gives a zero account of user 0 at start.
        signIn(QStringLiteral("abc"));
        QVERIFY(CreditAccountNotifier::instance().state());
        // The id does not parse as a number, so the start account gets user id 0.
        QCOMPARE(CreditAccountNotifier::instance().state()->userId, 0);
        QCOMPARE(CreditAccountNotifier::instance().state()->available, 0.0);
    }

    void accountFetch() {
        testenv::TestEnv env;
        UserNotifier::instance().setUser(user(QStringLiteral("10001")));
        CreditAccount cachedAccount;
        cachedAccount.userId = 10001;
        cachedAccount.available = 42;
        // The account is cached before signIn so that the reset inside it picks the cache up.
        LocalCache::save(QStringLiteral("cache_credit_account_10001"), cachedAccount);
        signIn(QStringLiteral("10001"));
        QCOMPARE(CreditAccountNotifier::instance().state()->available, 42.0);  // the cache at start
        env.server().script("GET", kAccount, Reply::error(500, QStringLiteral("down")), 1);
        // A failed fetch returns the cached account and keeps it as the state.
        const CreditAccount kept = testenv::run(CreditAccountNotifier::instance().fetch());
        QCOMPARE(kept.available, 42.0);
        QVERIFY(env.logLines().join('\n').contains(
            QStringLiteral("[WARN] [CreditAccountNotifier] fetch failed (keep cache state) | ")));
        const CreditAccount fresh = testenv::run(CreditAccountNotifier::instance().fetch());
        QCOMPARE(fresh, CreditAccount::fromJson(env.server().state<standin::CreditState>().accountJson()));
        QCOMPARE(*CreditAccountNotifier::instance().state(), fresh);
        QCOMPARE(CreditAccount::fromJson(*LocalCache::loadObject(QStringLiteral("cache_credit_account_10001"))), fresh);
    }

    // Nobody sees or is gated by another user's balance: a change of user starts from that
    // user's cache, and an answer fetched for the previous user is dropped.
    void anotherUserStartsAfresh() {
        testenv::TestEnv env;
        // A's cache levels critical at 0.5 and B's levels normal at 50, so a leak of A's balance
        // into B would show.
        LocalCache::saveValue(QStringLiteral("cache_credit_status_A"), statusAnswer(0.5));
        LocalCache::saveValue(QStringLiteral("cache_credit_status_B"), statusAnswer(50));
        signIn(QStringLiteral("A"));
        QCOMPARE(CreditStatusNotifier::instance().state().status, QStringLiteral("critical"));

        // Both replies are delayed 150 ms so that the user can change while the fetches are still
        // in flight.
        env.server().script("GET", kStatus, Reply::envelope(statusAnswer(0.2)).after(150), 1);
        env.server().script(
            "GET", kAccount,
            Reply::envelope(QJsonObject{{"userId", 1}, {"balance", 0.2}, {"available", 0.2}}).after(150), 1);
        QSignalSpy statusChanged(&CreditStatusNotifier::instance(), &CreditStatusNotifier::changed);
        bool statusDone = false, accountDone = false;
        // The coroutines are called at once and their tasks kept; each flag turns true only when
        // its fetch returns.
        auto statusTask = [](bool &done) -> QCoro::Task<> {
            co_await CreditStatusNotifier::instance().fetch();
            done = true;
        }(statusDone);
        auto accountTask = [](bool &done) -> QCoro::Task<> {
            co_await CreditAccountNotifier::instance().fetch();
            done = true;
        }(accountDone);
        // Waits until the status request has reached the server, so the switch below happens
        // mid-fetch.
        QTRY_COMPARE(env.server().requestsTo(kStatus).size(), 1);

        // The switch emits changed exactly once, loads B's cached status and gives B a zero
        // account, since B has no account cache.
        UserNotifier::instance().setUser(user(QStringLiteral("B")));
        QCOMPARE(statusChanged.count(), 1);
        QCOMPARE(CreditStatusNotifier::instance().state().status, QStringLiteral("normal"));
        QCOMPARE(CreditStatusNotifier::instance().state().available, 50.0);
        QVERIFY(CreditStatusNotifier::instance().state().canExecute);
        QCOMPARE(CreditAccountNotifier::instance().state()->available, 0.0);  // B's zero account

        // The delayed answers belong to A, so they are dropped: B's state is unchanged, B's status
        // cache keeps 50 and no account file for B appears.
        QTRY_VERIFY(statusDone && accountDone);
        QCOMPARE(CreditStatusNotifier::instance().state().available, 50.0);
        QCOMPARE(CreditAccountNotifier::instance().state()->available, 0.0);
        QCOMPARE(LocalCache::loadObject(QStringLiteral("cache_credit_status_B"))
                     ->value(QStringLiteral("available"))
                     .toDouble(),
                 50.0);
        QVERIFY(!QFile::exists(env.supportFile(QStringLiteral("cache_credit_account_B.json"))));

        // Signing out: the guest's state, nothing of B's.
        UserNotifier::instance().clear();
        // This env has no guest status cache, so signing out leaves a loading status and no
        // account.
        QVERIFY(CreditStatusNotifier::instance().state().loading);
        QVERIFY(!CreditAccountNotifier::instance().state());
        // The same user again (a new sign-in of the same id) keeps the state.
        signIn(QStringLiteral("B"));
        testenv::run(CreditStatusNotifier::instance().fetch());
        const CreditBalanceStatus fetched = CreditStatusNotifier::instance().state();
        // Setting a user with the same id does not reset the freshly fetched state.
        UserNotifier::instance().setUser(user(QStringLiteral("B")));
        QCOMPARE(CreditStatusNotifier::instance().state(), fetched);
    }

    void chipShowsTheStatus() {
        testenv::TestEnv env;
        signIn(QStringLiteral("10001"));
        int taps = 0;
        CreditBalanceChip chip;
        QObject::connect(&chip, &QAbstractButton::clicked, &chip, [&] { ++taps; });
        // Before any fetch, the chip shows a placeholder in the tertiary text colour.
        QCOMPARE(chip.valueText(), QStringLiteral("..."));
        QCOMPARE(chip.valueColor(), AppColors::textTertiary(&chip));
        QCOMPARE(chip.toolTip(), QStringLiteral("点击查看账户中心"));
        QCOMPARE(chip.height(), 32);

        // Each fetch changes the level: 12.3 shows as two decimals in the normal colour, 3 as a
        // warning and 0 as critical, each level with its own colour.
        env.server().script("GET", kStatus, Reply::envelope(statusAnswer(12.3)), 1);
        testenv::run(CreditStatusNotifier::instance().fetch());
        QCOMPARE(chip.valueText(), QStringLiteral("12.30"));
        QCOMPARE(chip.valueColor(), QColor(0x2563EB));
        env.server().script("GET", kStatus, Reply::envelope(statusAnswer(3)), 1);
        testenv::run(CreditStatusNotifier::instance().fetch());
        QCOMPARE(chip.valueColor(), QColor(0xF59E0B));
        env.server().script("GET", kStatus, Reply::envelope(statusAnswer(0)), 1);
        testenv::run(CreditStatusNotifier::instance().fetch());
        QCOMPARE(chip.valueText(), QStringLiteral("0.00"));
        QCOMPARE(chip.valueColor(), QColor(0xEF4444));

        // The chip has to be sized, shown and exposed before a real mouse click lands; the point
        // lies inside its 32-pixel height.
        chip.resize(chip.sizeHint());
        chip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chip));
        QVERIFY(userinput::click(&chip, {}, QPoint(10, 16)));
        QCOMPARE(taps, 1);
    }

    // One second after the run flag turns false, not when it turns true.
    void chipRefreshesAfterARun() {
        testenv::TestEnv env;
        signIn(standin::demoAccount().userId);
        // FakeSingleShots records the single-shot timers instead of running them, so a slot
        // decides when each one fires.
        testenv::FakeSingleShots timers;
        auto chip = std::make_unique<CreditBalanceChip>();
        // Requests made while the chip was built are cleared, so the counts below come only from
        // the refresh.
        env.server().clearRequests();
        ModelRunningNotifier::instance().set(true);
        QVERIFY(timers.started.isEmpty());
        ModelRunningNotifier::instance().set(false);
        QCOMPARE(timers.started.size(), 1);
        QCOMPARE(timers.started.first().delay, std::chrono::milliseconds(1000));
        // Arming the timer alone sends nothing; the refresh waits for the timer to fire.
        QVERIFY(testenv::drainPosted());
        QCOMPARE(env.server().requests().size(), 0);
        timers.fire(0);
        QTRY_COMPARE(env.server().requestsTo(kAccount).size(), 1);
        QTRY_COMPARE(env.server().requestsTo(kStatus).size(), 1);
        const double available = env.server().state<standin::CreditState>().available();
        QTRY_COMPARE(chip->valueText(), QString::number(available, 'f', 2));

        // A chip that is gone by then refreshes nothing.
        ModelRunningNotifier::instance().set(true);
        ModelRunningNotifier::instance().set(false);
        QCOMPARE(timers.started.size(), 2);
        // The chip is destroyed before its timer fires, so the account request count stays at one.
        chip.reset();
        timers.fire(1);
        QVERIFY(testenv::drainPosted());
        QCOMPARE(env.server().requestsTo(kAccount).size(), 1);
    }
};

MIREL_TEST_MAIN(TestCreditProviders)
#include "tst_credit_providers.moc"
