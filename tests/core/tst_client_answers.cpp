// Every request method of every REST client against one answer: the stand-in gives each body of
// the table, with status 200 and with 204, to whatever the method asks, and no method takes an
// answer that is not its own as a success. A refusal (at the top, or by an envelope that is the
// "data") fails with the server's text; a page, an empty or a cut-off body, and an object without
// the fields of what the method reads fail too. Methods that never fail give their default. The
// list of methods is the suite's own, and a check reads the clients' headers so that a method
// added to a client without a line here fails.
#include "data/api/agent_api.h"
#include "data/api/auth_api.h"
#include "data/api/channel_api.h"
#include "data/api/conversation_api.h"
#include "data/api/coupon_api.h"
#include "data/api/credit_api.h"
#include "data/api/email_api.h"
#include "data/api/mcp_config_api.h"
#include "data/api/models_api.h"
#include "data/api/notification_api.h"
#include "data/api/password_api.h"
#include "data/api/run_api.h"
#include "data/api/stock_company_api.h"
#include "data/api/task_api.h"
#include "data/api/user_stock_api.h"
#include "data/models/json_writer.h"
#include "data/network/api_error.h"
#include "data/network/dio_client.h"
#include "test_env.h"
#include "test_main.h"

#include <QDir>
#include <QRegularExpression>
#include <QtTest>
#include <functional>

using standin::Reply;

