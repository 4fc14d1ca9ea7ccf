#include "data/local/local_cache.h"
#include "data/network/settings_store.h"
#include "data/providers/user_notifier.h"
#include "design/theme/theme_mode_notifier.h"
#include "design/widgets/confirm_dialog.h"
#include "design/widgets/message_bar.h"
#include "features/credit/credit_providers.h"
#include "features/home/account_tab_page.h"
#include "features/home/home_shell_state.h"
#include "test_env.h"
#include "test_main.h"
#include "user_input.h"
#include "utils/atomic_file.h"
#include "utils/clock.h"

#include <QFile>
#include <QVBoxLayout>
#include <QtTest>

using standin::Reply;

namespace {

const QString kStatus = QStringLiteral("/api/credit/account/status");
const QString kAccount = QStringLiteral("/api/credit/account");

// The page fills a 420×900 window with no margins. `calls` holds one entry per request, in the
// order they were emitted.
struct Page {
    QStringList calls;
    QWidget window;
    AccountTabPage *page;
    Page() {
        auto *col = new QVBoxLayout(&window);
        col->setContentsMargins(0, 0, 0, 0);
        page = new AccountTabPage(&window);
        // Connects a signal that has no arguments to a fixed name, so privacy and logout each add
        // one plain entry.
        const auto record = [this](void (AccountTabView::*signal)(), const QString &name) {
            QObject::connect(page, signal, page, [this, name] { calls << name; });
        };
        // An overlay by its row's name, and the account centre's tab when a road names another.
        QObject::connect(page, &AccountTabView::overlayRequested, page, [this](const OverlayRequest &request) {
            // The overlay's row name, followed by ":<tab>" only when the request names a tab. With
            // tab 2 the entry would be "accountCenter:2"; with tab 0 it is "accountCenter".
            calls << QLatin1String(overlayEntry(request.overlay).name) +
                         (request.tab ? QStringLiteral(":%1").arg(request.tab) : QString());
        });
        record(&AccountTabView::privacyPolicyRequested, QStringLiteral("privacy"));
        record(&AccountTabView::logoutRequested, QStringLiteral("logout"));
        col->addWidget(page);
        window.resize(420, 900);
        // The window is shown before any click, so the clicks in userinput land on widgets that
        // are on screen.
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }
};

// Signs a user in (none: signs out) and starts the credit providers from that state.
void signIn(std::optional<UserInfo> user) {
    if (user)
        UserNotifier::instance().setUser(*user);
    else
        UserNotifier::instance().clear();
    // Reset after the user changes, so the credit notifiers start from the new user (or from no
    // user) and not from a state left by an earlier test.
    CreditStatusNotifier::instance().resetForTests();
    CreditAccountNotifier::instance().resetForTests();
}

// A user made from just these three fields; every other UserInfo field keeps its default value.
UserInfo userOf(const QString &id, const QString &username, const QString &nickname) {
    UserInfo u;
    u.userId = id;
    u.username = username;
    u.nickname = nickname;
    return u;
}

// How many credit requests the client has sent: each is logged as it goes out, so unlike the
// server's record this count holds as soon as the refresh's decision is made.
int creditRequestsSent(const testenv::TestEnv &env) {
    int sent = 0;
    for (const QString &line : env.logLines()) {
        // The trailing " |" is needed because kStatus begins with kAccount. Without it, "GET
        // /api/credit/account" would also match every status line, and each status request would
        // be counted twice.
        if (line.contains(QStringLiteral("GET ") + kAccount + QStringLiteral(" |")) ||
            line.contains(QStringLiteral("GET ") + kStatus + QStringLiteral(" |")))
            ++sent;
    }
    return sent;
}

// Names the credit requests in the order the server received them. The paths are compared exactly,
// so other credit endpoints are not counted.
QList<QByteArray> creditCalls(testenv::TestEnv &env) {
    QList<QByteArray> out;
    for (const standin::Request &r : env.server().requests()) {
        if (r.path == kAccount) out << "account";
        if (r.path == kStatus) out << "status";
    }
    return out;
}

}  // namespace

class TestAccountTabPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        CurrentTabNotifier::instance().resetForTests();
        // Sets a fixed message-bar lifetime, so a bar shown by a test is still on screen when the
        // test checks its text.
        MessageBar::defaultTime = std::chrono::milliseconds(4000);
    }
    void cleanup() {
        UserNotifier::instance().clear();
        // Removes the fixed clock that creditRefresh installs, so later tests use the real time
        // again.
        Clock::setNowForTests({});
    }

    // The avatar is the first character of the nickname, or else of the username, in upper case.
    // With neither name it shows "?" and 未登录, even when an id is set. Without an id the id line
    // falls back to the sign-in prompt. The emoji row expects the whole emoji sequence, not a
    // single code unit.
    void profile_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("nickname");
        QTest::addColumn<QString>("avatar");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("idLine");
        QTest::newRow("nobody") << false << ""
                                << ""
                                << ""
                                << "?"
                                << "未登录"
                                << "点击登录以使用完整功能";
        QTest::newRow("nickname") << true << "10001"
                                  << "demo"
                                  << "演示用户"
                                  << "演"
                                  << "演示用户"
                                  << "ID: 10001";
        QTest::newRow("no nickname") << true << "10002"
                                     << "alice"
                                     << ""
                                     << "A"
                                     << "alice"
                                     << "ID: 10002";
        QTest::newRow("no id") << true << ""
                               << "bob"
                               << ""
                               << "B"
                               << "bob"
                               << "点击登录以使用完整功能";
        QTest::newRow("emoji nickname") << true << "10004"
                                        << "eve"
                                        << "👩‍💻研究员"
                                        << "👩‍💻"
                                        << "👩‍💻研究员"
                                        << "ID: 10004";
        QTest::newRow("no names") << true << "10003"
                                  << ""
                                  << ""
                                  << "?"
                                  << "未登录"
                                  << "ID: 10003";
    }
    void profile() {
        QFETCH(bool, signedIn);
        QFETCH(QString, id);
        QFETCH(QString, username);
        QFETCH(QString, nickname);
        QFETCH(QString, avatar);
        QFETCH(QString, name);
        QFETCH(QString, idLine);
        testenv::TestEnv env;
        signIn(signedIn ? std::optional<UserInfo>(userOf(id, username, nickname)) : std::nullopt);
        Page p;
        QCOMPARE(p.page->avatarText(), avatar);
        QCOMPARE(p.page->displayName(), name);
        QCOMPARE(p.page->idLine(), idLine);
        // The logout button is shown only for a signed-in user, and that includes a user with no
        // id.
        QCOMPARE(p.page->showsLogout(), signedIn);
        QTRY_VERIFY(p.page->creditInitialized());
        // The first refresh needs a user with an id.
        if (signedIn && !id.isEmpty()) {
            QTRY_VERIFY(!creditCalls(env).isEmpty());
        } else {
            QVERIFY(testenv::drainPosted());
            QVERIFY(creditCalls(env).isEmpty());
        }
        // Clicking logout only emits the signal; the user stays set until cleanup clears it.
        if (signedIn) {
            QVERIFY(userinput::click(p.page->logoutButton()));
            QCOMPARE(p.calls, QStringList{QStringLiteral("logout")});
        }
    }

    void card_data() {
        // Expects the frozen pill to be empty when nothing is frozen, and otherwise to show the
        // amount with two decimals.
        QTest::addColumn<double>("frozen");
        QTest::addColumn<QString>("pill");
        QTest::newRow("nothing frozen") << 0.0 << "";
        QTest::newRow("frozen") << 12.5 << "冻结：12.50 积分";
    }
    void card() {
        QFETCH(double, frozen);
        QFETCH(QString, pill);
        testenv::TestEnv env;
        signIn(std::nullopt);
        Page p;
        QVERIFY(p.page->showsCardSpinner());  // no account without a user
        // The balance includes the frozen amount, and the card shows the balance minus the frozen
        // part. With frozen 12.5 the balance is 112.5, and 112.5 − 12.5 gives "100.00".
        env.server().script("GET", kAccount,
                            Reply::envelope(QJsonObject{{"balance", 100 + frozen}, {"frozen", frozen}}));
        // The fetch is driven by the test because, with no user, the page itself starts no credit
        // request.
        testenv::run(CreditAccountNotifier::instance().fetch());
        QVERIFY(!p.page->showsCardSpinner());
        QCOMPARE(p.page->availableText(), QStringLiteral("100.00"));
        QCOMPARE(p.page->frozenText(), pill);
        QVERIFY(userinput::click(p.page->rechargeButton()));
        // The recharge button opens the account centre and names no tab.
        QCOMPARE(p.calls, QStringList{QStringLiteral("accountCenter")});
    }

    // Account first, then status; on a switch to the tab only when the account stamp is stale.
    void creditRefresh() {
        testenv::TestEnv env;
        signIn(userOf(QStringLiteral("10001"), QStringLiteral("demo"), QStringLiteral("演示用户")));
        // A fixed clock that the test moves forward by hand, so whether the account stamp is fresh
        // or stale depends only on `now`.
        qint64 now = QDateTime(QDate(2026, 3, 1), QTime(9, 0)).toMSecsSinceEpoch();
        Clock::setNowForTests([&now] { return now; });
        Page p;
        QTRY_COMPARE(creditCalls(env), (QList<QByteArray>{"account", "status"}));
        QTRY_VERIFY(!CreditStatusNotifier::instance().state().loading);
        // Stamps the account cache as fetched at `now`, so the switch back to this tab finds it
        // fresh.
        LocalCache::setLastFetchTs(QStringLiteral("cache_credit_account_10001"));
        CurrentTabNotifier::instance().set(PageKey::scenario);
        CurrentTabNotifier::instance().set(PageKey::account);
        QVERIFY(testenv::drainPosted());
        QCOMPARE(creditRequestsSent(env), 2);  // fresh: nothing sent
        // The clock moves 20 minutes past the stamp.
        now += 20 * 60 * 1000;                 // 20 minutes: stale
        CurrentTabNotifier::instance().set(PageKey::tasks);
        QVERIFY(testenv::drainPosted());
        QCOMPARE(creditRequestsSent(env), 2);  // only a switch to this tab
        CurrentTabNotifier::instance().set(PageKey::account);
        // A switch back to the account tab while the stamp is stale sends a second pair of
        // requests, again account first and then status.
        QTRY_COMPARE(creditCalls(env), (QList<QByteArray>{"account", "status", "account", "status"}));
    }

    void clearCache_data() {
        QTest::addColumn<QString>("userId");
        QTest::newRow("signed in") << "10001";
        QTest::newRow("nobody") << "";
    }
    void clearCache() {
        QFETCH(QString, userId);
        testenv::TestEnv env;
        signIn(userId.isEmpty() ? std::nullopt
                                : std::optional<UserInfo>(userOf(userId, QStringLiteral("demo"), QString())));
        // Without a user the caches are stored under "default", so both seeded files belong to the
        // current owner.
        const QString owner = userId.isEmpty() ? QStringLiteral("default") : userId;
        Page p;
        QTRY_VERIFY(p.page->creditInitialized());
        if (!userId.isEmpty()) {  // the first refresh ends before the files are counted
            QTRY_COMPARE(creditCalls(env).size(), 2);
            QTRY_VERIFY(!CreditStatusNotifier::instance().state().loading);
        }
        LocalCache::saveValue(QStringLiteral("cache_agents_") + owner, QJsonArray{1});
        LocalCache::saveValue(QStringLiteral("cache_tasks_") + owner, QJsonArray{1});
        // The cache of another owner, which the clear must keep.
        LocalCache::saveValue(QStringLiteral("cache_watchlist_someone-else"), QJsonArray{1});
        SettingsStore::setDouble(QStringLiteral("credit_rate"), 10);
        SettingsStore::setString(QStringLiteral("unread_count_") + userId, QStringLiteral("3"));
        // The number of cache_* files before the clear, which gives the count the message reports.
        const int before = int(QDir(env.supportDir()).entryList({QStringLiteral("cache_*")}).size());

        // The fourth menu row, matching the order checked in shortcutsAndMenu.
        QVERIFY(userinput::click(p.page->menuRows()[3]));  // 清空缓存
        QTRY_COMPARE(ConfirmDialog::shownIn(&p.window).size(), 1);
        ConfirmDialog *dialog = ConfirmDialog::shownIn(&p.window).first();
        QCOMPARE(dialog->options().title, QStringLiteral("清空缓存"));
        QVERIFY(dialog->options().text.startsWith(QStringLiteral("确认要清空当前账号全部本地缓存吗？\n\n将清除：")));
        // A click inside the dialog but away from its buttons leaves it open.
        QVERIFY(userinput::click(dialog, {}, QPoint(3, 3)));  // a tap outside closes nothing
        QCOMPARE(ConfirmDialog::shownIn(&p.window).size(), 1);
        QVERIFY(userinput::click(dialog->confirmButton()));
        QTRY_VERIFY(MessageBar::current(&p.window));
        // Files removed by the clear. If there were 5 before and 3 after, removed is 2 and the bar
        // reads "删除 2 项". At least the two seeded files of this owner must be gone.
        const int removed = before - int(QDir(env.supportDir()).entryList({QStringLiteral("cache_*")}).size());
        QVERIFY(removed >= 2);
        QCOMPARE(MessageBar::current(&p.window)->text(),
                 QStringLiteral("已清空缓存（删除 %1 项），下拉页面刷新数据").arg(removed));
        QVERIFY(QFile::exists(env.supportFile(QStringLiteral("cache_watchlist_someone-else.json"))));
        // The settings are cleared too, but the user stays signed in.
        QVERIFY(!SettingsStore::all().contains(QStringLiteral("credit_rate")));
        // Without a user the key is "unread_count_" with nothing after it.
        QVERIFY(!SettingsStore::all().contains(QStringLiteral("unread_count_") + userId));
        QCOMPARE(UserNotifier::instance().state().has_value(), !userId.isEmpty());  // still signed in
    }

    // Settings that cannot be written make the clear a failure the user is told about.
    void clearCacheFailsWhenSettingsCannotBeWritten() {
        testenv::TestEnv env;
        signIn(userOf(QStringLiteral("10001"), QStringLiteral("demo"), QString()));
        SettingsStore::setDouble(QStringLiteral("credit_rate"), 10);
        Page p;
        QTRY_VERIFY(p.page->creditInitialized());
        // Refuses to replace settings.json only; every other file is written as usual.
        AtomicFile::setFaultForTests([](const QString &path) {
            return path.endsWith(QLatin1String("settings.json")) ? AtomicFile::Fault::replaceRefused
                                                                 : AtomicFile::Fault::none;
        });
        QVERIFY(userinput::click(p.page->menuRows()[3]));  // 清空缓存
        QTRY_COMPARE(ConfirmDialog::shownIn(&p.window).size(), 1);
        QVERIFY(userinput::click(ConfirmDialog::shownIn(&p.window).first()->confirmButton()));
        QTRY_VERIFY(MessageBar::current(&p.window));
        QCOMPARE(MessageBar::current(&p.window)->text(), QStringLiteral("清空缓存失败"));
        // Clears the fault so the following tests write normally.
        AtomicFile::setFaultForTests({});
    }

    void themeSwitch() {
        testenv::TestEnv env;
        // Starts from the system mode, which shows the light option as the current one.
        ThemeModeNotifier::instance().setMode(ThemeMode::system);
        Page p;
        QVERIFY(!p.page->themeSwitch()->darkIsCurrent());  // system shows 浅色
        QVERIFY(userinput::click(p.page->themeSwitch()));
        QCOMPARE(ThemeModeNotifier::instance().state(), ThemeMode::dark);
        // The switch saves the mode it chose into the settings.
        QCOMPARE(SettingsStore::getString(QStringLiteral("theme_mode")), QStringLiteral("dark"));
        QVERIFY(p.page->themeSwitch()->darkIsCurrent());
        // A second click, at a point inside the switch, goes to light and not back to system.
        QVERIFY(userinput::click(p.page->themeSwitch(), {}, QPoint(10, 10)));
        QCOMPARE(ThemeModeNotifier::instance().state(), ThemeMode::light);
        // Restores the system mode for the tests that follow.
        ThemeModeNotifier::instance().setMode(ThemeMode::system);
    }

    void shortcutsAndMenu() {
        testenv::TestEnv env;
        signIn(std::nullopt);
        Page p;
        // The four shortcuts open three account-centre entries and one MCP management entry, in
        // that order.
        for (QAbstractButton *b : p.page->shortcutButtons()) QVERIFY(userinput::click(b));
        QCOMPARE(p.calls, (QStringList{"accountCenter", "accountCenter", "accountCenter", "mcpManage"}));
        p.calls.clear();
        const QList<QAbstractButton *> rows = p.page->menuRows();
        QCOMPARE(rows.size(), 4);
        // The theme row emits nothing when the click lands outside its switch.
        QVERIFY(userinput::click(rows[0], {}, QPoint(60, 20)));  // the theme row itself does nothing
        QVERIFY(userinput::click(rows[1]));                      // 隐私政策: the policy itself, not the settings
        QCOMPARE(p.calls, QStringList{QStringLiteral("privacy")});

        // 连接管理: the shell's channel manager, the one page every road to it reaches.
        p.calls.clear();
        QVERIFY(userinput::click(rows[2]));
        QCOMPARE(p.calls, QStringList{QStringLiteral("channelBind")});
        QVERIFY(userinput::click(rows[3]));
        QTRY_COMPARE(ConfirmDialog::shownIn(&p.window).size(), 1);
        // Cancelling closes the dialog without clearing anything, so no message bar appears.
        QVERIFY(userinput::click(ConfirmDialog::shownIn(&p.window).first()->cancelButton()));
        QTRY_COMPARE(ConfirmDialog::shownIn(&p.window).size(), 0);
        QVERIFY(!MessageBar::current(&p.window));
    }
};

MIREL_TEST_MAIN(TestAccountTabPage)
#include "tst_account_tab_page.moc"
