// The "我的" tab's state driven by hand: a fake credit backend and a confirmation that answer only
// when the test settles them, so each step after an await can meet a page that went or a user
// who changed meanwhile.
#include "../support/fake_calls.h"
#include "data/local/local_cache.h"
#include "data/network/settings_store.h"
#include "data/providers/user_notifier.h"
#include "features/home/account_tab_state.h"
#include "test_env.h"
#include "test_main.h"

#include <QFile>
#include <QtTest>

namespace {

struct Call {
    QString op;  // "account", "status", "confirm"
    std::shared_ptr<fakecall::Deferred> deferred;
};

class FakeAccountTab : public AccountTabBackend, public fakecall::CallLog<Call> {
public:
    QCoro::Task<> fetchAccount() override { co_await dispatch<bool>(Call{QStringLiteral("account"), nullptr}, true); }
    QCoro::Task<> fetchStatus() override { co_await dispatch<bool>(Call{QStringLiteral("status"), nullptr}, true); }
    QCoro::Task<bool> confirm() { co_return co_await dispatch<bool>(Call{QStringLiteral("confirm"), nullptr}); }
};

UserInfo user(const QString &id) {
    UserInfo u;
    u.userId = id;
    u.username = QStringLiteral("u") + id;
    return u;
}

struct Fixture {
    testenv::TestEnv env;
    std::shared_ptr<FakeAccountTab> fake = std::make_shared<FakeAccountTab>();
    std::unique_ptr<AccountTabState> state;

    Fixture() {
        UserNotifier::instance().setUser(user(QStringLiteral("10001")));
        AccountTabDeps deps;
        deps.backend = fake;
        deps.confirmClear = [fake = fake] { return fake->confirm(); };
        state = std::make_unique<AccountTabState>(std::move(deps));
    }
    // What happens while the step waits: "user" (another user signs in), "signedOut", "gone"
    // (the page and its state go), or nothing.
    void change(const QString &what) {
        if (what == QLatin1String("user")) UserNotifier::instance().setUser(user(QStringLiteral("10002")));
        if (what == QLatin1String("signedOut")) UserNotifier::instance().clear();
        if (what == QLatin1String("gone")) state.reset();
    }
};

}  // namespace

class TestAccountTabState : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { UserNotifier::instance().clear(); }

    // The status follows the account only while the page stands and its user is the one the
    // refresh started for.
    void refreshAfterTheAccountAnswer_data() {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<int>("statusFetches");
        QTest::newRow("nothing") << "" << 1;
        QTest::newRow("another user") << "user" << 0;
        QTest::newRow("signed out") << "signedOut" << 0;
        QTest::newRow("page gone") << "gone" << 0;
    }
    void refreshAfterTheAccountAnswer() {
        QFETCH(QString, meanwhile);
        QFETCH(int, statusFetches);
        Fixture f;
        auto refresh = f.state->refreshAllCreditIfStale();  // no stamp yet: stale
        QCOMPARE(f.fake->waiting(QStringLiteral("account")), 1);
        f.change(meanwhile);
        QVERIFY(f.fake->resolveVoid(QStringLiteral("account")));
        QCOMPARE(f.fake->count(QStringLiteral("status")), statusFetches);
        if (statusFetches) QVERIFY(f.fake->resolveVoid(QStringLiteral("status")));
        QVERIFY(refresh.isReady());
    }

    // A "yes" clears only while the page stands and the user who was asked is still signed in.
    void clearAfterTheAnswer_data() {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("confirmed") << "" << true << true;
        QTest::newRow("declined") << "" << false << false;
        QTest::newRow("another user") << "user" << true << false;
        QTest::newRow("signed out") << "signedOut" << true << false;
        QTest::newRow("page gone") << "gone" << true << false;
    }
    void clearAfterTheAnswer() {
        QFETCH(QString, meanwhile);
        QFETCH(bool, yes);
        QFETCH(bool, cleared);
        Fixture f;
        for (const QString &owner : {QStringLiteral("10001"), QStringLiteral("10002"), QStringLiteral("default")})
            LocalCache::saveValue(QStringLiteral("cache_tasks_") + owner, QJsonArray{1});
        SettingsStore::setDouble(QStringLiteral("credit_rate"), 10);
        QSignalSpy done(f.state.get(), &AccountTabState::cacheCleared);
        QSignalSpy failed(f.state.get(), &AccountTabState::cacheClearFailed);
        auto clear = f.state->confirmAndClearCache();
        QCOMPARE(f.fake->waiting(QStringLiteral("confirm")), 1);
        f.change(meanwhile);
        QVERIFY(f.fake->resolve(QStringLiteral("confirm"), yes));
        QVERIFY(clear.isReady());
        QCOMPARE(!QFile::exists(f.env.supportFile(QStringLiteral("cache_tasks_10001.json"))), cleared);
        QCOMPARE(!SettingsStore::all().contains(QStringLiteral("credit_rate")), cleared);
        // Nobody else's cache goes with it.
        QVERIFY(QFile::exists(f.env.supportFile(QStringLiteral("cache_tasks_10002.json"))));
        QVERIFY(QFile::exists(f.env.supportFile(QStringLiteral("cache_tasks_default.json"))));
        QCOMPARE(done.size(), cleared ? 1 : 0);
        QCOMPARE(failed.size(), 0);
    }
};

MIREL_TEST_MAIN(TestAccountTabState)
#include "tst_account_tab_state.moc"
