// The envelope of a 2xx answer, read one way by every client that writes: each body of the table
// is served with status 200 by the stand-in to every write, and each write tells the same outcome
// (a refusal with the server's text, or its own fixed text when the server gave none). A body that
// is no JSON, or says nothing, is no yes: only writes whose answer carries nothing take an empty
// body, and only the agent server's bare objects stand for a yes.
#include "data/api/channel_api.h"
#include "data/api/conversation_api.h"
#include "data/api/credit_api.h"
#include "data/api/email_api.h"
#include "data/api/notification_api.h"
#include "data/api/password_api.h"
#include "data/api/run_api.h"
#include "data/api/task_api.h"
#include "data/api/user_stock_api.h"
#include "data/network/api_envelope.h"
#include "data/network/api_error.h"
#include "test_env.h"
#include "test_main.h"

#include <QtTest>
#include <functional>

using standin::Reply;

namespace {

struct Outcome {
    bool ok = false;
    QString message;  // the text the caller gets; empty where the write gives only a flag
};

// One write: what it sends, how it is run, and the text it gives when the server gave none.
struct Write {
    const char *name;
    QByteArray method;
    QString path;
    std::function<QCoro::Task<Outcome>()> run;
    QString fallback;
    bool emptyIsYes = false;   // the answer carries nothing, so an empty body is a yes
    bool silentIsYes = false;  // a bare object is the peer's yes
    // The text of an answer that is no yes and no refusal; empty: the client's own fallback.
    QString unreadable = apienvelope::kUnreadableText;
};

// What a body says, as the table's rows name it.
// shapeless: neither JSON of a kind any write reads nor an envelope (a page, a bare false).
enum Says { yes, no, silent, empty, shapeless, innerNo };

QCoro::Task<Outcome> resultOf(QCoro::Task<EmailBindResult> call) {
    const EmailBindResult r = co_await std::move(call);
    co_return Outcome{r.success, r.message};
}

QCoro::Task<Outcome> flagOf(QCoro::Task<bool> call) {
    const bool ok = co_await std::move(call);
    co_return Outcome{ok, QString()};
}

// A write that gives nothing and fails by throwing: the text is the one a page shows.
QCoro::Task<Outcome> thrownOf(std::function<QCoro::Task<>()> call) {
    try {
        co_await call();
    } catch (const std::exception &e) {
        co_return Outcome{false, userFacingError(e)};
    }
    co_return Outcome{true, QString()};
}

// The clients, alive for as long as their calls run (each holds only the shared client).
struct Clients {
    EmailApi email;
    PasswordApi password;
    ChannelApi channel;
    NotificationApi notices;
    TaskApi tasks;
    RestCreditApi credit;
    UserStockApi stocks;
    ConversationApi threads;
    RunApi runs;
};

QList<Write> writes(Clients &c) {
    const QString connection = QStringLiteral("/api/channels/connections/:id");
    const QString failed = QStringLiteral("请求失败: 400");
    Write sendCode{"sendCode", "POST", QStringLiteral("/api/channels/email/connect"),
                   [&c] { return resultOf(c.email.sendCode(QStringLiteral("li.lei@example.cn"))); },
                   QStringLiteral("发送失败，请稍后重试")};
    sendCode.unreadable.clear();
    Write bindEmail{
        "bindEmail", "POST", QStringLiteral("/api/channels/email/verify"),
        [&c] { return resultOf(c.email.bindEmail(QStringLiteral("li.lei@example.cn"), QStringLiteral("246810"))); },
        QStringLiteral("绑定失败，请稍后重试")};
    bindEmail.unreadable.clear();
    Write unbindEmail{"unbindEmail", "DELETE", connection, [&c] { return resultOf(c.email.unbindEmail()); },
                      QStringLiteral("解绑失败，请稍后重试")};
    unbindEmail.unreadable.clear();
    Write changePassword{"changePassword", "POST", PasswordApi::kPath,
                         [&c]() -> QCoro::Task<Outcome> {
                             const PasswordApi::Result r = co_await c.password.changePassword(
                                 QStringLiteral("old-pass"), QStringLiteral("new-pass"));
                             co_return Outcome{r.success, r.success ? QString() : r.message};
                         },
                         QStringLiteral("密码修改失败，请稍后重试")};
    changePassword.unreadable.clear();
    QList<Write> list{
        sendCode,
        bindEmail,
        unbindEmail,
        {"saveNotificationPreference", "PATCH", connection + QStringLiteral("/preferences"),
         [&c] {
             return flagOf(c.email.saveNotificationPreference(NotificationPreference{true, true, true, false}));
         },
         QString()},
        changePassword,
        {"disconnect", "DELETE", connection,
         [&c] { return thrownOf([&c]() { return c.channel.disconnect(QStringLiteral("conn_em_1001")); }); }, failed,
         true},
        {"sendTestNotification", "POST", QStringLiteral("/api/notifications/send"),
         [&c] { return thrownOf([&c]() { return c.channel.sendTestNotification(QStringLiteral("conn_em_1001")); }); },
         failed, true},
        {"deleteNotice", "DELETE", QStringLiteral("/api/bell/notices/:id"),
         [&c] { return flagOf(c.notices.deleteNotice(QStringLiteral("n1"))); }, QString(), true},
        {"clearAllNotices", "DELETE", QStringLiteral("/api/bell/notices"),
         [&c] { return flagOf(c.notices.clearAllNotices()); }, QString(), true},
        {"rerun", "POST", QStringLiteral("/api/task-center/rerun"),
         [&c] { return thrownOf([&c]() { return c.tasks.rerun(QStringLiteral("t1")); }); }, failed},
        {"remove", "DELETE", QStringLiteral("/api/task-center/delete"),
         [&c] { return thrownOf([&c]() { return c.tasks.remove(QStringLiteral("t1")); }); }, failed},
        {"triggerCronTask", "POST", QStringLiteral("/api/cron/task/7/trigger"),
         [&c] { return thrownOf([&c]() { return c.tasks.triggerCronTask(7); }); }, failed},
        {"confirmPaid", "POST", QStringLiteral("/api/credit/recharge/orders/:no/confirm"),
         [&c] { return thrownOf([&c]() { return c.credit.confirmPaid(QStringLiteral("R1")); }); }, failed, true},
        {"cancelRechargeOrder", "POST", QStringLiteral("/api/credit/recharge/orders/:no/cancel"),
         [&c] { return thrownOf([&c]() { return c.credit.cancelRechargeOrder(QStringLiteral("R1")); }); }, failed,
         true},
        // The watchlist's writes fall back to the status (200 here) only for an empty body.
        {"addStock", "POST", QStringLiteral("/api/user-stock/add"),
         [&c] {
             return flagOf(c.stocks.add(QStringLiteral("600519"), QStringLiteral("贵州茅台"), QStringLiteral("gzmt")));
         },
         QString(), true},
        {"removeStock", "DELETE", QStringLiteral("/api/user-stock/remove"),
         [&c] { return flagOf(c.stocks.remove(QStringLiteral("600519"))); }, QString(), true},
        {"pinStock", "PUT", QStringLiteral("/api/user-stock/pin"),
         [&c] { return flagOf(c.stocks.pin(QStringLiteral("600519"))); }, QString(), true},
        {"removeThread", "DELETE", QStringLiteral("/api/deerflow/api/threads/:id"),
         [&c] { return thrownOf([&c]() { return c.threads.remove(QStringLiteral("th1")); }); }, failed, true, true},
        {"cancelRun", "POST", QStringLiteral("/api/deerflow/api/threads/:id/runs/:run/cancel"),
         [&c] { return thrownOf([&c]() { return c.runs.cancel(QStringLiteral("th1"), QStringLiteral("r1")); }); },
         failed, true, true},
    };
    return list;
}

}  // namespace

