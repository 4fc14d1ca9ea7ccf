// The e-mail binding from where a user starts it, against the stand-in: the user menu's "设置", the
// e-mail switch, the binding dialog it opens. A server that refuses inside a 2xx answer, or answers
// with what is no answer of the service, is shown as a failure: the address is not taken for the
// user and e-mail notices stay off.
#include "data/network/settings_store.h"
#include "data/providers/user_notifier.h"
#include "design/widgets/app_button.h"
#include "design/widgets/toast.h"
#include "design/widgets/toggle_switch.h"
#include "features/notices/channel_controls.h"
#include "features/notices/email_bind_dialog.h"
#include "features/notices/email_bind_flow.h"
#include "features/settings/settings_page.h"
#include "features/settings/settings_state.h"
#include "home_shell.h"
#include "standin/channel_state.h"
#include "test_env.h"
#include "test_main.h"
#include "ui_fixtures.h"
#include "user_input.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QtTest>

using standin::Reply;

namespace {

const QString kAddress = QStringLiteral("li.lei@example.cn");

// The stand-in without an e-mail connection: the user has none bound.
void dropEmailConnection(testenv::TestEnv &env) {
    QJsonArray kept;
    for (const QJsonValue &v : env.server().state<standin::ChannelState>().connections) {
        if (v.toObject().value(QStringLiteral("provider")).toString() != QLatin1String("email")) kept << v;
    }
    env.server().state<standin::ChannelState>().connections = kept;
}

// Clicks `w` through the window, scrolled to it first as a user scrolls.
bool clickShown(QWidget *w, const std::function<bool()> &done = {}) {
    for (QWidget *up = w ? w->parentWidget() : nullptr; up; up = up->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(up)) scroll->ensureWidgetVisible(w);
    }
    (void)testenv::drainPosted();
    return userinput::click(w, done);
}

}  // namespace

class TestEmailBindingE2e : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        ToastNotifier::instance().resetForTests();
        UserNotifier::instance().setUser(fixture::demoUserWithEmail(QString()));
    }
    void cleanup() { UserNotifier::instance().clear(); }

    // "获取验证码" or "确认绑定" answered with status 200 and an envelope that refuses.
    void refusalInA2xxAnswer_data() {
        QTest::addColumn<bool>("atBinding");  // false: the code request is refused
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        QTest::newRow("binding, code 400") << true << QByteArray(R"({"code":400,"message":"验证码错误或已过期"})")
                                           << QStringLiteral("验证码错误或已过期");
        QTest::newRow("binding, success false")
            << true << QByteArray(R"({"success":false,"msg":"该邮箱已绑定其他账号"})")
            << QStringLiteral("该邮箱已绑定其他账号");
        QTest::newRow("binding, refusal inside data")
            << true << QByteArray(R"({"code":200,"data":{"code":400,"message":"验证码错误"}})")
            << QStringLiteral("验证码错误");
        QTest::newRow("binding, code as text")
            << true << QByteArray(R"({"code":"500","message":"服务繁忙"})") << QStringLiteral("服务繁忙");
        // Answers that are not the service's: the dialog's own failure text.
        QTest::newRow("binding, a gateway's page") << true << QByteArray("<html><body>502 Bad Gateway</body></html>")
                                                   << QStringLiteral("绑定失败，请稍后重试");
        QTest::newRow("binding, empty body") << true << QByteArray() << QStringLiteral("绑定失败，请稍后重试");
        QTest::newRow("binding, empty object") << true << QByteArray("{}") << QStringLiteral("绑定失败，请稍后重试");
        QTest::newRow("binding, empty list") << true << QByteArray("[]") << QStringLiteral("绑定失败，请稍后重试");
        QTest::newRow("binding, false") << true << QByteArray("false") << QStringLiteral("绑定失败，请稍后重试");
        QTest::newRow("code request, refusal inside data")
            << false << QByteArray(R"({"code":200,"data":{"code":429,"message":"请求过于频繁"}})")
            << QStringLiteral("请求过于频繁");
        QTest::newRow("code request, a gateway's page")
            << false << QByteArray("<html>gateway</html>") << QStringLiteral("发送失败，请稍后重试");
        QTest::newRow("code request, code 429")
            << false << QByteArray(R"({"code":429,"message":"验证码发送过于频繁，请稍后再试","data":null})")
            << QStringLiteral("验证码发送过于频繁，请稍后再试");
    }
    void refusalInA2xxAnswer() {
        QFETCH(bool, atBinding);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        testenv::TestEnv env;
        dropEmailConnection(env);
        env.server().script(
            "POST",
            atBinding ? QStringLiteral("/api/channels/email/verify") : QStringLiteral("/api/channels/email/connect"),
            Reply::raw(body, "application/json", 200));
        fixture::HomeShell shell;
        SettingsPage *settings = shell.openFromUserMenu<SettingsPage>(QStringLiteral("设置"));
        QVERIFY2(settings, "设置 opened nothing");
        QTRY_VERIFY(settings->state().preferenceSettled());
        QVERIFY(
            clickShown(settings->emailNotifySwitch(), [&shell] { return shell.shown<EmailBindDialog>() != nullptr; }));
        QPointer<EmailBindDialog> d = shell.shown<EmailBindDialog>();
        QVERIFY(d);
        QTest::keyClicks(d->addressField(), kAddress);
        QVERIFY(clickShown(d->codeButton(), [&d] { return d->flow().countdown() > 0; }));
        if (atBinding) {
            QCOMPARE(fixture::toasts(ToastType::error), QStringList{QStringLiteral("请先绑定邮箱后再开启邮件通知")});
            QTest::keyClicks(d->codeField(), standin::ChannelState::kDemoCode);
            QVERIFY(clickShown(d->confirmButton(), [&d] { return !d || !d->flow().isBinding(); }));
        }
        QTRY_VERIFY(fixture::toasts(ToastType::error).contains(text));
        // The dialog stays with the typed texts, and nothing was taken as bound.
        QVERIFY(d && d->isVisible());
        QCOMPARE(d->addressField()->text(), kAddress);
        QVERIFY(UserNotifier::instance().state());
        QCOMPARE(UserNotifier::instance().state()->email, QString());
        QVERIFY(!settings->emailNotifySwitch()->isOn());
        QVERIFY(!SettingsStore::getBool(SettingsState::kEmailNotify));
        QCOMPARE(fixture::toasts(ToastType::success), QStringList());
        QCOMPARE(settings->emailExplanationText(), QStringLiteral("绑定邮箱后接收任务邮件通知"));
    }
};

MIREL_TEST_MAIN(TestEmailBindingE2e)
#include "tst_email_binding_e2e.moc"
