// The MCP manager against the stand-in: the merged rows and what each offers, the inert rows, the
// switch and the key saves with their reloads, the cache first and the reload after a clear, the
// key and help dialogs, the key kept out of logs and files, and pictures.
#include "data/local/cache_event_bus.h"
#include "data/local/local_cache.h"
#include "data/network/settings_store.h"
#include "data/providers/user_notifier.h"
#include "design/widgets/base_dialog.h"
#include "design/widgets/toast.h"
#include "features/mcp/mcp_help_texts.h"
#include "features/mcp/mcp_key_dialogs.h"
#include "features/mcp/mcp_manage_page.h"
#include "features/notices/channel_controls.h"
#include "screenshot.h"
#include "standin/mcp_state.h"
#include "standin/seed.h"
#include "test_env.h"
#include "test_main.h"
#include "ui_fixtures.h"
#include "user_input.h"

#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QLineEdit>
#include <QListView>
#include <QtTest>

using standin::Reply;

namespace {

const QString kServers = QStringLiteral("/api/mcp-server/list");
const QString kConfigs = QStringLiteral("/api/user-mcp-config/list");
const QString kSave = QStringLiteral("/api/user-mcp-config/save");
const QString kSupport = QStringLiteral("help@mirel-support.example");

// The deployment's support address, which the help dialog shows.
void setSupportAddress() {
    SettingsStore::setString(QStringLiteral("operator_support_email"), kSupport);
}

// The seeded servers in order, less the hidden one.
QStringList seededNames(testenv::TestEnv &env) {
    QStringList out;
    for (const QJsonValue &v : env.server().state<standin::McpState>().servers) {
        const QString name = v.toObject().value(QStringLiteral("name")).toString();
        if (name != McpConfigApi::kHiddenServer) out << name;
    }
    return out;
}

// Every file under the support and working directories holding `text`.
QStringList filesHolding(testenv::TestEnv &env, const QByteArray &text) {
    QStringList out;
    for (const QString &root : {env.supportDir(), env.workDir()}) {
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains(text)) out << f.fileName();
        }
    }
    return out;
}

// What a row shows: name, key present, switch value and whether it reacts.
QStringList summary(const QList<McpServerDisplay> &rows) {
    QStringList out;
    for (const McpServerDisplay &d : rows)
        out << QStringLiteral("%1|%2|%3|%4")
                   .arg(d.meta.name)
                   .arg(d.userConfig && d.userConfig->hasKey())
                   .arg(d.isEnabled())
                   .arg(McpManageState::switchUsable(d));
    return out;
}

struct Shown {
    QWidget window;
    int closes = 0;
    QList<QUrl> opened;
    QPointer<McpManagePage> page;

    explicit Shown(int width = 1100, int height = 820) {
        setSupportAddress();
        window.resize(width, height);
        McpManagePage::Deps deps;
        deps.openUrl = [this](const QUrl &url) {
            opened << url;
            return true;
        };
        page = new McpManagePage(&window, deps);
        QObject::connect(page, &OverlayPage::closeRequested, page, [this] { ++closes; });
        page->setGeometry(window.rect());
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }
    McpManageState &state() { return page->state(); }
    QWidget *viewport() { return page->listView()->viewport(); }
    bool click(const QRect &r, const std::function<bool()> &done = {}) {
        return userinput::click(viewport(), done, r.center());
    }
    template <class Dialog>
    std::function<bool()> showsDialog() {
        return [this] { return !ModalCard::shownIn<Dialog>(&window).isEmpty(); };
    }
    // A row's parts once the list is scrolled to it, as a user scrolls before tapping it.
    McpServerRowDelegate::Parts parts(const QString &name) {
        const int i = state().model().indexOf(name);
        if (i >= 0) page->listView()->scrollTo(state().model().index(i));
        (void)testenv::drainPosted();
        return page->rowParts(name);
    }
    // The key dialog, opened by the row's key button.
    ApiKeyInputDialog *openKeyDialog(const QString &name) {
        if (!click(parts(name).key, showsDialog<ApiKeyInputDialog>())) return nullptr;
        return ModalCard::shownIn<ApiKeyInputDialog>(&window).value(0);
    }
    const McpServerDisplay *row(const QString &name) {
        const int i = state().model().indexOf(name);
        return i < 0 ? nullptr : &state().model().at(i);
    }
};

}  // namespace