class TestWriteEnvelope : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bodies_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("says");
        QTest::addColumn<QString>("text");  // the server's text of a refusal; empty: none
        QTest::newRow("code 400 in a 200") << QByteArray(R"({"code":400,"message":"验证码错误或已过期"})") << int(no)
                                           << QStringLiteral("验证码错误或已过期");
        QTest::newRow("msg for message") << QByteArray(R"({"code":400,"msg":"服务繁忙","data":null})") << int(no)
                                         << QStringLiteral("服务繁忙");
        QTest::newRow("message before msg")
            << QByteArray(R"({"code":400,"msg":"二","message":"一"})") << int(no) << QStringLiteral("一");
        QTest::newRow("success false") << QByteArray(R"({"success":false,"message":"操作未完成"})") << int(no)
                                       << QStringLiteral("操作未完成");
        QTest::newRow("success false as text")
            << QByteArray(R"({"success":"false","message":"操作未完成"})") << int(no) << QStringLiteral("操作未完成");
        QTest::newRow("code 0, success false") << QByteArray(R"({"code":0,"success":false,"msg":"请稍后再试"})")
                                               << int(no) << QStringLiteral("请稍后再试");
        QTest::newRow("code 400 without a text") << QByteArray(R"({"code":400,"data":{}})") << int(no) << QString();
        QTest::newRow("code as text") << QByteArray(R"({"code":"400","message":"参数错误"})") << int(no)
                                      << QStringLiteral("参数错误");
        QTest::newRow("code 500 beside data true")
            << QByteArray(R"({"code":500,"data":true,"message":"写入失败"})") << int(no) << QStringLiteral("写入失败");
        QTest::newRow("code beyond the 64-bit range")
            << QByteArray(R"({"code":2e20,"message":"服务异常"})") << int(no) << QStringLiteral("服务异常");
        QTest::newRow("code 0") << QByteArray(R"({"code":0,"message":"ok","data":{"id":"x"}})") << int(yes)
                                << QString();
        QTest::newRow("code 200") << QByteArray(R"({"code":200,"message":"success","data":null})") << int(yes)
                                  << QString();
        QTest::newRow("code 200 as text") << QByteArray(R"({"code":"200","message":"ok"})") << int(yes) << QString();
        QTest::newRow("code 0 as text") << QByteArray(R"({"code":"0"})") << int(yes) << QString();
        QTest::newRow("success true") << QByteArray(R"({"success":true,"msg":"done"})") << int(yes) << QString();
        QTest::newRow("no code") << QByteArray(R"({"message":"已受理"})") << int(silent) << QString();
        QTest::newRow("empty object") << QByteArray("{}") << int(silent) << QString();
        QTest::newRow("empty list") << QByteArray("[]") << int(silent) << QString();
        QTest::newRow("false") << QByteArray("false") << int(shapeless) << QString();
        QTest::newRow("empty body") << QByteArray() << int(empty) << QString();
        QTest::newRow("a gateway's page")
            << QByteArray("<html><body>502 Bad Gateway</body></html>") << int(shapeless) << QString();
        QTest::newRow("refusal inside data") << QByteArray(R"({"code":200,"data":{"code":400,"message":"验证码错误"}})")
                                             << int(innerNo) << QStringLiteral("验证码错误");
    }
    void bodies() {
        QFETCH(QByteArray, body);
        QFETCH(int, says);
        QFETCH(QString, text);
        QStringList wrong;
        Clients clients;
        for (const Write &write : writes(clients)) {
            testenv::TestEnv env;
            int served = 0;
            env.server().script(write.method, write.path, [&served, body](const standin::Request &) {
                ++served;
                return Reply::raw(body, "application/json", 200);
            });
            const Outcome got = testenv::run(write.run());
            const bool ok = says == yes || (says == silent && write.silentIsYes) || (says == empty && write.emptyIsYes);
            const bool refused = says == no || says == innerNo;
            const QString unreadable = write.unreadable.isEmpty() ? write.fallback : write.unreadable;
            const QString message = ok ? QString() : !refused ? unreadable : text.isEmpty() ? write.fallback : text;
            // Writes that give only a flag have no text to check.
            const bool messageRight = ok || write.fallback.isEmpty() || got.message == message;
            if (served != 1 || got.ok != ok || !messageRight)
                wrong << QStringLiteral("%1: served %2, ok=%3, message \"%4\"")
                             .arg(QLatin1String(write.name))
                             .arg(served)
                             .arg(got.ok)
                             .arg(got.message);
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    }
};

MIREL_TEST_MAIN(TestWriteEnvelope)
#include "tst_write_envelope.moc"
