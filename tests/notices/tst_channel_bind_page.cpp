// The channel manager against the stand-in: what it lists and offers, the test message with its
// cooldown, unbinding with the user state, the binding dialogs it opens, its size, and pictures.
#include "channel_fakes.h"
#include "data/providers/user_notifier.h"
#include "design/widgets/app_button.h"
#include "design/widgets/confirm_dialog.h"
#include "design/widgets/toast.h"
#include "features/notices/channel_bind_page.h"
#include "features/notices/channel_controls.h"
#include "features/notices/email_bind_dialog.h"
#include "features/notices/feishu_webhook_bind_dialog.h"
#include "screenshot.h"
#include "standin/channel_state.h"
#include "standin/seed.h"
#include "test_env.h"
#include "test_main.h"
#include "ui_fixtures.h"
#include "user_input.h"
#include "utils/async.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QtTest>

using standin::Reply;

namespace {

// Endpoint paths the test server is scripted on and whose recorded requests are counted; an
// unbinding goes to kConnections plus a slash and the connection id, which the tests script as
// "/:id" and count with the real id.
const QString kProviders = QStringLiteral("/api/channels/providers");
const QString kConnections = QStringLiteral("/api/channels/connections");
const QString kSend = QStringLiteral("/api/notifications/send");

// Signs in the fixture's user with the given address and a fixed avatar, so the e-mail unbinding
// tests can check that the avatar survives when only the address is emptied.
UserInfo demoUser(const QString &email) {
    UserInfo u = fixture::demoUserWithEmail(email);
    u.avatar = QStringLiteral("https://cdn.example/a.png");
    return u;
}

// Parses JSON text into an array; text that is not valid JSON, or JSON that is not an array,
// yields an empty array rather than failing.
QJsonArray array(const QByteArray &json) {
    return QJsonDocument::fromJson(json).array();
}

// Returns true at the first captured log line that contains the text. It returns false when no
// line matches, and also when the log is empty.
bool hasLine(const testenv::TestEnv &env, const QString &part) {
    for (const QString &line : env.logLines()) {
        if (line.contains(part)) return true;
    }
    return false;
}

// The seeded connection of a provider (the stand-in's data, not a copied string).
QJsonObject seeded(testenv::TestEnv &env, const QString &provider) {
    // Walks the server's connection array in order and returns the first entry with a matching
    // provider. It returns an empty object when none matches, so reading "id" from it gives an
    // empty string, which one test checks for.
    for (const QJsonValue &v : env.server().state<standin::ChannelState>().connections) {
        if (v.toObject().value(QStringLiteral("provider")).toString() == provider) return v.toObject();
    }
    return {};
}

// A window with a single ChannelBindPage filling it. The page's tickers are held by the test so it
// can fire them by hand, and the page's close requests are counted.
struct Shown {
    QWidget window;
    // Shared with the page through its deps, so firing here advances the same cooldown the page
    // displays.
    std::shared_ptr<channelfake::ManualTickers> tickers = std::make_shared<channelfake::ManualTickers>();
    // Number of closeRequested emissions seen since construction.
    int closes = 0;
    // A QPointer, so it reads null once the page is destroyed, whether a test deletes it or it
    // removes itself; tests check it with bool(s.page).
    QPointer<ChannelBindPage> page;

    // Puts the manual tickers into whatever deps were given, replacing any tickers already there.
    // It then makes the page a child of the window, sizes it to the window's rect and waits for
    // exposure. The wait's result is discarded, so each test waits for the load with its own QTRY.
    explicit Shown(int width = 1200, int height = 900, ChannelBindDeps deps = {}) {
        window.resize(width, height);
        deps.tickers = tickers;
        page = new ChannelBindPage(&window, deps);
        // Having this listener is what keeps the page alive after its close button, as the closing
        // test shows. The lambda uses the page as its context, so the connection is dropped when
        // the page is destroyed.
        QObject::connect(page, &ChannelBindPage::closeRequested, page, [this] { ++closes; });
        page->setGeometry(window.rect());
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }
    ChannelBindState &state() { return page->state(); }
    // True once the state stops reporting a load; used with QTRY to wait out the first load or a
    // refresh.
    bool settled() { return !state().isLoading(); }
};

}  // namespace

class TestChannelBindPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test function: it clears recorded toasts and signs in the user whose
    // address the unbinding tests expect to be emptied or kept.
    void init() {
        ToastNotifier::instance().resetForTests();
        UserNotifier::instance().setUser(demoUser(QStringLiteral("zhangwei@example.com")));
    }
    // Signs the user out after every test function, so no user carries into the next one.
    void cleanup() { UserNotifier::instance().clear(); }

    // Each card: provider|icon|available|bound|description.
    void providerCards_data() {
        // Providers and connections arrive as raw JSON text. Every expected list holds exactly two
        // cards, e-mail first and Feishu second, whatever the server lists.
        QTest::addColumn<QByteArray>("providers");
        QTest::addColumn<QByteArray>("connections");
        QTest::addColumn<QStringList>("cards");
        const QString emailFree = QStringLiteral("email|📧|available|unbound|通过 6 位邮箱验证码绑定");
        const QString feishuFree =
            QStringLiteral("feishu-webhook|💼|available|unbound|填写飞书群机器人 Webhook 地址绑定");
        QTest::newRow("server lists neither")
            << QByteArray("[]") << QByteArray("[]") << QStringList{emailFree, feishuFree};
        // Unknown providers neither add a card nor change the two known ones, even when they are
        // enabled and configured.
        QTest::newRow("others neither add nor remove")
            << QByteArray(R"([{"provider":"wechat","enabled":true,"configured":true},{"provider":"wecom"}])")
            << QByteArray("[]") << QStringList{emailFree, feishuFree};
        // Enabled but with no "configured" key gives an unavailable card, so a missing key counts
        // as not configured.
        QTest::newRow("e-mail not configured")
            << QByteArray(R"([{"provider":"email","enabled":true}])") << QByteArray("[]")
            << QStringList{QStringLiteral("email|📧|unavailable|unbound|通过 6 位邮箱验证码绑定"), feishuFree};
        // The unavailable_reason text takes the place of the default description.
        QTest::newRow("reason replaces the line")
            << QByteArray(R"([{"provider":"email","configured":false,"unavailable_reason":"邮件服务维护中"}])")
            << QByteArray("[]")
            << QStringList{QStringLiteral("email|📧|unavailable|unbound|邮件服务维护中"), feishuFree};
        QTest::newRow("switched off")
            << QByteArray(R"([{"provider":"feishu-webhook","enabled":false,"configured":true}])") << QByteArray("[]")
            << QStringList{emailFree,
                           QStringLiteral("feishu-webhook|💼|unavailable|unbound|填写飞书群机器人 Webhook 地址绑定")};
        // For a provider listed twice, the later entry decides: configured true comes last here,
        // so e-mail stays available.
        QTest::newRow("listed twice, the later wins")
            << QByteArray(R"([{"provider":"email","configured":false},{"provider":"email","configured":true}])")
            << QByteArray("[]") << QStringList{emailFree, feishuFree};
        // The icon is taken from icon_asset, but the description stays the built-in line. The
        // server's display_name never reaches the row; the label is checked separately.
        QTest::newRow("server icon, table label")
            << QByteArray(
                   R"([{"provider":"email","configured":true,"display_name":"电子邮件","icon_asset":"✉️"}])")
            << QByteArray("[]")
            << QStringList{QStringLiteral("email|✉️|available|unbound|通过 6 位邮箱验证码绑定"),
                           feishuFree};
        // Only a connection whose status is "connected" binds a card. Pending, revoked and a
        // missing status all leave both cards unbound.
        QTest::newRow("pending and revoked bind nothing")
            << QByteArray("[]")
            << QByteArray(
                   R"([{"id":"a","provider":"email","status":"pending"},{"id":"b","provider":"feishu-webhook","status":"revoked"},{"id":"c","provider":"email"}])")
            << QStringList{emailFree, feishuFree};
        // Bound and available are decided separately: a connected e-mail link marks the card bound
        // even though the provider is unavailable.
        QTest::newRow("bound while unavailable")
            << QByteArray(R"([{"provider":"email","enabled":true,"configured":false}])")
            << QByteArray(R"([{"id":"a","provider":"email","status":"connected"}])")
            << QStringList{QStringLiteral("email|📧|unavailable|bound|通过 6 位邮箱验证码绑定"), feishuFree};
    }
    // Parses each element through the models' fromJson and builds the cards. Each card is
    // flattened into the row's pipe-joined form, so a single QCOMPARE checks order, count and
    // fields.
    void providerCards() {
        QFETCH(QByteArray, providers);
        QFETCH(QByteArray, connections);
        QFETCH(QStringList, cards);
        QList<ChannelProviderStatus> statuses;
        for (const QJsonValue &v : array(providers)) statuses << ChannelProviderStatus::fromJson(v.toObject());
        QList<ChannelConnectionModel> links;
        for (const QJsonValue &v : array(connections)) links << ChannelConnectionModel::fromJson(v.toObject());
        QStringList got;
        for (const channelcards::ProviderCard &c : channelcards::providerCards(statuses, links)) {
            got << QStringList{c.provider, c.icon,
                               c.available ? QStringLiteral("available") : QStringLiteral("unavailable"),
                               c.bound ? QStringLiteral("bound") : QStringLiteral("unbound"), c.description}
                       .join(QLatin1Char('|'));
            // The label is not part of the row; each card's label must equal the shared label for
            // its provider.
            QCOMPARE(c.label, channelProviderLabel(c.provider));
        }
        QCOMPARE(got, cards);
    }

    // The question combines the provider label with the masked display: "飞书" for feishu-webhook
    // and "企业微信好友" for wecom-external. An empty display leaves nothing between the dash and the
    // closing bracket, while displayLine gives "(无显示信息)" for it.
    void unbindQuestion() {
        ChannelConnectionModel c;
        c.provider = QStringLiteral("feishu-webhook");
        c.maskedDisplay = QStringLiteral("飞书群···3f9a");
        QCOMPARE(channelcards::unbindQuestion(c),
                 QStringLiteral("确定要解绑「飞书 - 飞书群···3f9a」吗？\n解绑后将不再通过该渠道接收推送通知。"));
        c.provider = QStringLiteral("wecom-external");
        c.maskedDisplay.clear();
        QCOMPARE(channelcards::unbindQuestion(c),
                 QStringLiteral("确定要解绑「企业微信好友 - 」吗？\n解绑后将不再通过该渠道接收推送通知。"));
        QCOMPARE(channelcards::displayLine(c), QStringLiteral("(无显示信息)"));
    }

    // The seeded account: the spinner, then the connected ones only; both providers read "已绑定".
    void loadsTheSeed() {
        testenv::TestEnv env;
        Shown s;
        // Checked before any event processing: the load is already under way at construction, with
        // the spinner shown and refresh disabled.
        QVERIFY(s.page->showsSpinner());
        QVERIFY(!s.page->refreshButton()->isEnabled());
        QTRY_VERIFY(s.settled());
        QVERIFY(!s.page->showsSpinner() && s.page->refreshButton()->isEnabled());
        const QJsonObject email = seeded(env, QStringLiteral("email"));
        const QJsonObject feishu = seeded(env, QStringLiteral("feishu-webhook"));
        // E-mail comes before Feishu. The ids and masked display are read from the server's seeded
        // data rather than written into the test.
        QCOMPARE(s.page->shownConnectionIds(),
                 (QStringList{email.value("id").toString(), feishu.value("id").toString()}));
        QCOMPARE(s.page->connectionDisplay(email.value("id").toString()), email.value("masked_display").toString());
        QVERIFY(!s.page->showsEmptyBox());
        for (const QString &provider : {channelcards::kEmail, channelcards::kFeishuWebhook}) {
            QCOMPARE(s.page->providerAction(provider)->text(), QStringLiteral("已绑定"));
            QVERIFY(s.page->providerAction(provider)->isEnabled());
            QCOMPARE(s.page->providerOpacity(provider), 1.0);
        }
        // One load makes exactly one request to each list endpoint.
        QCOMPARE(env.server().requestsTo(kProviders).size(), 1);
        QCOMPARE(env.server().requestsTo(kConnections).size(), 1);

        // The predicate makes the click wait until the spinner appears, so the next check sees the
        // reload in progress rather than one that has already finished.
        QVERIFY(userinput::click(s.page->refreshButton(), [&s] { return s.page->showsSpinner(); }));
        QVERIFY(s.page->showsSpinner());
        QTRY_VERIFY(s.settled());
        // A second providers request proves refresh fetches again instead of reusing the first
        // answer.
        QCOMPARE(env.server().requestsTo(kProviders).size(), 2);
    }

    // A failed load: the toast, the empty box and two provider cards from made-up statuses.
    void failedLoad() {
        testenv::TestEnv env;
        // Only the providers request fails; connections are not scripted to fail, yet the page
        // still ends with the empty box.
        env.server().script("GET", kProviders, Reply::error(500, QStringLiteral("boom")));
        Shown s;
        QTRY_VERIFY(s.settled());
        QCOMPARE(fixture::toasts(ToastType::error), QStringList{QStringLiteral("加载渠道数据失败，请稍后重试")});
        QVERIFY(s.page->showsEmptyBox());
        for (const QString &provider : {channelcards::kEmail, channelcards::kFeishuWebhook}) {
            // With no statuses loaded, both cards count as available and unbound, so "去绑定" stays
            // clickable at full opacity.
            QCOMPARE(s.page->providerAction(provider)->text(), QStringLiteral("去绑定"));
            QVERIFY(s.page->providerAction(provider)->isEnabled());
            QCOMPARE(s.page->providerOpacity(provider), 1.0);
        }
    }

    void unavailableProviderIsFaded() {
        testenv::TestEnv env;
        // E-mail is enabled but not configured, and its only connection is pending, so nothing is
        // listed and the card cannot be used.
        env.server().script("GET", kProviders,
                            Reply::envelope(QJsonObject{
                                {"providers", array(R"([{"provider":"email","enabled":true,"configured":false}])")}}));
        env.server().script("GET", kConnections,
                            Reply::envelope(QJsonObject{
                                {"connections", array(R"([{"id":"p","provider":"email","status":"pending"}])")}}));
        Shown s;
        QTRY_VERIFY(s.settled());
        QVERIFY(s.page->showsEmptyBox());
        QVERIFY(s.page->shownConnectionIds().isEmpty());
        // The unavailable card is drawn at 0.55 opacity with its action disabled. Feishu, absent
        // from the providers list, stays enabled.
        QCOMPARE(s.page->providerOpacity(channelcards::kEmail), 0.55);
        QVERIFY(!s.page->providerAction(channelcards::kEmail)->isEnabled());
        QVERIFY(s.page->providerAction(channelcards::kFeishuWebhook)->isEnabled());
    }

    // 30 → 1 after a sent test, a second press ignored meanwhile; a failed test starts none.
    void testCooldown() {
        testenv::TestEnv env;
        Shown s;
        QTRY_VERIFY(s.settled());
        const QString id = seeded(env, QStringLiteral("feishu-webhook")).value("id").toString();
        const QString other = seeded(env, QStringLiteral("email")).value("id").toString();
        AccentButton *test = s.page->testButton(id);
        // Without a predicate the click returns at once, so the busy text is seen before the send
        // is answered.
        QVERIFY(userinput::click(test));
        QCOMPARE(test->text(), QStringLiteral("发送中..."));
        QVERIFY(!test->isEnabled() && test->isBusy());
        // After a successful send the cooldown starts at 30 seconds, and the button stays disabled
        // for it.
        QTRY_COMPARE(test->text(), QStringLiteral("测试通知 (30s)"));
        QCOMPARE(fixture::toasts(ToastType::success),
                 QStringList{QStringLiteral("测试通知已发送，请查收对应渠道消息")});
        QVERIFY(!test->isEnabled());
        QCOMPARE(env.server().requestsTo(kSend).size(), 1);
        // The send request's JSON body names the connection under "connectionId".
        QCOMPARE(env.server().requestsTo(kSend).first().json().toObject().value("connectionId").toString(), id);
        // Calling sendTest directly skips the disabled button, and still no request is made, so
        // the cooldown is enforced by the state and not only by the button.
        testenv::run(s.state().sendTest(id));  // a press during the cooldown
        QCOMPARE(env.server().requestsTo(kSend).size(), 1);
        QCOMPARE(s.page->testButton(other)->text(), QStringLiteral("测试通知"));  // each has its own
        // Worked through: 30 − 29 fired ticks leaves "(1s)", still disabled. One more tick ends
        // the cooldown, re-enables the button, leaves no ticker active and drops the state's timer
        // for this id.
        s.tickers->fire(29);
        QCOMPARE(test->text(), QStringLiteral("测试通知 (1s)"));
        QVERIFY(!test->isEnabled());
        s.tickers->fire();
        QCOMPARE(test->text(), QStringLiteral("测试通知"));
        QVERIFY(test->isEnabled());
        QCOMPARE(s.tickers->active(), 0);
        QVERIFY(!s.state().hasCooldownTimer(id));

        // The next send answers 502 with a detail. The failure shows a single error toast with the
        // "测试通知发送失败：" prefix and starts no cooldown.
        env.server().script("POST", kSend, Reply::json(QJsonObject{{"detail", QStringLiteral("通道不可用")}}, 502), 1);
        QVERIFY(userinput::click(test));
        QTRY_VERIFY(!s.state().isSending(id));
        QCOMPARE(test->text(), QStringLiteral("测试通知"));
        QVERIFY(test->isEnabled());
        QCOMPARE(s.tickers->active(), 0);
        const QStringList errors = fixture::toasts(ToastType::error);
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors.first().startsWith(QStringLiteral("测试通知发送失败：")));
        // The shown error must not carry an "Exception: " prefix.
        QVERIFY(!errors.first().contains(QStringLiteral("Exception: ")));
    }

    // Unbinding e-mail asks first, then empties the signed-in user's address and lists again.
    void unbindEmail() {
        testenv::TestEnv env;
        Shown s;
        QTRY_VERIFY(s.settled());
        const QJsonObject email = seeded(env, QStringLiteral("email"));
        const QString id = email.value("id").toString();
        // The predicate waits until a confirm dialog exists inside the window.
        QVERIFY(
            userinput::click(s.page->unbindButton(id), [&s] { return !ConfirmDialog::shownIn(&s.window).isEmpty(); }));
        QList<ConfirmDialog *> asked = ConfirmDialog::shownIn(&s.window);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first()->options().title, QStringLiteral("确认解绑"));
        QCOMPARE(asked.first()->options().text,
                 QStringLiteral("确定要解绑「邮箱 - %1」吗？\n解绑后将不再通过该渠道接收推送通知。")
                     .arg(email.value("masked_display").toString()));
        // The dialog cannot be dismissed, so only its buttons answer it.
        QVERIFY(!asked.first()->options().dismissible);
        // Cancelling sends nothing: the state is not unbinding, and the connection is still first
        // in the server's list.
        QVERIFY(userinput::click(asked.first()->cancelButton(),
                                 [&s] { return ConfirmDialog::shownIn(&s.window).isEmpty(); }));
        QVERIFY(!s.state().isUnbinding(id));
        QCOMPARE(env.server().state<standin::ChannelState>().indexOf(id), 0);

        // Clears recorded requests, so the later count of connections requests covers only the
        // reload after the unbinding.
        env.server().clearRequests();
        QVERIFY(
            userinput::click(s.page->unbindButton(id), [&s] { return !ConfirmDialog::shownIn(&s.window).isEmpty(); }));
        asked = ConfirmDialog::shownIn(&s.window);
        QCOMPARE(asked.size(), 1);
        // Waits until the state marks the id as unbinding, so the button text is checked while the
        // request is in flight.
        QVERIFY(userinput::click(asked.first()->confirmButton(), [&] { return s.state().isUnbinding(id); }));
        QCOMPARE(s.page->unbindButton(id)->text(), QStringLiteral("解绑中..."));
        QTRY_VERIFY(!s.page->shownConnectionIds().contains(id));
        // Only the address is emptied; the phone and avatar of the signed-in user stay as they
        // were.
        QCOMPARE(UserNotifier::instance().state()->email, QString());
        const UserInfo left = *UserNotifier::instance().state();
        QCOMPARE(left.phone, QStringLiteral("138****0000"));
        QCOMPARE(left.avatar, QStringLiteral("https://cdn.example/a.png"));
        QCOMPARE(fixture::toasts(ToastType::success), QStringList{QStringLiteral("解绑成功")});
        // The reload after unbinding is asynchronous, hence QTRY; after it the e-mail card offers
        // binding again.
        QTRY_COMPARE(env.server().requestsTo(kConnections).size(), 1);  // the refresh after it
        QCOMPARE(s.page->providerAction(channelcards::kEmail)->text(), QStringLiteral("去绑定"));
    }

    // An e-mail unbinding answered after the page went still empties the user's address, which
    // Settings and the e-mail dialog read.
    void unbindEmailAfterThePageWent() {
        testenv::TestEnv env;
        ChannelBindDeps deps;
        // A confirm step that answers yes at once, so disconnect opens no dialog.
        deps.confirmUnbind = [](QString) -> QCoro::Task<bool> { co_return true; };
        Shown s(1200, 900, deps);
        QTRY_VERIFY(s.settled());
        const QString id = seeded(env, QStringLiteral("email")).value("id").toString();
        // Copies the loaded model for the seeded e-mail id, so disconnect can be started directly.
        std::optional<ChannelConnectionModel> email;
        for (const ChannelConnectionModel &c : s.state().connections()) {
            if (c.id == id) email = c;
        }
        QVERIFY(email);
        // Started without being awaited; the page is deleted straight after, while the request is
        // still open. Emptying the address therefore has to happen in work that outlives the page.
        detach(s.state().disconnect(*email));
        delete s.page;  // before the answer can arrive
        QTRY_COMPARE(UserNotifier::instance().state()->email, QString());
        // -1 means the server did remove the connection.
        QCOMPARE(env.server().state<standin::ChannelState>().indexOf(id), -1);
    }

    // An e-mail unbinding answered once its user signed out and another signed in leaves the new
    // user's address alone, whether the page went with the sign-out or is still shown.
    void unbindAnswerAfterAnotherSignedIn_data() {
        QTest::addColumn<bool>("pageGoes");
        QTest::newRow("page went with the sign-out") << true;
        QTest::newRow("page still shown") << false;
    }
    void unbindAnswerAfterAnotherSignedIn() {
        QFETCH(bool, pageGoes);
        testenv::TestEnv env;
        ChannelBindDeps deps;
        deps.confirmUnbind = [](QString) -> QCoro::Task<bool> { co_return true; };
        Shown s(1200, 900, deps);
        QTRY_VERIFY(s.settled());
        const QString id = seeded(env, QStringLiteral("email")).value("id").toString();
        std::optional<ChannelConnectionModel> email;
        for (const ChannelConnectionModel &c : s.state().connections()) {
            if (c.id == id) email = c;
        }
        QVERIFY(email);
        const QString otherAddress = QStringLiteral("wangfang@example.cn");
        // The switch happens while the request is open: the server has it, the client waits.
        env.server().script("DELETE", kConnections + QStringLiteral("/:id"), [&](const standin::Request &) {
            auto &channels = env.server().state<standin::ChannelState>();
            channels.connections.removeAt(channels.indexOf(id));
            if (pageGoes) delete s.page;
            fixture::signInAsOtherUser(otherAddress);
            return Reply::envelope(QJsonValue::Null);
        });
        bool done = false;
        // A coroutine called at once with the state, a copy of the model and a flag. The flag is
        // set only after disconnect completes, which the QTRY below waits for.
        detach([](ChannelBindState *state, ChannelConnectionModel c, bool *out) -> QCoro::Task<> {
            co_await state->disconnect(std::move(c));
            *out = true;
        }(&s.state(), *email, &done));
        QTRY_VERIFY(done);
        // Exactly one DELETE went out for the id, so the request was sent before the switch.
        QCOMPARE(env.server().requestsTo(kConnections + QLatin1Char('/') + id).size(), 1);
        // The newly signed-in user keeps their own id and address, and no toast about the old
        // user's unbinding appears.
        QCOMPARE(UserNotifier::instance().state()->userId, fixture::otherUser(QString()).userId);
        QCOMPARE(UserNotifier::instance().state()->email, otherAddress);
        QCOMPARE(fixture::toasts(), QStringList());
        // The page is gone only in the row that deleted it; where it remains, the id is no longer
        // marked as unbinding.
        QCOMPARE(bool(s.page), !pageGoes);
        if (s.page) QVERIFY(!s.state().isUnbinding(id));
    }

    // A "确认解绑" given once the user who asked has signed out (and perhaps another signed in)
    // sends nothing: the request would unbind the channel of whoever is signed in now.
    void unbindConfirmedAfterUserChanged_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<bool>("anotherSignsIn");
        QTest::newRow("e-mail, another signed in") << QStringLiteral("email") << true;
        QTest::newRow("e-mail, signed out") << QStringLiteral("email") << false;
        QTest::newRow("Feishu, another signed in") << QStringLiteral("feishu-webhook") << true;
    }
    void unbindConfirmedAfterUserChanged() {
        QFETCH(QString, provider);
        QFETCH(bool, anotherSignsIn);
        testenv::TestEnv env;
        Shown s;
        QTRY_VERIFY(s.settled());
        const QString id = seeded(env, provider).value("id").toString();
        QVERIFY(!id.isEmpty());
        // Opens the dialog first, then changes the user while it waits for an answer.
        QVERIFY(
            userinput::click(s.page->unbindButton(id), [&s] { return !ConfirmDialog::shownIn(&s.window).isEmpty(); }));
        const QString otherAddress = QStringLiteral("wangfang@example.cn");
        if (anotherSignsIn) {
            fixture::signInAsOtherUser(otherAddress);
        } else {
            UserNotifier::instance().clear();
        }
        // Clears recorded requests, so any DELETE counted below was sent after the confirm.
        env.server().clearRequests();
        const QList<ConfirmDialog *> asked = ConfirmDialog::shownIn(&s.window);
        QCOMPARE(asked.size(), 1);
        QVERIFY(userinput::click(asked.first()->confirmButton(),
                                 [&s] { return ConfirmDialog::shownIn(&s.window).isEmpty(); }));
        // Waits for either the log line of the abandoned unbinding or a DELETE, so the wait ends
        // either way and the checks below decide which one happened.
        QTRY_VERIFY(hasLine(env, QStringLiteral("disconnect: 用户已变化，放弃解绑")) ||
                    !env.server().requestsTo(kConnections + QLatin1Char('/') + id).isEmpty());
        // Flushes posted events, so any late work has run before the test asserts that nothing was
        // sent.
        QVERIFY(testenv::drainPosted());
        QCOMPARE(env.server().requestsTo(kConnections + QLatin1Char('/') + id).size(), 0);
        // The connection stays on the server and on the page, with no toast. In the sign-in rows
        // the new user's address is untouched.
        QVERIFY(env.server().state<standin::ChannelState>().indexOf(id) >= 0);
        QVERIFY(!s.state().isUnbinding(id));
        QVERIFY(s.page->shownConnectionIds().contains(id));
        QCOMPARE(fixture::toasts(), QStringList());
        if (anotherSignsIn) QCOMPARE(UserNotifier::instance().state()->email, otherAddress);
    }

    // The user's address goes even when another e-mail connection stays; a Feishu unbinding
    // leaves it; a refused one keeps the card.
    void unbindOutcomes() {
        testenv::TestEnv env;
        // Three connected links: two e-mail and one Feishu with no masked_display. Reloads get
        // this same scripted list again.
        env.server().script(
            "GET", kConnections,
            Reply::envelope(
                QJsonObject{{"connections",
                             array(R"([{"id":"e1","provider":"email","status":"connected","masked_display":"a***@x.cn"},
                                                                                  {"id":"e2","provider":"email","status":"connected","masked_display":"b***@x.cn"},
                                                                                  {"id":"f1","provider":"feishu-webhook","status":"connected"}])")}}));
        env.server().script("DELETE", kConnections + QStringLiteral("/:id"), Reply::envelope(QJsonValue::Null));
        ChannelBindDeps deps;
        QStringList questions;
        deps.confirmUnbind = [&questions](QString q) -> QCoro::Task<bool> {
            questions << q;
            co_return true;
        };
        Shown s(1200, 900, deps);
        QTRY_VERIFY(s.settled());
        QCOMPARE(s.page->shownConnectionIds(), (QStringList{"e1", "e2", "f1"}));
        // With no masked_display the line reads "(无显示信息)", while the unbind question uses an empty
        // display.
        QCOMPARE(s.page->connectionDisplay("f1"), QStringLiteral("(无显示信息)"));

        // Index 2 is f1. Because every reload returns the same three-item list, indexes 0 and 1
        // still name e1 and e2 below.
        testenv::run(s.state().disconnect(s.state().connections().at(2)));
        QCOMPARE(questions.last(), QStringLiteral("确定要解绑「飞书 - 」吗？\n解绑后将不再通过该渠道接收推送通知。"));
        // Unbinding Feishu leaves the user's address as it was.
        QCOMPARE(UserNotifier::instance().state()->email, QStringLiteral("zhangwei@example.com"));

        testenv::run(s.state().disconnect(s.state().connections().at(0)));
        // Unbinding e1 empties the address even though e2, another e-mail connection, remains.
        QCOMPARE(UserNotifier::instance().state()->email, QString());

        // A 409 with a detail. Toasts are reset first, so the count covers only this failure: the
        // card stays, one "解绑失败：" error appears and the id is no longer marked as unbinding.
        env.server().script("DELETE", kConnections + QStringLiteral("/:id"),
                            Reply::json(QJsonObject{{"detail", QStringLiteral("存在进行中的推送")}}, 409));
        ToastNotifier::instance().resetForTests();
        testenv::run(s.state().disconnect(s.state().connections().at(1)));
        QVERIFY(s.page->shownConnectionIds().contains("e2"));
        QCOMPARE(fixture::toasts(ToastType::error).size(), 1);
        QVERIFY(fixture::toasts(ToastType::error).first().startsWith(QStringLiteral("解绑失败：")));
        QVERIFY(!s.state().isUnbinding("e2"));
    }

    void cardSize_data() {
        // Worked numbers: at 680 or wider the card is 680. Narrower windows give a card 32 less
        // than the window: 600 → 568, 390 → 358.
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("cardWidth");
        QTest::newRow("wide") << 1280 << 680;
        QTest::newRow("just wide enough") << 680 << 680;
        QTest::newRow("600") << 600 << 568;
        QTest::newRow("phone") << 390 << 358;
    }
    void cardSize() {
        QFETCH(int, windowWidth);
        QFETCH(int, cardWidth);
        testenv::TestEnv env;
        Shown s(windowWidth, 1000);
        QTRY_VERIFY(s.settled());
        QCOMPARE(s.page->card()->width(), cardWidth);
        // The height never exceeds kMaxHeight, and the card is centered horizontally in the
        // window.
        QVERIFY(s.page->card()->height() <= ChannelBindPage::kMaxHeight);
        QCOMPARE(s.page->card()->geometry().center().x(), s.window.rect().center().x());
    }

    // Kept mounted and hidden while it loads, as the shell keeps it: shown, it lays out its
    // card for what it loaded, as a page shown from the start does.
    void loadedWhileHidden_data() {
        QTest::addColumn<QSize>("windowSize");
        QTest::newRow("wide") << QSize(1200, 900);
        QTest::newRow("phone") << QSize(390, 700);
    }
    void loadedWhileHidden() {
        QFETCH(QSize, windowSize);
        testenv::TestEnv env;
        // A page shown from the start gives the geometry the hidden one must match.
        Shown reference(windowSize.width(), windowSize.height());
        QTRY_VERIFY(reference.settled());
        QCoreApplication::sendPostedEvents();

        QWidget window;
        window.resize(windowSize);
        // Built with default deps and hidden before the window is shown, so the whole load happens
        // while the page is hidden.
        auto *page = new ChannelBindPage(&window);
        page->hide();
        page->setGeometry(window.rect());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(!page->state().isLoading());
        QCoreApplication::sendPostedEvents();  // the layout requests of the new cards
        // Showing it only after loading must give the same card geometry as the reference.
        page->show();
        QCOMPARE(page->card()->geometry(), reference.page->card()->geometry());
    }

    void closing() {
        testenv::TestEnv env;
        Shown s;
        // A click on the page's corner does not close it; only the close button emits
        // closeRequested, once, and the page survives because it is heard.
        QVERIFY(userinput::click(s.page, {}, QPoint(4, 4)));  // the dim layer
        QCOMPARE(s.closes, 0);
        QVERIFY(userinput::click(s.page->closeButton()));
        QCOMPARE(s.closes, 1);
        QVERIFY(s.page);

        // Heard by nobody, the close removes the page itself.
        QWidget window;
        window.resize(1000, 760);
        // A QPointer, so the self-removal can be observed; it happens after the click returns,
        // hence QTRY.
        QPointer<ChannelBindPage> bare = new ChannelBindPage(&window);
        bare->setGeometry(window.rect());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(userinput::click(bare->closeButton()));
        QTRY_VERIFY(!bare);
    }

    // "去绑定" opens the binding dialogs; a Feishu binding shows up among the connections.
    void bindingFromCards() {
        testenv::TestEnv env;
        // Only the first connections answer is empty, so the reload after binding lists what the
        // server holds, including the new Feishu connection.
        env.server().script("GET", kConnections, Reply::envelope(QJsonObject{{"connections", QJsonArray()}}), 1);
        Shown s;
        QTRY_VERIFY(s.settled());
        QVERIFY(s.page->showsEmptyBox());
        QVERIFY(userinput::click(s.page->providerAction(channelcards::kEmail)));
        auto *email = s.window.findChild<EmailBindDialog *>();
        QVERIFY(email && email->isVisible());
        // Cancel closes the e-mail dialog; it leaves the window after the click returns, hence
        // QTRY.
        QVERIFY(userinput::click(email->cancelButton()));
        QTRY_VERIFY(!s.window.findChild<EmailBindDialog *>());

        QVERIFY(userinput::click(s.page->providerAction(channelcards::kFeishuWebhook)));
        auto *feishu = s.window.findChild<FeishuWebhookBindDialog *>();
        QVERIFY(feishu && feishu->isVisible());
        // The accepted prefix plus a made-up suffix, typed into the URL field key by key.
        const QString url = feishuwebhook::kPrefix + QStringLiteral("c0ffee-1234");
        QTest::keyClicks(feishu->urlField(), url);
        QVERIFY(userinput::click(feishu->bindButton()));
        QTRY_VERIFY(!s.window.findChild<FeishuWebhookBindDialog *>());
        // The new connection is appended last in the server's array; its id must then appear on
        // the page.
        const QJsonArray &all = env.server().state<standin::ChannelState>().connections;
        const QString added = all.last().toObject().value("id").toString();
        QCOMPARE(all.last().toObject().value("provider").toString(), channelcards::kFeishuWebhook);
        QTRY_VERIFY(s.page->shownConnectionIds().contains(added));
        QCOMPARE(s.page->providerAction(channelcards::kFeishuWebhook)->text(), QStringLiteral("已绑定"));
        // No captured log line contains the webhook URL.
        QCOMPARE(env.linesWithSecrets({url}), QStringList());
    }

    void screenshots() {
        MIREL_PICTURES_ONLY();
        testenv::TestEnv env;
        // Builds a host of the given size holding a page and waits up to five seconds for it to
        // load. If conn_fs_2001 is listed, it sends a test so the picture shows the button after a
        // send.
        const auto shoot = [&env](const QString &name, int width, int height) {
            screenshot::renderBoth(
                [&] {
                    auto *host = new QWidget();
                    host->setFixedSize(width, height);
                    auto *page = new ChannelBindPage(host);
                    page->setGeometry(0, 0, width, height);
                    (void)QTest::qWaitFor([page] { return !page->state().isLoading(); }, 5000);
                    if (page->testButton(QStringLiteral("conn_fs_2001")))
                        testenv::run(page->state().sendTest(QStringLiteral("conn_fs_2001")));
                    return host;
                },
                name, width, height);
            Q_UNUSED(env);
        };
        shoot(QStringLiteral("channel_manager"), 1100, 860);
        // The second picture has no connections and an e-mail provider that is unavailable with a
        // reason, at a narrow width.
        env.server().script("GET", kConnections, Reply::envelope(QJsonObject{{"connections", QJsonArray()}}));
        env.server().script(
            "GET", kProviders,
            Reply::envelope(QJsonObject{
                {"providers",
                 array(
                     R"([{"provider":"email","configured":false,"unavailable_reason":"邮件服务维护中，暂不可绑定"}])")}}));
        shoot(QStringLiteral("channel_manager_empty_narrow"), 600, 760);
    }
};

MIREL_TEST_MAIN(TestChannelBindPage)
#include "tst_channel_bind_page.moc"