namespace {

// What a call came to. `failed` for a method that never fails: it gave its default.
struct Outcome {
    enum Kind { done, failed, threw } kind = done;
    QString text;          // what the caller gets to show; empty where the method gives only a flag
    bool hasText = false;  // the method gives a text with its failure
};

template <class T>
QCoro::Task<Outcome> doneOf(QCoro::Task<T> call) {
    co_await std::move(call);
    co_return Outcome{};
}

QCoro::Task<Outcome> flagOf(QCoro::Task<bool> call) {
    const bool ok = co_await std::move(call);
    co_return Outcome{ok ? Outcome::done : Outcome::failed};
}

// A result with "success" and the text of its failure.
template <class T>
QCoro::Task<Outcome> resultOf(QCoro::Task<T> call) {
    const T result = co_await std::move(call);
    co_return Outcome{result.success ? Outcome::done : Outcome::failed, result.message, true};
}

// A method that never fails: `failed` when what it gave is its default.
Outcome byDefault(bool isDefault) {
    return Outcome{isDefault ? Outcome::failed : Outcome::done};
}

struct Clients {
    AuthApi auth{DioClient::instance()};
    AgentApi agents;
    ChannelApi channels;
    ConversationApi threads;
    CouponApi coupons;
    RestCreditApi credit;
    EmailApi email;
    McpConfigApi mcp;
    ModelsApi models;
    NotificationApi notices;
    PasswordApi password;
    RunApi runs;
    StockCompanyApi stocks;
    TaskApi tasks;
    UserStockApi watchlist;
};

enum class Reads {
    model,  // the answer holds what the method gives: every body of the table fails it
    write,  // the answer only says yes or no: an envelope that says yes is a success
    never,  // never fails: every body gives the method's default
};

// When an empty answer is the method's own: never, with either status, or only with 200 (the
// watchlist's add and pin, whose fallback is that status).
enum class Empty { fails, yes, yesWith200 };

// Which envelopes that say yes are a write's success: any; any whose fields the write reads are of
// their kinds; only one that holds the list the write looks its connection up in; none of the
// table's (only one that names its own yes, or the connection the write needs).
enum class Yes { envelope, fieldsOfTheirKind, aList, none };

struct Method {
    const char *name;  // "<client>::<method>"
    Reads reads;
    std::function<QCoro::Task<Outcome>(Clients &)> call;
    Empty empty = Empty::fails;
    bool silentIsYes = false;    // a write to the agent server, whose bare object is its yes
    bool itemsAreAList = false;  // a read of a list that may stand under "items": {"items": []} is none
    Yes yes = Yes::envelope;
};

const QString kId = QStringLiteral("x1");

// Every request method of every REST client.
QList<Method> methods() {
    return {
        {"AuthApi::getCaptcha", Reads::model, [](Clients &c) { return doneOf(c.auth.getCaptcha()); }},
        {"AuthApi::loginWithCredentials", Reads::model,
         [](Clients &c) {
             return resultOf(c.auth.loginWithCredentials(QStringLiteral("lilei"), testenv::kSecretPassword,
                                                         QStringLiteral("cap1"), QStringLiteral("1234")));
         }},
        {"AuthApi::refreshTokenUc", Reads::never,
         [](Clients &c) -> QCoro::Task<Outcome> {
             const LoginResult r = co_await c.auth.refreshTokenUc(testenv::kSecretRefresh);
             co_return byDefault(!r.success);
         }},
        {"AuthApi::getUserInfo", Reads::model, [](Clients &c) { return doneOf(c.auth.getUserInfo()); }},
        {"AgentApi::list", Reads::model, [](Clients &c) { return doneOf(c.agents.list()); }},
        {"AgentApi::listPublic", Reads::model, [](Clients &c) { return doneOf(c.agents.listPublic()); }},
        {"ChannelApi::listProviders", Reads::model, [](Clients &c) { return doneOf(c.channels.listProviders()); },
         Empty::fails, false, true},
        {"ChannelApi::listConnections", Reads::model, [](Clients &c) { return doneOf(c.channels.listConnections()); },
         Empty::fails, false, true},
        {"ChannelApi::feishuWebhookConnect", Reads::model,
         [](Clients &c) {
             return doneOf(
                 c.channels.feishuWebhookConnect(QStringLiteral("https://open.feishu.cn/open-apis/bot/v2/hook/ab12")));
         }},
        {"ChannelApi::disconnect", Reads::write, [](Clients &c) { return doneOf(c.channels.disconnect(kId)); },
         Empty::yes},
        {"ChannelApi::sendTestNotification", Reads::write,
         [](Clients &c) { return doneOf(c.channels.sendTestNotification(kId)); }, Empty::yes},
        {"ConversationApi::create", Reads::model,
         [](Clients &c) { return doneOf(c.threads.create(std::nullopt, QJsonObject())); }},
        {"ConversationApi::createOrdered", Reads::model,
         [](Clients &c) { return doneOf(c.threads.createOrdered(std::nullopt, json::ObjectWriter())); }},
        {"ConversationApi::get", Reads::model, [](Clients &c) { return doneOf(c.threads.get(kId)); }},
        {"ConversationApi::getState", Reads::model, [](Clients &c) { return doneOf(c.threads.getState(kId)); }},
        {"ConversationApi::patch", Reads::model,
         [](Clients &c) {
             return doneOf(c.threads.patch(kId, QJsonObject{{QStringLiteral("title"), kId}}));
         }},
        {"ConversationApi::remove", Reads::write, [](Clients &c) { return doneOf(c.threads.remove(kId)); }, Empty::yes,
         true},
        {"ConversationApi::listRuns", Reads::model, [](Clients &c) { return doneOf(c.threads.listRuns(kId)); }},
        // An answer that is no object is an empty page.
        {"ConversationApi::getRunMessages", Reads::model,
         [](Clients &c) { return doneOf(c.threads.getRunMessages(kId, kId)); }, Empty::yes},
        {"ConversationApi::search", Reads::never,
         [](Clients &c) -> QCoro::Task<Outcome> {
             const QList<Thread> threads = co_await c.threads.search(0);
             co_return byDefault(threads.isEmpty());
         }},
        {"ConversationApi::trySearch", Reads::never,
         [](Clients &c) -> QCoro::Task<Outcome> {
             const std::optional<QList<Thread>> threads = co_await c.threads.trySearch(0);
             co_return byDefault(!threads);
         }},
        {"ConversationApi::getThreadMessages", Reads::never,
         [](Clients &c) -> QCoro::Task<Outcome> {
             const RunMessagesPageResponse page = co_await c.threads.getThreadMessages(kId);
             co_return byDefault(page.data.isEmpty() && !page.hasMore);
         }},
        {"ConversationApi::listThreadArtifacts", Reads::never,
         [](Clients &c) -> QCoro::Task<Outcome> {
             const QJsonArray artifacts = co_await c.threads.listThreadArtifacts(kId);
             co_return byDefault(artifacts.isEmpty());
         }},
        {"CouponApi::listMyCoupons", Reads::model, [](Clients &c) { return doneOf(c.coupons.listMyCoupons()); }},
        {"CouponApi::redeem", Reads::model,
         [](Clients &c) { return doneOf(c.coupons.redeem(QStringLiteral("WELCOME2025"))); }},
        {"RestCreditApi::getAccount", Reads::model, [](Clients &c) { return doneOf(c.credit.getAccount()); }},
        {"RestCreditApi::getAccountStatus", Reads::model,
         [](Clients &c) { return doneOf(c.credit.getAccountStatus()); }},
        {"RestCreditApi::getTransactions", Reads::model,
         [](Clients &c) { return doneOf(c.credit.getTransactions(1, 20)); }},
        // The rate map as it came; the rate page reads "cnyToCredit" from it.
        {"RestCreditApi::getCreditRate", Reads::never,
         [](Clients &c) -> QCoro::Task<Outcome> {
             const QJsonObject rate = co_await c.credit.getCreditRate();
             co_return byDefault(!rate.value(QStringLiteral("cnyToCredit")).isDouble());
         }},
        {"RestCreditApi::getRechargePresets", Reads::never,
         [](Clients &c) -> QCoro::Task<Outcome> {
             const QList<double> presets = co_await c.credit.getRechargePresets();
             co_return byDefault(presets.isEmpty());
         }},
        {"RestCreditApi::getRechargeOrders", Reads::model,
         [](Clients &c) { return doneOf(c.credit.getRechargeOrders()); }},
        {"RestCreditApi::createRechargeOrder", Reads::model,
         [](Clients &c) {
             return doneOf(c.credit.createRechargeOrder(100, QStringLiteral("5f0c7e0e-8a4b-4c2a-9d1e-2b3c4d5e6f70")));
         }},
        {"RestCreditApi::getRechargeOrder", Reads::model,
         [](Clients &c) { return doneOf(c.credit.getRechargeOrder(kId)); }},
        {"RestCreditApi::confirmPaid", Reads::write, [](Clients &c) { return doneOf(c.credit.confirmPaid(kId)); },
         Empty::yes},
        {"RestCreditApi::cancelRechargeOrder", Reads::write,
         [](Clients &c) { return doneOf(c.credit.cancelRechargeOrder(kId)); }, Empty::yes},
        {"EmailApi::sendCode", Reads::write,
         [](Clients &c) { return resultOf(c.email.sendCode(QStringLiteral("li.lei@example.cn"))); }},
        {"EmailApi::bindEmail", Reads::write,
         [](Clients &c) {
             return resultOf(c.email.bindEmail(QStringLiteral("li.lei@example.cn"), QStringLiteral("246810")));
         },
         Empty::fails, false, false, Yes::fieldsOfTheirKind},
        // Unbinding needs the e-mail connection that none of the table's answers lists.
        {"EmailApi::unbindEmail", Reads::write, [](Clients &c) { return resultOf(c.email.unbindEmail()); },
         Empty::fails, false, false, Yes::none},
        {"EmailApi::getNotificationPreference", Reads::never,
         [](Clients &c) -> QCoro::Task<Outcome> {
             const NotificationPreference preference = co_await c.email.getNotificationPreference();
             co_return byDefault(preference == NotificationPreference{});
         }},
        {"EmailApi::saveNotificationPreference", Reads::write,
         [](Clients &c) {
             return flagOf(c.email.saveNotificationPreference(NotificationPreference{true, true}));
         },
         Empty::fails, false, false, Yes::aList},
        {"EmailApi::fetchEmailConnection", Reads::model,
         [](Clients &c) -> QCoro::Task<Outcome> {
             const EmailApi::Lookup lookup = co_await c.email.fetchEmailConnection();
             co_return Outcome{lookup.state == EmailApi::Lookup::failed ? Outcome::failed : Outcome::done};
         },
         Empty::fails, false, true},
        {"McpConfigApi::listServers", Reads::model, [](Clients &c) { return doneOf(c.mcp.listServers()); }},
        {"McpConfigApi::listUserConfigs", Reads::model, [](Clients &c) { return doneOf(c.mcp.listUserConfigs()); }},
        {"McpConfigApi::getDisplayList", Reads::model, [](Clients &c) { return doneOf(c.mcp.getDisplayList()); }},
        {"McpConfigApi::save", Reads::write,
         [](Clients &c) { return flagOf(c.mcp.save(QStringLiteral("tushare"), true, QStringLiteral("key-1"))); },
         Empty::fails, false, false, Yes::none},
        {"ModelsApi::list", Reads::model, [](Clients &c) { return doneOf(c.models.list()); }},
        {"NotificationApi::list", Reads::model, [](Clients &c) { return doneOf(c.notices.list()); }},
        {"NotificationApi::getUnreadCount", Reads::model,
         [](Clients &c) { return doneOf(c.notices.getUnreadCount()); }},
        {"NotificationApi::markAsRead", Reads::never,
         [](Clients &c) -> QCoro::Task<Outcome> {
             const QStringList ids{kId};
             co_await c.notices.markAsRead(ids);
             co_return byDefault(true);
         }},
        {"NotificationApi::markAllAsRead", Reads::never,
         [](Clients &c) -> QCoro::Task<Outcome> {
             co_await c.notices.markAllAsRead();
             co_return byDefault(true);
         }},
        {"NotificationApi::deleteNotice", Reads::write, [](Clients &c) { return flagOf(c.notices.deleteNotice(kId)); },
         Empty::yes},
        {"NotificationApi::clearAllNotices", Reads::write,
         [](Clients &c) { return flagOf(c.notices.clearAllNotices()); }, Empty::yes},
        {"PasswordApi::changePassword", Reads::write,
         [](Clients &c) {
             return resultOf(c.password.changePassword(testenv::kSecretPassword, QStringLiteral("new-Pass-7")));
         }},
        {"RunApi::run", Reads::model, [](Clients &c) { return doneOf(c.runs.run(kId, std::nullopt, {}, {}, {})); }},
        {"RunApi::runOrdered", Reads::model,
         [](Clients &c) {
             return doneOf(c.runs.runOrdered(kId, std::nullopt, json::ObjectWriter(), json::ObjectWriter(),
                                             json::ObjectWriter()));
         }},
        {"RunApi::cancel", Reads::write, [](Clients &c) { return doneOf(c.runs.cancel(kId, kId)); }, Empty::yes, true},
        {"StockCompanyApi::getAll", Reads::never,
         [](Clients &c) -> QCoro::Task<Outcome> {
             const StockDictAllResult all = co_await c.stocks.getAll(7);
             co_return byDefault(!all.success && all.items.isEmpty());
         }},
        {"StockCompanyApi::fallbackSearch", Reads::never,
         [](Clients &c) -> QCoro::Task<Outcome> {
             const QList<StockDictItem> items = co_await c.stocks.fallbackSearch(QStringLiteral("6005"));
             co_return byDefault(items.isEmpty());
         }},
        {"TaskApi::getTemplates", Reads::model, [](Clients &c) { return doneOf(c.tasks.getTemplates()); }, Empty::fails,
         false, true},
        {"TaskApi::list", Reads::model, [](Clients &c) { return doneOf(c.tasks.list(1)); }, Empty::fails, false, true},
        {"TaskApi::getDetail", Reads::model, [](Clients &c) { return doneOf(c.tasks.getDetail(kId)); }},
        {"TaskApi::getReport", Reads::model, [](Clients &c) { return doneOf(c.tasks.getReport(kId)); }},
        {"TaskApi::download", Reads::model, [](Clients &c) { return doneOf(c.tasks.download(kId)); }},
        {"TaskApi::rerun", Reads::write, [](Clients &c) { return doneOf(c.tasks.rerun(kId)); }},
        {"TaskApi::remove", Reads::write, [](Clients &c) { return doneOf(c.tasks.remove(kId)); }},
        {"TaskApi::triggerCronTask", Reads::write, [](Clients &c) { return doneOf(c.tasks.triggerCronTask(7)); }},
        {"TaskApi::createCronTask", Reads::model,
         [](Clients &c) { return doneOf(c.tasks.createCronTask(CreateCronTaskRequest())); }},
        {"TaskApi::getStocks", Reads::model, [](Clients &c) { return doneOf(c.tasks.getStocks()); }},
        {"TaskApi::getModels", Reads::model, [](Clients &c) { return doneOf(c.tasks.getModels()); }},
        {"UserStockApi::list", Reads::model, [](Clients &c) { return doneOf(c.watchlist.list()); }},
        {"UserStockApi::add", Reads::write,
         [](Clients &c) {
             return flagOf(
                 c.watchlist.add(QStringLiteral("600519"), QStringLiteral("贵州茅台"), QStringLiteral("gzmt")));
         },
         Empty::yesWith200},
        {"UserStockApi::remove", Reads::write,
         [](Clients &c) { return flagOf(c.watchlist.remove(QStringLiteral("600519"))); }, Empty::yes},
        {"UserStockApi::pin", Reads::write,
         [](Clients &c) { return flagOf(c.watchlist.pin(QStringLiteral("600519"))); }, Empty::yesWith200},
    };
}

// Public functions of the clients that send nothing (they read or build what a request uses).
const QStringList kSendsNothing{
    "ChannelApi::unwrapPayload",  "ChannelApi::extractList",    "ChannelApi::findList",
    "ConversationApi::unwrapMap", "ConversationApi::preview",   "ConversationApi::threadPath",
    "CouponApi::unwrap",          "RestCreditApi::unwrap",      "McpConfigApi::isNoKeyMcp",
    "McpConfigApi::merge",        "NotificationApi::parseList", "NotificationApi::parseUnreadCount",
    "TaskApi::detailId",          "TaskApi::parseTemplates",    "UserStockApi::cacheKey",
    "UserStockApi::cacheKeyFor",
};

// The interface whose methods the REST client implements, and so are that client's.
const QHash<QString, QString> kImplementedBy{{QStringLiteral("CreditApi"), QStringLiteral("RestCreditApi")}};

// The public member functions that `header` declares for each class named "...Api", as
// "<class>::<name>": constructors, operators and data members left out.
QStringList publicFunctions(QString header) {
    header.remove(QRegularExpression(QStringLiteral("//[^\n]*")));
    header.remove(QRegularExpression(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption));
    QStringList out;
    static const QRegularExpression classHead(QStringLiteral("\\bclass\\s+(\\w+Api)\\b[^;{]*\\{"));
    static const QRegularExpression access(QStringLiteral("\\b(public|private|protected)\\s*:(?!:)"));
    static const QRegularExpression name(QStringLiteral("(~?\\w+)\\s*$"));
    for (auto it = classHead.globalMatch(header); it.hasNext();) {
        const QRegularExpressionMatch head = it.next();
        const QString cls = head.captured(1);
        bool isPublic = false;
        QString statement;
        int depth = 1;
        for (qsizetype i = head.capturedEnd(); i < header.size() && depth > 0; ++i) {
            const QChar ch = header.at(i);
            if (depth > 1) {
                if (ch == QLatin1Char('{')) ++depth;
                if (ch == QLatin1Char('}')) --depth;
                continue;
            }
            if (ch == QLatin1Char('}')) break;  // the class ends
            if (ch != QLatin1Char(';') && ch != QLatin1Char('{')) {
                statement += ch;
                // An access label ends what came before it.
                if (ch == QLatin1Char(':')) {
                    const QRegularExpressionMatch label = access.match(statement);
                    if (label.hasMatch() && label.capturedEnd() == statement.size()) {
                        isPublic = label.captured(1) == QLatin1String("public");
                        statement.clear();
                    }
                }
                continue;
            }
            // A statement ends, or a body or an initializer opens.
            const qsizetype paren = statement.indexOf(QLatin1Char('('));
            const QString before = paren < 0 ? QString() : statement.left(paren);
            if (isPublic && paren >= 0 && !before.contains(QLatin1Char('=')) &&
                !before.contains(QLatin1String("operator"))) {
                const QRegularExpressionMatch m = name.match(before);
                if (m.hasMatch() && m.captured(1) != cls && m.captured(1) != QLatin1Char('~') + cls &&
                    !before.trimmed().startsWith(QLatin1String("explicit")))
                    out << cls + QStringLiteral("::") + m.captured(1);
            }
            statement.clear();
            if (ch == QLatin1Char('{')) depth = 2;
        }
    }
    return out;
}

struct Body {
    QByteArray bytes;
    QByteArray contentType = "application/json";
};

const QByteArray kWrongKinds =
    R"({"code":200,"data":{"available":[],"balance":"NaN","frozen":{},"id":[],"thread_id":[],"run_id":[],)"
    R"("orderNo":[],"couponCode":[],"creditAmount":"NaN","captchaId":[],"userId":[],"provider":[],)"
    R"("external_account_id":[],"name":[],"mcpServerName":[],"taskId":[],"taskName":[],"content":[],)"
    R"("values":"x","next":"x","models":"x","agents":"x","records":"x","list":"x","items":"x","total":"x",)"
    R"("noticeList":"x","unreadCount":"x","has_more":"x","hasMore":"x","ok":"x","cnyToCredit":"NaN"}})";

// What a body of the table is, as the methods' expectations name it.
enum class Kind {
    other,       // no method's answer
    empty,       // no body
    silent,      // {}: no envelope, nothing said
    items,       // an envelope that says yes around {"items": []}
    nothing,     // an envelope that says yes around an object that names nothing any method reads
    wrongKinds,  // an envelope that says yes around the fields the methods read, each of another kind
};

// Whether `m` takes a body of `kind` with `status` as its success.
bool isYes(const Method &m, Kind kind, int status) {
    if (kind == Kind::empty) return m.empty == Empty::yes || (m.empty == Empty::yesWith200 && status == 200);
    if (m.reads == Reads::model) return kind == Kind::items && m.itemsAreAList;
    if (m.reads != Reads::write) return false;
    switch (kind) {
        case Kind::silent:
            return m.silentIsYes;
        case Kind::items:
            return m.yes != Yes::none;
        case Kind::nothing:
            return m.yes == Yes::envelope || m.yes == Yes::fieldsOfTheirKind;
        case Kind::wrongKinds:
            return m.yes == Yes::envelope;
        default:
            return false;
    }
}

// The "code" of no readable kind: an object no line or text may show.
const char *const kCodeObject = "code-object-7f3a";

}  // namespace

