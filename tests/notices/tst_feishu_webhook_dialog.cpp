// The Feishu webhook dialog: the fixed prefix rule, one request per binding, its outcomes against
// the stand-in, a URL that never reaches the log, and pictures.
#include "data/providers/user_notifier.h"
#include "design/widgets/app_button.h"
#include "design/widgets/toast.h"
#include "features/notices/feishu_webhook_bind_dialog.h"
#include "screenshot.h"
#include "standin/channel_state.h"
#include "test_env.h"
#include "test_main.h"
#include "ui_fixtures.h"
#include "user_input.h"
#include "utils/async.h"

#include <QJsonObject>
#include <QLineEdit>
#include <QtTest>

using standin::Reply;

namespace {

const QString kConnect = QStringLiteral("/api/channels/feishu-webhook/connect");
const QString kPrefixMessage = QStringLiteral("Webhook 地址必须以 https://open.feishu.cn/open-apis/bot/v2/hook/ 开头");

struct Opened {
    QWidget window;
    QStringList events;
    QPointer<FeishuWebhookBindDialog> dialog;
    Opened() {
        window.resize(800, 640);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        dialog = new FeishuWebhookBindDialog(
            &window,
            [this] {
                events << QStringLiteral("close");
                delete dialog.data();
            },
            [this] { events << QStringLiteral("bound"); });
        dialog->open();
    }
    void type(const QString &url) { QTest::keyClicks(dialog->urlField(), url); }
};

}  // namespace

class TestFeishuWebhookDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { ToastNotifier::instance().resetForTests(); }

    void prefixRule_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("message");  // empty: sent
        const QString p = feishuwebhook::kPrefix;
        QTest::newRow("empty") << QString() << QStringLiteral("请输入飞书 Webhook 地址");
        QTest::newRow("blanks only") << QStringLiteral("  \t ") << QStringLiteral("请输入飞书 Webhook 地址");
        QTest::newRow("padded") << QStringLiteral("  ") + p + QStringLiteral("abc-123  ") << QString();
        QTest::newRow("http scheme") << QStringLiteral("http://open.feishu.cn/open-apis/bot/v2/hook/abc")
                                     << kPrefixMessage;
        QTest::newRow("another host") << QStringLiteral("https://open.example.com/open-apis/bot/v2/hook/abc")
                                      << kPrefixMessage;
        QTest::newRow("host as a prefix of another")
            << QStringLiteral("https://open.feishu.cn.example.com/open-apis/bot/v2/hook/abc") << kPrefixMessage;
        QTest::newRow("other path") << QStringLiteral("https://open.feishu.cn/open-apis/bot/v1/hook/abc")
                                    << kPrefixMessage;
        QTest::newRow("prefix alone") << p << QString();
        QTest::newRow("upper-case scheme")
            << QStringLiteral("HTTPS://open.feishu.cn/open-apis/bot/v2/hook/abc") << kPrefixMessage;
        QTest::newRow("upper-case host") << QStringLiteral("https://OPEN.FEISHU.CN/open-apis/bot/v2/hook/abc")
                                         << kPrefixMessage;
    }
    void prefixRule() {
        QFETCH(QString, url);
        QFETCH(QString, message);
        QCOMPARE(feishuwebhook::validate(url).value_or(QString()), message);
    }

    // The rule is applied on the button, not while typing; a rejected URL sends nothing.
    void rejectedUrlShowsUnderField() {
        testenv::TestEnv env;
        Opened o;
        o.type(QStringLiteral("http://open.feishu.cn/open-apis/bot/v2/hook/x"));
        QCOMPARE(o.dialog->errorText(), QString());
        QVERIFY(userinput::click(o.dialog->bindButton()));
        QCOMPARE(o.dialog->errorText(), kPrefixMessage);
        QVERIFY(env.server().requestsTo(kConnect).isEmpty());
        QVERIFY(o.events.isEmpty());
    }

    // A padded URL goes without its blanks, once however often the binding is started; then the
    // toast, onBound and onClose.
    void bindsOnce() {
        testenv::TestEnv env;
        Opened o;
        const QString url = feishuwebhook::kPrefix + QStringLiteral("9d1c-secret-hook");
        o.type(QStringLiteral("  ") + url + QStringLiteral(" "));
        QVERIFY(userinput::click(o.dialog->bindButton(), [&o] { return o.dialog->isBinding(); }));
        QVERIFY(o.dialog->isBinding());
        QCOMPARE(o.dialog->bindButton()->label(), QStringLiteral("绑定中..."));
        QVERIFY(!o.dialog->bindButton()->isActive());
        QVERIFY(!o.dialog->urlField()->isEnabled());
        QVERIFY(o.dialog->cancelButton()->isEnabled());
        testenv::run(o.dialog->handleBind());  // a second start while it runs
        QTRY_COMPARE(o.events, (QStringList{QStringLiteral("bound"), QStringLiteral("close")}));
        QCOMPARE(env.server().requestsTo(kConnect).size(), 1);
        QCOMPARE(env.server().requestsTo(kConnect).first().body,
                 QByteArray(R"({"webhook_url":")") + url.toUtf8() + "\"}");
        QCOMPARE(fixture::toasts(ToastType::success), QStringList{QStringLiteral("飞书绑定成功，测试消息已发送 ✅")});
        QCOMPARE(env.linesWithSecrets({url}), QStringList());
    }

    // A binding answered once its user signed out and another signed in says nothing to the new
    // user and does not call onBound, whether the dialog went with the sign-out or is still shown.
    void answerAfterAnotherSignedIn_data() {
        QTest::addColumn<bool>("dialogGoes");
        QTest::newRow("dialog went with the sign-out") << true;
        QTest::newRow("dialog still shown") << false;
    }
    void answerAfterAnotherSignedIn() {
        QFETCH(bool, dialogGoes);
        testenv::TestEnv env;
        UserNotifier::instance().setUser(fixture::demoUser());
        Opened o;
        // The switch happens while the request is open: the server has it, the client waits.
        env.server().script("POST", kConnect, [&](const standin::Request &) {
            if (dialogGoes) delete o.dialog.data();  // the shell and its dialogs go with the sign-out
            fixture::signInAsOtherUser(QString());
            return Reply::envelope(
                QJsonObject{{QStringLiteral("connection"),
                             QJsonObject{{QStringLiteral("id"), QStringLiteral("conn_fs_1")},
                                         {QStringLiteral("provider"), QStringLiteral("feishu-webhook")},
                                         {QStringLiteral("status"), QStringLiteral("connected")}}}});
        });
        o.type(feishuwebhook::kPrefix + QStringLiteral("9d1c-hook"));
        QVERIFY(userinput::click(o.dialog->bindButton()));
        // The answer has been read; what the dialog does with it runs in the same turn.
        QTRY_VERIFY(!env.logLines().filter(QStringLiteral("feishuWebhookConnect success")).isEmpty());
        QVERIFY(testenv::drainPosted());
        QCOMPARE(fixture::toasts(), QStringList());
        QCOMPARE(o.events, QStringList());
        QCOMPARE(bool(o.dialog), !dialogGoes);
        if (o.dialog) QVERIFY(!o.dialog->isBinding());
        UserNotifier::instance().clear();
    }

    // A refused binding: the toast, the dialog kept, and never the typed address in the log or on
    // screen, also when the server echoes it back.
    void failures_data() {
        QTest::addColumn<QString>("server");  // "": the stand-in; "text": a plain 500; "echo": a 400 quoting the URL
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("toast");
        const QString secretUrl = feishuwebhook::kPrefix + QStringLiteral("0c2e-SECRET-hook-9b1d");
        // The stand-in refuses the prefix with nothing after it: the rule let it through.
        QTest::newRow("prefix alone, refused by the server")
            << QString() << feishuwebhook::kPrefix
            << QStringLiteral("飞书绑定失败：Webhook 地址格式不正确，请粘贴飞书群机器人的完整 Webhook 地址");
        QTest::newRow("no server text") << QStringLiteral("text") << secretUrl
                                        << QStringLiteral("飞书绑定失败：飞书绑定失败，请稍后重试");
        QTest::newRow("server echoes the address")
            << QStringLiteral("echo") << secretUrl << QStringLiteral("飞书绑定失败：Webhook 无效：***");
        QTest::newRow("server echoes a padded address")
            << QStringLiteral("echo") << QStringLiteral("  ") + secretUrl + QStringLiteral(" ")
            << QStringLiteral("飞书绑定失败：Webhook 无效：***");
    }
    void failures() {
        QFETCH(QString, server);
        QFETCH(QString, url);
        QFETCH(QString, toast);
        testenv::TestEnv env;
        if (server == QLatin1String("text"))
            env.server().script("POST", kConnect, Reply::raw("oops", "text/plain", 500));
        if (server == QLatin1String("echo")) {
            env.server().script("POST", kConnect, [](const standin::Request &r) {
                const QString sent = r.json().toObject().value(QStringLiteral("webhook_url")).toString();
                return Reply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("Webhook 无效：") + sent}},
                                   400);
            });
        }
        Opened o;
        o.type(url);
        QVERIFY(userinput::click(o.dialog->bindButton()));
        QTRY_VERIFY(!o.dialog->isBinding());
        QCOMPARE(fixture::toasts(ToastType::error), QStringList{toast});
        QCOMPARE(env.server().requestsTo(kConnect).size(), 1);
        // The dialog stays with the URL as typed, ready for another try.
        QCOMPARE(o.dialog->urlField()->text(), url);
        QVERIFY(o.dialog->bindButton()->isActive());
        QVERIFY(o.events.isEmpty());
        QVERIFY(testenv::drainPosted());
        QVERIFY(!env.logLines().filter(QStringLiteral("feishuWebhookConnect failed")).isEmpty());
        QCOMPARE(env.linesWithSecrets({url.trimmed()}), QStringList());
    }

    void closeButtons_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("the close cross") << QStringLiteral("cross");
        QTest::newRow("取消") << QStringLiteral("cancel");
        QTest::newRow("Escape") << QStringLiteral("escape");
    }
    // A tap on the dim closes nothing; the cross, 取消 and Escape close the dialog.
    void closeButtons() {
        QFETCH(QString, way);
        testenv::TestEnv env;
        Opened o;
        QVERIFY(userinput::click(o.dialog, {}, QPoint(3, 3)));
        QVERIFY(o.dialog && o.events.isEmpty());
        if (way == u"escape")
            QVERIFY(userinput::pressKey(&o.window, Qt::Key_Escape, [&o] { return !o.dialog; }));
        else
            QVERIFY(userinput::click(way == u"cross" ? o.dialog->closeButton() : o.dialog->cancelButton()));
        QCOMPARE(o.events, QStringList{QStringLiteral("close")});
    }

    void screenshots() {
        MIREL_PICTURES_ONLY();
        screenshot::renderBoth(
            [] {
                auto *host = new QWidget();
                host->setFixedSize(640, 560);
                auto *d = new FeishuWebhookBindDialog(host, {}, {});
                d->open();
                d->urlField()->setText(QStringLiteral("http://open.feishu.cn/open-apis/bot/v2/hook/3f9a"));
                detach(d->handleBind());
                return host;
            },
            QStringLiteral("feishu_webhook_dialog"), 640, 560);
    }
};

MIREL_TEST_MAIN(TestFeishuWebhookDialog)
#include "tst_feishu_webhook_dialog.moc"
