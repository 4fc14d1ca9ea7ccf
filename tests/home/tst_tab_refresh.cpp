#include "data/local/local_cache.h"
#include "data/network/dio_client.h"
#include "data/providers/user_notifier.h"
#include "fake_tab.h"
#include "features/credit/credit_providers.h"
#include "features/home/tab_refresh.h"
#include "test_env.h"
#include "test_main.h"
#include "ui_fixtures.h"

#include <QtTest>

namespace {

const QString kModels = QStringLiteral("/api/uc/models");
const QString kStatus = QStringLiteral("/api/credit/account/status");

bool hasLine(const testenv::TestEnv &env, const QString &part) {
    for (const QString &line : env.logLines()) {
        if (line.contains(part)) return true;
    }
    return false;
}

}  // namespace

class TestTabRefresh : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        UserNotifier::instance().setUser(fixture::demoUser());
        CreditStatusNotifier::instance().resetForTests();
    }
    void cleanup() { UserNotifier::instance().clear(); }

    // Each tab refreshes its own list only, and a failing one is logged; the credit status is
    // fetched at every switch.
    void refreshesTheTabShown_data() {
        QTest::addColumn<PageKey>("key");
        QTest::addColumn<QString>("refreshed");  // the one refreshed: s, t, w, h, or none
        QTest::addColumn<bool>("fail");
        QTest::newRow("scenario") << PageKey::scenario << "s" << false;
        QTest::newRow("tasks") << PageKey::tasks << "t" << false;
        QTest::newRow("watchlist") << PageKey::watchlist << "w" << false;
        QTest::newRow("history") << PageKey::history << "h" << false;
        QTest::newRow("account") << PageKey::account << "" << false;
        QTest::newRow("failing watchlist") << PageKey::watchlist << "w" << true;
    }
    void refreshesTheTabShown() {
        QFETCH(PageKey, key);
        QFETCH(QString, refreshed);
        QFETCH(bool, fail);
        testenv::TestEnv env;
        FakeTab scenario, tasks, watchlist;
        watchlist.fail = fail;
        int histories = 0;
        TabRefresh refresh(DioClient::instance(),
                           TabRefresh::Tabs{.scenario = [&]() -> RefreshableTab * { return &scenario; },
                                            .tasks = [&]() -> RefreshableTab * { return &tasks; },
                                            .watchlist = [&]() -> RefreshableTab * { return &watchlist; },
                                            .history = [&]() -> QCoro::Task<> {
                                                ++histories;
                                                co_return;
                                            }});
        testenv::run(refresh.refreshIfStale(key));
        const QString calls = QString(scenario.calls ? "s" : "") + (tasks.calls ? "t" : "") +
                              (watchlist.calls ? "w" : "") + (histories ? "h" : "");
        QCOMPARE(calls, refreshed);
        QCOMPARE(hasLine(env, QStringLiteral("[WARN] [MainLayout] _refreshTabIfStale(PageKey.watchlist) failed "
                                             "(silent): offline")),
                 fail);
        QTRY_COMPARE(env.server().requestsTo(kStatus).size(), 1);
    }

    // The chat's models are fetched only when their cache is stale, and kept when the list is not
    // empty.
    void chatModelsWhenStale() {
        testenv::TestEnv env;
        TabRefresh refresh(DioClient::instance(), {});
        testenv::run(refresh.refreshIfStale(PageKey::chat));
        QCOMPARE(env.server().requestsTo(kModels).size(), 1);
        QVERIFY(!LocalCache::isStale(QStringLiteral("cache_models")));
        testenv::run(refresh.refreshIfStale(PageKey::chat));
        QCOMPARE(env.server().requestsTo(kModels).size(), 1);
    }
};

MIREL_TEST_MAIN(TestTabRefresh)
#include "tst_tab_refresh.moc"