class TestClientAnswers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every public function of every client is a request method of the table or one that sends
    // nothing, and the table names no method a client does not have.
    void tableKnowsEveryMethod() {
        const QDir api(QStringLiteral(MIREL_TEST_FIXTURES "/../../src/data/api"));
        const QStringList headers = api.entryList({QStringLiteral("*_api.h")}, QDir::Files, QDir::Name);
        QVERIFY2(headers.size() >= 15, qPrintable(api.absolutePath()));
        QStringList declared;
        for (const QString &file : headers) {
            QFile header(api.filePath(file));
            QVERIFY(header.open(QIODevice::ReadOnly));
            for (QString function : publicFunctions(QString::fromUtf8(header.readAll()))) {
                const QString cls = function.section(QStringLiteral("::"), 0, 0);
                if (kImplementedBy.contains(cls)) function.replace(0, cls.size(), kImplementedBy.value(cls));
                if (!declared.contains(function)) declared << function;
            }
        }
        QStringList listed = kSendsNothing;
        for (const Method &m : methods()) listed << QString::fromLatin1(m.name);
        QStringList missing;
        for (const QString &function : std::as_const(declared)) {
            if (!listed.contains(function)) missing << function;
        }
        QStringList unknown;
        for (const QString &function : std::as_const(listed)) {
            if (!declared.contains(function)) unknown << function;
        }
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not in the table: ") + missing.join(u", ")));
        QVERIFY2(unknown.isEmpty(), qPrintable(QStringLiteral("no such method: ") + unknown.join(u", ")));
        QVERIFY(listed.removeDuplicates() == 0);
    }

    void everyMethodEveryBody_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");  // the server's text every failure that gives a text carries
        QTest::addColumn<int>("kind");
        struct Row {
            const char *name;
            QByteArray body;
            Kind kind = Kind::other;
            QString text;
            QByteArray contentType = "application/json";
        };
        const QList<Row> rows{
            {"refusal", R"({"code":400,"message":"服务拒绝了请求"})", Kind::other, QStringLiteral("服务拒绝了请求")},
            {"refusal inside data", R"({"code":200,"data":{"code":400,"message":"券码已失效"}})", Kind::other,
             QStringLiteral("券码已失效")},
            {"success false inside data", R"({"code":200,"data":{"success":false,"msg":"操作未成功"}})", Kind::other,
             QStringLiteral("操作未成功")},
            {"an error named", R"({"error":"gateway timeout"})", Kind::other, QStringLiteral("gateway timeout")},
            {"a code of no readable kind", QByteArray("{\"code\":{\"token\":\"") + kCodeObject + "\"}}"},
            {"a gateway's page",
             "<!DOCTYPE html>\n<html><head><title>502 Bad Gateway</title></head><body>502</body></html>",
             Kind::other,
             {},
             "text/html"},
            {"empty body", QByteArray(), Kind::empty},
            {"empty object", "{}", Kind::silent},
            {"cut off", "{\"code\":200,\"data\":{\"balance\":12"},
            {"a list where a record belongs", R"({"code":200,"data":{"items":[]}})", Kind::items},
            {"an object naming nothing", R"({"code":200,"data":{"note":"ok"}})", Kind::nothing},
            {"fields of the wrong kind", kWrongKinds, Kind::wrongKinds},
        };
        for (const Row &row : rows) {
            for (const int status : {200, 204}) {
                // A 204 carries no body, whatever the server wrote.
                const bool none = status == 204;
                QTest::addRow("%s, %d", row.name, status)
                    << row.body << row.contentType << status << (none ? QString() : row.text)
                    << int(none ? Kind::empty : row.kind);
            }
        }
    }
    void everyMethodEveryBody() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(int, status);
        QFETCH(QString, text);
        QFETCH(int, kind);
        testenv::TestEnv env;
        env.server().script("*", QStringLiteral("/*"), Reply::raw(body, contentType, status));
        Clients clients;
        QStringList wrong;
        for (const Method &m : methods()) {
            env.server().clearRequests();
            Outcome got;
            try {
                got = testenv::run(m.call(clients));
            } catch (const std::exception &e) {
                got = Outcome{Outcome::threw, userFacingError(e), true};
            }
            const bool yes = isYes(m, Kind(kind), status);
            QString fault;
            if (env.server().requests().isEmpty())
                fault = QStringLiteral("sent nothing");
            else if (m.reads == Reads::never && got.kind != Outcome::failed)
                fault = got.kind == Outcome::threw ? QStringLiteral("threw ") + got.text
                                                   : QStringLiteral("gave more than its default");
            else if (m.reads != Reads::never && yes && got.kind != Outcome::done)
                fault = QStringLiteral("failed: ") + got.text;
            else if (m.reads != Reads::never && !yes && got.kind == Outcome::done)
                fault = QStringLiteral("took it as a success");
            else if (!yes && got.hasText && !text.isEmpty() && !got.text.contains(text))
                fault = QStringLiteral("failed without the server's text: ") + got.text;
            else if (got.text.contains(QLatin1String(kCodeObject)))
                fault = QStringLiteral("shows the code: ") + got.text;
            if (!fault.isEmpty()) wrong << QStringLiteral("%1 %2").arg(QLatin1String(m.name), fault);
        }
        // The client's own lines tell a code only as a short text.
        for (const QString &line : env.logLines()) {
            if (line.contains(QLatin1String("[DioClient]")) && line.contains(QLatin1String(kCodeObject)))
                wrong << QStringLiteral("logged: ") + line;
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("\n  "))));
    }
};

MIREL_TEST_MAIN(TestClientAnswers)
#include "tst_client_answers.moc"