class TestMcpManagePage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        ApiKeyHelpDialog::copiedNoticeMs = 100;
        ToastNotifier::instance().resetForTests();
        UserNotifier::instance().setUser(fixture::demoUser());
    }
    void cleanup() { UserNotifier::instance().clear(); }

    // The display list merged from the stand-in, one row per server: what each row shows and
    // whether its switch reacts. keyButton "" means no "?" and no key button.
    void mergedRows_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("badge");
        QTest::addColumn<QString>("keyButton");
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("usable");
        QTest::newRow("built-in") << "quen-finance" << true << "" << true << false;
        QTest::newRow("built-in, user switched it off") << "quen-kline" << true << "" << true << false;
        QTest::newRow("built-in the service lists as keyed and off") << "quen-rag" << true << "" << true << false;
        QTest::newRow("key saved, on") << "orbit-data" << false << "编辑 Key" << true << true;
        QTest::newRow("key saved, off") << "ths-ifind" << false << "编辑 Key" << false << true;
        QTest::newRow("empty key") << "lumen-news" << false << "配置 Key" << false << false;
        QTest::newRow("no configuration") << "eastmoney-miaoxiang" << false << "配置 Key" << false << false;
    }
    void mergedRows() {
        QFETCH(QString, name);
        QFETCH(bool, badge);
        QFETCH(QString, keyButton);
        QFETCH(bool, on);
        QFETCH(bool, usable);
        testenv::TestEnv env;
        Shown s;
        QTRY_VERIFY(s.page->showsList());
        QCOMPARE(s.page->shownNames(), seededNames(env));
        const McpServerDisplay *row = s.row(name);
        QVERIFY(row);
        QCOMPARE(McpConfigApi::isNoKeyMcp(name), badge);
        const McpServerRowDelegate::Parts parts = s.parts(name);
        QCOMPARE(parts.key.isEmpty(), keyButton.isEmpty());
        QCOMPARE(parts.help.isEmpty(), keyButton.isEmpty());
        if (!keyButton.isEmpty()) QCOMPARE(McpServerRowDelegate::keyButtonText(*row), keyButton);
        QCOMPARE(row->isEnabled(), on);
        QCOMPARE(McpManageState::switchUsable(*row), usable);
        // The cache holds the shown rows, and the server's keys only as "there is one".
        QCOMPARE(summary(LocalCache::loadList<McpServerDisplay>(QStringLiteral("cache_mcp_servers_10001"),
                                                                &McpServerDisplay::fromJson)),
                 summary(s.state().items()));
        QVERIFY(filesHolding(env, "ts-demo-8c1f0a9e3b7d").isEmpty());
        QVERIFY(filesHolding(env, standin::McpState::mask(QStringLiteral("ts-demo-8c1f0a9e3b7d")).toUtf8()).isEmpty());
    }

    // Built-in rows and rows without a key do nothing when their switch is tapped; a built-in row
    // has nothing else to tap.
    void inertRows() {
        testenv::TestEnv env;
        Shown s;
        QTRY_VERIFY(s.page->showsList());
        env.server().clearRequests();
        for (const char *name : {"quen-finance", "quen-kline", "lumen-news", "eastmoney-miaoxiang"})
            QVERIFY(s.click(s.parts(QLatin1String(name)).toggle));
        QCOMPARE(env.server().requestsTo(kSave).size(), 0);
        QVERIFY(s.click(s.parts(QStringLiteral("quen-kline")).card.adjusted(200, 0, -80, 0)));
        QCOMPARE(ModalCard::shownIn<ModalCard>(&s.window).size(), 0);
        // Even asked directly, the state refuses a switch that does not react.
        testenv::run(s.state().toggle(QStringLiteral("lumen-news"), true));
        QCOMPARE(env.server().requests().size(), 0);
        QVERIFY(fixture::toasts(ToastType::success).isEmpty() && fixture::toasts(ToastType::error).isEmpty());
    }

    // A usable switch saves the name and the new value only, reloads, and says so; a refused save
    // says "操作失败" and reloads nothing.
    void toggleSavesAndReloads() {
        testenv::TestEnv env;
        Shown s;
        QTRY_VERIFY(s.page->showsList());
        env.server().clearRequests();
        QVERIFY(s.click(s.parts(QStringLiteral("orbit-data")).toggle));
        QTRY_COMPARE(fixture::toasts(ToastType::success), QStringList{QStringLiteral("已禁用 orbit-data")});
        QCOMPARE(env.server().requestsTo(kSave).size(), 1);
        QCOMPARE(env.server().requestsTo(kSave).first().body,
                 QByteArray(R"({"mcpServerName":"orbit-data","enabled":false})"));
        QCOMPARE(env.server().requestsTo(kServers).size(), 1);
        QVERIFY(!s.row(QStringLiteral("orbit-data"))->isEnabled());

        QVERIFY(s.click(s.parts(QStringLiteral("ths-ifind")).toggle));
        QTRY_COMPARE(fixture::toasts(ToastType::success).size(), 2);
        QCOMPARE(fixture::toasts(ToastType::success).last(), QStringLiteral("已启用 ths-ifind"));
        QVERIFY(s.row(QStringLiteral("ths-ifind"))->isEnabled());

        env.server().clearRequests();
        env.server().script("POST", kSave, Reply::envelope(QJsonObject{{QStringLiteral("success"), false}}));
        QVERIFY(s.click(s.parts(QStringLiteral("ths-ifind")).toggle));
        QTRY_COMPARE(fixture::toasts(ToastType::error), QStringList{QStringLiteral("操作失败")});
        QCOMPARE(env.server().requestsTo(kServers).size(), 0);
        QVERIFY(s.row(QStringLiteral("ths-ifind"))->isEnabled());  // nothing changed on screen
    }

    // The cached rows show at once and the server's replace them; an empty answer shows the empty
    // state and keeps the cache; a failed fetch keeps what is shown.
    void cacheThenFetch() {
        testenv::TestEnv env;
        McpServerDisplay cachedRow;
        cachedRow.meta.name = QStringLiteral("cached-only");
        cachedRow.meta.description = QStringLiteral("缓存中的数据源");
        LocalCache::saveList<McpServerDisplay>(QStringLiteral("cache_mcp_servers_10001"), {cachedRow});
        {
            env.server().script("GET", kServers, Reply::hang(), 1);
            Shown s;
            QVERIFY(!s.page->showsSpinner());
            QCOMPARE(s.page->shownNames(), QStringList{QStringLiteral("cached-only")});
        }
        {
            Shown s;
            QCOMPARE(s.page->shownNames(), QStringList{QStringLiteral("cached-only")});
            QTRY_COMPARE(s.page->shownNames(), seededNames(env));
        }
        const QByteArray full = env.readSupportFile(QStringLiteral("cache_mcp_servers_10001.json"));
        env.server().script("GET", kServers, Reply::envelope(QJsonArray()));
        {
            Shown s;
            QTRY_VERIFY(s.page->showsEmpty());
            QVERIFY(s.state().items().isEmpty());
            QCOMPARE(env.readSupportFile(QStringLiteral("cache_mcp_servers_10001.json")), full);
        }
        env.server().script("GET", kServers, Reply::error(500, QStringLiteral("down")));
        {
            Shown s;
            QCOMPARE(s.page->shownNames(), seededNames(env));  // from the cache
            QTRY_VERIFY(
                env.logLines().join('\n').contains(QStringLiteral("[ERROR] [McpManagePage] 加载 MCP 列表失败")));
            QCOMPARE(s.page->shownNames(), seededNames(env));
        }
        LocalCache::clear(QStringLiteral("cache_mcp_servers_10001"));
        {
            Shown s;
            QVERIFY(s.page->showsSpinner());
            QTRY_VERIFY(s.page->showsEmpty());
        }
    }

    // A list answered once another user signed in goes into the cache of the user who asked; the
    // new user's cache stays as it was.
    void answerCachedForTheUserWhoAsked() {
        testenv::TestEnv env;
        env.server().script("GET", kServers, [&env](const standin::Request &) {
            fixture::signInAsOtherUser(QString());
            return Reply::envelope(env.server().state<standin::McpState>().servers);
        });
        Shown s;
        QTRY_COMPARE(s.page->shownNames(), seededNames(env));
        QCOMPARE(UserNotifier::instance().state()->userId, fixture::otherUser(QString()).userId);
        QCOMPARE(summary(LocalCache::loadList<McpServerDisplay>(QStringLiteral("cache_mcp_servers_10001"),
                                                                &McpServerDisplay::fromJson)),
                 summary(s.state().items()));
        QVERIFY(!QFile::exists(env.supportFile(QStringLiteral("cache_mcp_servers_20002.json"))));
    }

    // A cache clear while the dialog is open empties it, shows the spinner, and reloads from the
    // server (the cache is gone).
    void reloadsAfterCacheClear() {
        testenv::TestEnv env;
        Shown s;
        QTRY_VERIFY(s.page->showsList());
        env.server().clearRequests();
        env.server().script("GET", kServers,
                            Reply::envelope(env.server().state<standin::McpState>().servers).after(150), 1);
        LocalCache::clearUserCache(QStringLiteral("10001"));
        QTRY_VERIFY(s.page->showsSpinner());
        QVERIFY(s.state().items().isEmpty());
        QVERIFY(env.logLines().join('\n').contains(
            QStringLiteral("[INFO] [McpManagePage] 收到缓存清除事件，清空 MCP 列表并重新加载")));
        QTRY_COMPARE(s.page->shownNames(), seededNames(env));
        QCOMPARE(env.server().requestsTo(kServers).size(), 1);
        QVERIFY(QFile::exists(env.supportFile(QStringLiteral("cache_mcp_servers_10001.json"))));
    }

    // The key dialog: blanks do nothing; a key is saved trimmed with the server switched on, the
    // dialog closes, the row offers "编辑 Key" and a usable switch; the key never reaches a log
    // line or a file; a refused save closes with "保存失败".
    void keyDialog() {
        testenv::TestEnv env;
        Shown s;
        QTRY_VERIFY(s.page->showsList());
        QVERIFY(s.click(s.parts(QStringLiteral("lumen-news")).key, s.showsDialog<ApiKeyInputDialog>()));
        QList<ApiKeyInputDialog *> open = ModalCard::shownIn<ApiKeyInputDialog>(&s.window);
        QCOMPARE(open.size(), 1);
        QPointer<ApiKeyInputDialog> d = open.first();
        QCOMPARE(d->title(), QStringLiteral("配置 API Key"));
        QCOMPARE(d->keyField()->placeholderText(), QStringLiteral("请输入 API Key"));
        QCOMPARE(d->keyField()->echoMode(), QLineEdit::Password);
        QCOMPARE(d->keyField()->text(), QString());

        env.server().clearRequests();
        QTest::keyClicks(d->keyField(), QStringLiteral("   "));
        QVERIFY(userinput::click(d->saveButton()));
        QVERIFY(d && d->isVisible() && !d->isSaving());
        QCOMPARE(env.server().requests().size(), 0);

        const QString secret = QStringLiteral("jh-SECRET-4f2a9c");
        d->keyField()->clear();
        QTest::keyClicks(d->keyField(), QStringLiteral("  ") + secret + QStringLiteral(" "));
        env.server().script(
            "POST", kSave,
            [&env](const standin::Request &) {
                return Reply::envelope(QJsonObject{{QStringLiteral("success"), true}}).after(100);
            },
            1);
        // The real route stores the key once the scripted answer is gone.
        env.server().state<standin::McpState>().configs[QStringLiteral("lumen-news")].insert(QStringLiteral("apiKey"),
                                                                                             secret);
        env.server().state<standin::McpState>().configs[QStringLiteral("lumen-news")].insert(QStringLiteral("enabled"),
                                                                                             true);
        QVERIFY(userinput::click(d->saveButton(), [&d] { return d->isSaving(); }));
        QVERIFY(d->isSaving());
        QVERIFY(d->saveButton()->isBusy() && !d->saveButton()->isEnabled() && d->saveButton()->text().isEmpty());
        QVERIFY(d->cancelButton()->isEnabled());
        QTRY_VERIFY(!d);
        QCOMPARE(env.server().requestsTo(kSave).first().body,
                 "{\"mcpServerName\":\"lumen-news\",\"apiKey\":\"" + secret.toUtf8() + "\",\"enabled\":true}");
        QTRY_COMPARE(fixture::toasts(ToastType::success), QStringList{QStringLiteral("Key 已保存，MCP 已启用")});
        const McpServerDisplay *row = s.row(QStringLiteral("lumen-news"));
        QCOMPARE(McpServerRowDelegate::keyButtonText(*row), QStringLiteral("编辑 Key"));
        QVERIFY(row->isEnabled() && McpManageState::switchUsable(*row));

        // Editing: the field starts empty, the hint says blank keeps the key.
        d = s.openKeyDialog(QStringLiteral("lumen-news"));
        QVERIFY(d);
        QCOMPARE(d->title(), QStringLiteral("编辑 API Key"));
        QCOMPARE(d->keyField()->placeholderText(), QStringLiteral("输入新的 API Key（留空则保持不变）"));
        QCOMPARE(d->keyField()->text(), QString());
        QTest::keyClicks(d->keyField(), secret + QStringLiteral("-2"));
        QVERIFY(userinput::click(d->keyField()));
        QVERIFY(userinput::pressKey(d->keyField(), Qt::Key_Return));
        QTRY_COMPARE(fixture::toasts(ToastType::success).size(), 2);
        QCOMPARE(fixture::toasts(ToastType::success).last(), QStringLiteral("Key 已更新，MCP 已启用"));
        QVERIFY(!d);

        env.server().script("POST", kSave, Reply::envelope(QJsonObject{{QStringLiteral("success"), false}}));
        d = s.openKeyDialog(QStringLiteral("orbit-data"));
        QVERIFY(d);
        QTest::keyClicks(d->keyField(), secret);
        QVERIFY(userinput::click(d->saveButton()));
        QTRY_COMPARE(fixture::toasts(ToastType::error), QStringList{QStringLiteral("保存失败")});
        QVERIFY(!d);

        QCOMPARE(env.linesWithSecrets({secret}), QStringList());
        QCOMPARE(filesHolding(env, secret.toUtf8()), QStringList());
    }

    // Without widgets: a blank key sends nothing; an answer that comes after the manager went
    // neither closes the dialog nor reloads.
    void keySaveWithoutWidgets() {
        testenv::TestEnv env;
        auto *state = new McpManageState();
        testenv::run(state->load());
        env.server().clearRequests();
        int closed = 0;
        QCOMPARE(testenv::run(state->saveKey(QStringLiteral("lumen-news"), QStringLiteral(" \t "), false,
                                             [&closed] { ++closed; })),
                 McpManageState::KeySave::ignored);
        QCOMPARE(env.server().requests().size(), 0);
        env.server().script("POST", kSave, Reply::envelope(QJsonObject{{QStringLiteral("success"), true}}).after(100),
                            1);
        QCoro::Task<McpManageState::KeySave> pending =
            state->saveKey(QStringLiteral("lumen-news"), QStringLiteral("ln-1"), false, [&closed] { ++closed; });
        delete state;
        QCOMPARE(testenv::run(std::move(pending)), McpManageState::KeySave::gone);
        QCOMPARE(closed, 0);
        QCOMPARE(env.server().requestsTo(kServers).size(), 0);
        QVERIFY(fixture::toasts(ToastType::success).isEmpty());
    }

    // "取消", a tap outside and Escape close the key dialog; the key goes nowhere.
    void keyDialogCloses() {
        testenv::TestEnv env;
        Shown s;
        QTRY_VERIFY(s.page->showsList());
        env.server().clearRequests();
        QPointer<ApiKeyInputDialog> d = s.openKeyDialog(QStringLiteral("orbit-data"));
        QVERIFY(d);
        QTest::keyClicks(d->keyField(), QStringLiteral("abc"));
        // Each closes the dialog, which then goes.
        QVERIFY(userinput::click(d->cancelButton(), [&d] { return !d; }));
        d = s.openKeyDialog(QStringLiteral("orbit-data"));
        QVERIFY(d);
        QVERIFY(userinput::click(
            d, [&d] { return !d; }, QPoint(5, 5)));
        d = s.openKeyDialog(QStringLiteral("orbit-data"));
        QVERIFY(d);
        QVERIFY(userinput::click(d->keyField()));
        QVERIFY(userinput::pressKey(d->keyField(), Qt::Key_Escape, [&d] { return !d; }));
        QCOMPARE(env.server().requestsTo(kSave).size(), 0);
        // The dialogs go with the manager (a sign-out takes the shell away).
        d = s.page->openKeyDialog(QStringLiteral("orbit-data"));
        QPointer<ApiKeyHelpDialog> help = s.page->openHelpDialog(QStringLiteral("orbit-data"));
        delete s.page.data();
        QVERIFY(d->isClosed() && help->isClosed());
    }

    // The help texts and links by server.
    void helpDialog_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("firstStep");
        QTest::addColumn<QString>("notesHeading");
        QTest::addColumn<bool>("link");
        QTest::newRow("eastmoney") << "eastmoney-miaoxiang"
                                   << "① 登录东方财富妙想开放平台，注册账号；"
                                   << "注意事项" << true;
        QTest::newRow("ifind") << "ths-ifind" << mcphelp::steps(mcphelp::kIfind).first() << "注意事项" << true;
        QTest::newRow("tdx") << "tdx-official" << mcphelp::steps(mcphelp::kTdx).first() << "注意事项" << true;
        QTest::newRow("other without a key URL") << "lumen-news"
                                                 << "① 前往该数据服务的官方开放平台注册并完成实名认证；"
                                                 << "联系方式" << false;
    }
    void helpDialog() {
        QFETCH(QString, name);
        QFETCH(QString, firstStep);
        QFETCH(QString, notesHeading);
        QFETCH(bool, link);
        testenv::TestEnv env;
        Shown s;
        QTRY_VERIFY(s.page->showsList());
        QVERIFY(s.click(s.parts(name).help, s.showsDialog<ApiKeyHelpDialog>()));
        const QList<ApiKeyHelpDialog *> open = ModalCard::shownIn<ApiKeyHelpDialog>(&s.window);
        QCOMPARE(open.size(), 1);
        QPointer<ApiKeyHelpDialog> d = open.first();
        QCOMPARE(d->title(), QStringLiteral("API Key 申请帮助"));
        QVERIFY(d->stepsText().startsWith(QStringLiteral("如何申请 ") + name + QStringLiteral(" API Key\n\n") +
                                          firstStep + QLatin1Char('\n')));
        QCOMPARE(d->stepsText().count(QLatin1Char('\n')), 2 + 3 + 1);
        QVERIFY(d->notesText().startsWith(QStringLiteral("\n") + notesHeading + QStringLiteral("：\n")));
        if (notesHeading == QStringLiteral("联系方式"))
            QVERIFY(d->notesText().contains(QStringLiteral("如仍有疑问，请发送邮件至 ") + mcphelp::supportEmail() +
                                            QStringLiteral("。")));
        QCOMPARE(bool(d->keyLink()), link);
        QCOMPARE(bool(d->openButton()), link);
        QCOMPARE(bool(d->contactHint()), !link);
        if (link) {
            QVERIFY(userinput::click(d->openButton()));
            QCOMPARE(s.opened.size(), 1);
            QCOMPARE(s.opened.first(), QUrl(*s.row(name)->meta.keyUrl));
        }
        // The mail link: a new mail to the support address with the subject filled in.
        QVERIFY(userinput::click(d->mailLink()));
        const QUrl mail = s.opened.last();
        QCOMPARE(mail.scheme(), QStringLiteral("mailto"));
        QCOMPARE(mail.path(), mcphelp::supportEmail());
        QCOMPARE(QUrlQuery(mail).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
                 name + QStringLiteral(" API Key 申请咨询"));
        QVERIFY(userinput::click(d->doneButton(), [&d] { return !d; }));  // closed, and gone
    }

    // Only http and https key URLs open; the copy button puts the address on the clipboard and
    // shows a short notice.
    void keyUrlRules_data() {
        QTest::addColumn<QString>("keyUrl");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://open.example.com/apply?x=1" << true;
        QTest::newRow("http, blanks around") << "  http://open.example.com/  " << true;
        QTest::newRow("upper-case scheme") << "HTTPS://open.example.com/" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("mailto as key URL") << "mailto:a@b.example" << false;
        QTest::newRow("custom handler") << "ms-settings:privacy" << false;
        QTest::newRow("no host") << "https:///apply" << false;
        QTest::newRow("no scheme") << "open.example.com/apply" << false;
        QTest::newRow("not a URL") << "http://exa mple.com" << false;
    }
    void keyUrlRules() {
        QFETCH(QString, keyUrl);
        QFETCH(bool, opens);
        QCOMPARE(mcphelp::openableKeyUrl(keyUrl).has_value(), opens);
        testenv::TestEnv env;
        setSupportAddress();
        QWidget window;
        window.resize(800, 700);
        window.show();
        QList<QUrl> opened;
        auto *d = new ApiKeyHelpDialog(&window, QStringLiteral("some-service"), keyUrl, [&opened](const QUrl &u) {
            opened << u;
            return true;
        });
        d->open();
        QVERIFY(userinput::click(d->openButton()));
        QVERIFY(userinput::click(d->keyLink()));
        QCOMPARE(opened.size(), opens ? 2 : 0);
        QVERIFY(userinput::click(d->copyButton()));
        QCOMPARE(QGuiApplication::clipboard()->text(), mcphelp::supportEmail());
        QWidget *notice = window.findChild<QWidget *>(QStringLiteral("BottomNotice"));
        QVERIFY(notice && notice->isVisible());
        QTRY_VERIFY(!window.findChild<QWidget *>(QStringLiteral("BottomNotice")));
        QCOMPARE(mcphelp::supportEmail(), kSupport);
    }

    // Without a support address set, the dialog offers no mail link and no copy.
    void noSupportAddress() {
        testenv::TestEnv env;
        QWidget window;
        window.resize(800, 700);
        window.show();
        auto *d = new ApiKeyHelpDialog(&window, QStringLiteral("some-service"), std::nullopt, {});
        d->open();
        QVERIFY(!d->mailLink() && !d->copyButton() && d->contactHint());
        QVERIFY(d->notesText().contains(QStringLiteral("如仍有疑问，请联系客服。")));
    }

    // The dialog closes only through its close and footer buttons.
    void closesOnlyThroughItsButtons() {
        testenv::TestEnv env;
        Shown s;
        BaseDialog *dialog = s.page->dialog();
        QVERIFY(userinput::click(dialog, {}, QPoint(10, 10)));
        QVERIFY(userinput::click(dialog->box(), {}, QPoint(30, 200)));
        QCOMPARE(s.closes, 0);
        QVERIFY(userinput::click(dialog->closeButton()));
        QVERIFY(userinput::click(dialog->footerButton()));
        QCOMPARE(s.closes, 2);
        QCOMPARE(dialog->boxGeometry().width(), McpManagePage::kWidth);
        QCOMPARE(dialog->boxGeometry().height(), McpManagePage::kHeight);
    }

    void screenshots() {
        MIREL_PICTURES_ONLY();
        testenv::TestEnv env;
        setSupportAddress();
        const auto shoot = [&](const QString &name, const std::function<void(McpManagePage *)> &prepare) {
            screenshot::renderBoth(
                [&] {
                    auto *host = new QWidget();
                    host->setFixedSize(900, 760);
                    auto *page = new McpManagePage(host);
                    page->setGeometry(0, 0, 900, 760);
                    (void)QTest::qWaitFor([page] { return page->showsList(); }, 5000);
                    prepare(page);
                    return host;
                },
                name, 900, 760);
        };
        shoot(QStringLiteral("mcp_manage"), [](McpManagePage *) {});
        shoot(QStringLiteral("mcp_key_dialog"), [](McpManagePage *p) {
            ApiKeyInputDialog *d = p->openKeyDialog(QStringLiteral("orbit-data"));
            QTest::keyClicks(d->keyField(), QStringLiteral("abcdef"));
        });
        shoot(QStringLiteral("mcp_help_dialog"),
              [](McpManagePage *p) { p->openHelpDialog(QStringLiteral("ths-ifind")); });
        shoot(QStringLiteral("mcp_help_generic"),
              [](McpManagePage *p) { p->openHelpDialog(QStringLiteral("lumen-news")); });
    }
};

MIREL_TEST_MAIN(TestMcpManagePage)
#include "tst_mcp_manage_page.moc"
