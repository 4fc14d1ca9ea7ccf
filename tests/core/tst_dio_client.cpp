#include "data/api/auth_api.h"
#include "data/network/api_envelope.h"
#include "data/network/dio_client.h"
#include "data/network/token_store.h"
#include "data/providers/user_notifier.h"
#include "test_env.h"
#include "test_main.h"

#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;
using testenv::run;

namespace {

// Reads the data object of the echo route's envelope. A missing or non-object data gives an empty
// object, so an absent header reads as an empty string in the comparisons.
QJsonObject echoed(const HttpResponse &r) {
    return r.data.toObject().value(QStringLiteral("data")).toObject();
}

// Runs a request and returns the error it failed with.
std::optional<ApiError> failure(QCoro::Task<HttpResponse> task) {
    try {
        run(std::move(task));
    } catch (const ApiError &e) {
        return e;
    }
    return std::nullopt;
}

// The text a GET of `path` failed with, as a user is told it; "" when the body came as `sent`.
QString failureOfGet(const QString &path, RequestOptions options, const QByteArray &sent) {
    try {
        const HttpResponse r = run(DioClient::instance().get(path, std::move(options)));
        return r.body == sent ? QString() : QStringLiteral("a body other than the one sent");
    } catch (const ApiException &e) {
        return e.message();
    }
}

}  // namespace

class TestDioClient : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The log preview shows only whether a token is set and its length, never its text. The noAuth
    // row sends neither header and expects no request line in the log at all.
    void sessionHeaders_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<bool>("noAuth");
        QTest::addColumn<QString>("authHeader");
        QTest::addColumn<QString>("userHeader");
        QTest::addColumn<QString>("logPreview");
        const QString bearer = QStringLiteral("Bearer ") + testenv::kSecretToken;
        QTest::newRow("token and user") << testenv::kSecretToken << "u-1" << false << bearer << "u-1"
                                        << QStringLiteral(
                                               "Auth(preview)=token set (len=%1) | X-User-Id=u-1 | CT=application/json")
                                               .arg(testenv::kSecretToken.size());
        QTest::newRow("user only") << QString() << "u-2" << false << QString() << "u-2"
                                   << "Auth(preview)=none | X-User-Id=u-2 | CT=application/json";
        QTest::newRow("nothing") << QString() << QString() << false << QString() << QString()
                                 << "Auth(preview)=none | X-User-Id=none | CT=application/json";
        QTest::newRow("noAuth") << testenv::kSecretToken << "u-3" << true << QString() << QString() << QString();
    }
    void sessionHeaders() {
        QFETCH(QString, token);
        QFETCH(QString, userId);
        QFETCH(bool, noAuth);
        QFETCH(QString, authHeader);
        QFETCH(QString, userHeader);
        QFETCH(QString, logPreview);
        testenv::TestEnv env;
        DioClient &c = DioClient::instance();
        // setToken is a coroutine, so it is driven to its end before the request is made.
        if (!token.isEmpty()) run(c.setToken(token));
        // An empty user id in the row becomes nullopt, which leaves the client with no user id.
        c.setUserId(userId.isEmpty() ? std::nullopt : std::optional<QString>(userId));
        // Drops the lines written so far, so the filter below sees only the request's own line.
        env.clearLog();
        const HttpResponse r = run(c.get(QStringLiteral("/test/echo"), {.noAuth = noAuth}));
        const QJsonObject headers = echoed(r).value(QStringLiteral("headers")).toObject();
        QCOMPARE(headers.value(QStringLiteral("authorization")).toString(), authHeader);
        QCOMPARE(headers.value(QStringLiteral("x-user-id")).toString(), userHeader);
        QCOMPARE(headers.value(QStringLiteral("content-type")).toString(), QStringLiteral("application/json"));
        const QStringList requestLines = env.logLines().filter(QStringLiteral("GET /test/echo"));
        if (noAuth) {
            QVERIFY(requestLines.isEmpty());
        } else {
            QCOMPARE(requestLines.size(), 1);
            // The line must end with the method, the path and the row's preview; when it does not,
            // the failure message prints the line.
            QVERIFY2(requestLines[0].endsWith(QStringLiteral("[INFO] [DioClient] GET /test/echo | ") + logPreview),
                     qPrintable(requestLines[0]));
        }
        // No line holds the token or any other secret the environment knows.
        QVERIFY(env.linesWithSecrets().isEmpty());
    }

    // Values are milliseconds, and -1 marks a path outside every group. The last row shows that a
    // group prefix matches only at the start of a path.
    void pathTimeouts_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("connect");
        QTest::addColumn<int>("receive");
        QTest::newRow("dictionary") << "/api/kline/stock-company/all" << 10000 << 60000;
        QTest::newRow("models") << "/api/uc/models" << 10000 << 60000;
        QTest::newRow("mcp") << "/api/mcp/servers/x" << 10000 << 60000;
        QTest::newRow("order id") << "/api/credit/recharge/orders/R123" << 5000 << 15000;
        QTest::newRow("agent prefix") << "/api/agents/list" << 5000 << 15000;
        QTest::newRow("transactions") << "/api/credit/transactions" << 5000 << 15000;
        QTest::newRow("other") << "/api/user-stock/list" << -1 << -1;
        QTest::newRow("prefix must lead") << "/x/api/uc/models" << -1 << -1;
    }
    void pathTimeouts() {
        QFETCH(QString, path);
        QFETCH(int, connect);
        QFETCH(int, receive);
        const auto t = timeoutsForPath(path);
        // A path outside every group gets no per-path time-outs at all, so the -1 rows expect
        // nullopt.
        QCOMPARE(t.has_value(), connect > 0);
        if (t) {
            QCOMPARE(int(t->connect.count()), connect);
            QCOMPARE(int(t->receive.count()), receive);
        }
    }

    // A silent server ends the request with the kind of time-out that ran out first.
    void timeouts_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("limitMs");
        QTest::addColumn<int>("receiveMs");
        QTest::addColumn<int>("kind");
        QTest::newRow("whole-call limit") << "/test/never" << 150 << 5000 << int(ErrorKind::timeLimit);
        // With a limit of 0, this row still expects the receive time-out, so the zero limit does
        // not end the call before 150 ms of silence.
        QTest::newRow("receive silence") << "/test/never" << 0 << 150 << int(ErrorKind::receiveTimeout);
        QTest::newRow("slow but within") << "/test/slow/50" << 2000 << 2000 << -1;
    }
    void timeouts() {
        QFETCH(QString, path);
        QFETCH(int, limitMs);
        QFETCH(int, receiveMs);
        QFETCH(int, kind);
        testenv::TestEnv env;
        const auto err =
            failure(DioClient::instance().get(path, {.limit = std::chrono::milliseconds(limitMs),
                                                     .receiveTimeout = std::chrono::milliseconds(receiveMs)}));
        if (kind < 0) {
            QVERIFY(!err);
            return;
        }
        QVERIFY(err);
        QCOMPARE(int(err->kind()), kind);
        // Both time-out kinds also report isTimeout().
        QVERIFY(err->isTimeout());
        // Time-outs are warnings, not errors.
        QVERIFY(!env.logLines().filter(QStringLiteral("[WARN] [DioClient] GET http://127.0.0.1")).isEmpty());
    }

    // The per-path time-outs replace the request's own in send() itself: a silent server ends each
    // request after the time-out of its path group (time-outs run 100 times faster here; the
    // error's text names the unscaled value that ran out).
    void pathTimeoutsReachTheRequest_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("connect");
        QTest::addColumn<QString>("receive");
        QTest::newRow("dictionary group") << "/api/uc/models"
                                          << "0:00:10.000000"
                                          << "0:01:00.000000";
        QTest::newRow("list group") << "/api/credit/recharge/orders/R1"
                                    << "0:00:05.000000"
                                    << "0:00:15.000000";
        QTest::newRow("own time-outs") << "/api/user-stock/list"
                                       << "0:00:05.000000"
                                       << "0:00:02.000000";
    }
    void pathTimeoutsReachTheRequest() {
        QFETCH(QString, path);
        QFETCH(QString, connect);
        QFETCH(QString, receive);
        testenv::TestEnv env;
        // The server never answers, so only a time-out can end the request.
        env.server().script("GET", path, standin::Reply::hang());
        // Divides every time-out by 100, so the dictionary group's 60 s receive time-out runs out
        // after 600 ms.
        DioClient::timeDivisorForTests = 100;
        const auto err = failure(DioClient::instance().get(path, {.receiveTimeout = 2s}));
        // Restored before any check, so a failing check does not leave the shared client with fast
        // time-outs for later tests.
        DioClient::timeDivisorForTests = 1;
        QVERIFY(err);
        // Either kind may end the request; the expected text is picked by the kind that did.
        QVERIFY2(err->kind() == ErrorKind::receiveTimeout || err->kind() == ErrorKind::connectionTimeout,
                 qPrintable(errorKindName(err->kind())));
        const QString expected = err->kind() == ErrorKind::receiveTimeout ? receive : connect;
        QVERIFY2(err->message().contains(expected), qPrintable(err->message()));
    }

    // Only the session's own server, answering a request that carried the token, can end the
    // session with a 401: the user, the token and the stored entry stay otherwise.
    void unauthorizedFromElsewhereKeepsTheSession_data() {
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<bool>("noAuth");
        QTest::addColumn<bool>("otherServer");
        QTest::newRow("no token sent") << false << false << false;
        QTest::newRow("noAuth request") << true << true << false;
        QTest::newRow("another host") << true << false << true;
    }
    void unauthorizedFromElsewhereKeepsTheSession() {
        QFETCH(bool, withToken);
        QFETCH(bool, noAuth);
        QFETCH(bool, otherServer);
        testenv::TestEnv env;
        standin::Server other;
        other.listenLocal();
        DioClient &c = DioClient::instance();
        int calls = 0;
        // Counts handler calls; every row expects none.
        c.onUnauthorized = [&calls] { ++calls; };
        if (withToken) run(c.setToken(testenv::kSecretToken, testenv::kSecretRefresh));
        UserInfo user;
        user.userId = QStringLiteral("7");
        UserNotifier::instance().setUser(user);
        // An absolute URL bypasses the client's base URL and reaches the other server.
        const QString path =
            otherServer ? other.baseUrl().toString() + QStringLiteral("/test/401") : QStringLiteral("/test/401");
        const auto err = failure(c.get(path, {.noAuth = noAuth}));
        QVERIFY(err);
        QCOMPARE(err->status(), 401);
        QCOMPARE(calls, 0);
        // The user id set through UserNotifier appears on the client and stays.
        QCOMPARE(c.userId().value_or(QString()), QStringLiteral("7"));
        QVERIFY(UserNotifier::instance().state().has_value());
        QCOMPARE(c.token().has_value(), withToken);
        if (withToken) QVERIFY(run(TokenStore::read()).has_value());
        // Clearing the session would write this line, so it must be absent.
        QVERIFY(env.logLines().filter(QStringLiteral("→ 401, clearing token/userId")).isEmpty());
        // Clears the shared user so later tests start without one.
        UserNotifier::instance().clear();
    }

    // A 4xx answer keeps its status, body and server message on the error; 422 is logged at ERROR
    // and 503 at WARN, both as badResponse.
    void badResponseKeepsBody() {
        testenv::TestEnv env;
        const auto err = failure(DioClient::instance().post(QStringLiteral("/test/status/422"), QByteArray("{}")));
        QVERIFY(err);
        QCOMPARE(err->kind(), ErrorKind::badResponse);
        QCOMPARE(err->status(), 422);
        QCOMPARE(err->serverMessage(), QStringLiteral("detail of 422"));
        QCOMPARE(err->data().toObject().value(QStringLiteral("message")).toString(), QStringLiteral("status 422"));
        // Polls with the event loop until the error line appears.
        QTRY_VERIFY(!env.logLines().filter(QStringLiteral("[ERROR] [DioClient] POST")).isEmpty());
        const auto server = failure(DioClient::instance().get(QStringLiteral("/test/status/503")));
        QCOMPARE(server->status(), 503);
        QVERIFY(!env.logLines()
                     .filter(QStringLiteral("[WARN] [DioClient] GET"))
                     .filter(QStringLiteral("→ 503 (badResponse)"))
                     .isEmpty());
    }

    // The service's 2xx answers pass the envelope reader inside the client, whichever caller asked:
    // a refusal or a page that is no JSON never reaches a caller as an answer. A file's bytes and
    // another host's answers pass as they came, but a file route's refusing envelope is no file.
    void answersAreReadWhereTheyArrive_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<bool>("asFile");
        QTest::addColumn<bool>("otherHost");
        QTest::addColumn<QString>("failure");  // "" when the answer reaches the caller
        const QByteArray json = "application/json";
        const QByteArray html = "text/html";
        const QString unreadable = QStringLiteral("服务器返回了无法识别的内容");
        QTest::newRow("yes") << QByteArray(R"({"code":200,"data":1})") << json << false << false << QString();
        QTest::newRow("yes as text") << QByteArray(R"({"code":"0"})") << json << false << false << QString();
        QTest::newRow("bare list") << QByteArray("[1]") << json << false << false << QString();
        QTest::newRow("empty") << QByteArray() << json << false << false << QString();
        QTest::newRow("refusal") << QByteArray(R"({"code":500,"message":"不行"})") << json << false << false
                                 << QStringLiteral("不行");
        QTest::newRow("success false") << QByteArray(R"({"success":false,"msg":"否"})") << json << false << false
                                       << QStringLiteral("否");
        QTest::newRow("refusal without text")
            << QByteArray(R"({"code":"401001"})") << json << false << false << QStringLiteral("请求失败: 401001");
        QTest::newRow("gateway page") << QByteArray("<html>502</html>") << html << false << false << unreadable;
        QTest::newRow("file text") << QByteArray("# 报告\n正文") << QByteArray("text/markdown") << true << false
                                   << QString();
        QTest::newRow("file that is a refusal") << QByteArray(R"({"code":404,"message":"报告不存在"})") << json << true
                                                << false << QStringLiteral("报告不存在");
        QTest::newRow("refusal inside data") << QByteArray(R"({"code":200,"data":{"code":400,"message":"券码已失效"}})")
                                             << json << false << false << QStringLiteral("券码已失效");
        QTest::newRow("success false inside data")
            << QByteArray(R"({"code":0,"data":{"success":false,"msg":"余额不足"}})") << json << false << false
            << QStringLiteral("余额不足");
        QTest::newRow("a record with a code of its own")
            << QByteArray(R"({"code":200,"data":{"code":"300750","name":"宁德时代"}})") << json << false << false
            << QString();
        QTest::newRow("a gateway's error") << QByteArray(R"({"error":"gateway timeout"})") << json << false << false
                                           << QStringLiteral("gateway timeout");
        QTest::newRow("a framework's error")
            << QByteArray(
                   R"({"timestamp":"2025-03-01T10:00:00","status":500,"error":"Internal Server Error","path":"/api/raw"})")
            << json << false << false << QStringLiteral("Internal Server Error");
        QTest::newRow("a record that tells of an error")
            << QByteArray(R"({"run_id":"r1","status":"error","error":"tool failed"})") << json << false << false
            << QString();
        QTest::newRow("a code of no readable kind") << QByteArray(R"({"code":{"token":"abc"}})") << json << false
                                                    << false << QStringLiteral("请求失败（错误码无法识别）");
        QTest::newRow("a code too long to be one")
            << QByteArray(R"({"code":"E0123456789012345678901234567890123"})") << json << false << false
            << QStringLiteral("请求失败（错误码无法识别）");
        QTest::newRow("other host's page") << QByteArray("<html/>") << html << false << true << QString();
        QTest::newRow("other host's code") << QByteArray(R"({"code":500})") << json << false << true << QString();
    }

    void answersAreReadWhereTheyArrive() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, type);
        QFETCH(bool, asFile);
        QFETCH(bool, otherHost);
        QFETCH(QString, failure);
        testenv::TestEnv env;
        env.server().script("GET", QStringLiteral("/api/raw"), standin::Reply::raw(body, type));
        QString path = QStringLiteral("/api/raw");
        // Reaches the same server under the host name localhost, which the client treats as a host
        // other than the one in its base URL.
        if (otherHost) {
            QUrl url = env.server().baseUrl().resolved(QUrl(path));
            url.setHost(QStringLiteral("localhost"));
            path = url.toString();
        }
        // Rows for a file route ask for a file answer; every other row reads the answer as an
        // envelope.
        RequestOptions options{.answer = asFile ? AnswerKind::file : AnswerKind::envelope};
        QCOMPARE(failureOfGet(path, std::move(options), body), failure);
    }

    // A file route's answer is the file only when it can be the file asked for: not empty, no
    // refusal, and of a kind that fits the file's name.
    void fileAnswers_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("failure");  // "" when the bytes reach the caller
        const QByteArray json = "application/json";
        const QByteArray html = "text/html";
        const QString unreadable = QStringLiteral("服务器返回了无法识别的内容");
        const QString md = QStringLiteral("report.md");
        const QByteArray page = "<!DOCTYPE html>\n<html><body>502 Bad Gateway</body></html>";
        QTest::newRow("Markdown") << QByteArray("# 报告\n正文") << QByteArray("text/markdown") << md << QString();
        QTest::newRow("Markdown that speaks of HTML")
            << QByteArray("正文 <html> 标签") << QByteArray("text/markdown") << md << QString();
        QTest::newRow("a page for a report") << page << html << md << unreadable;
        QTest::newRow("a page sent as text") << page << QByteArray("text/plain") << md << unreadable;
        QTest::newRow("a page after a byte-order mark and blanks")
            << QByteArray("\xEF\xBB\xBF \n<html><body>502</body></html>") << QByteArray("text/plain") << md
            << unreadable;
        QTest::newRow("a page that is the artifact") << page << html << QStringLiteral("chart.HTML") << QString();
        QTest::newRow("empty") << QByteArray() << QByteArray("text/markdown") << md << unreadable;
        QTest::newRow("an empty object") << QByteArray("{}") << json << md << unreadable;
        QTest::newRow("an envelope that says yes")
            << QByteArray(R"({"code":200,"data":null})") << json << md << unreadable;
        QTest::newRow("cut-off JSON") << QByteArray("{\"code\":200,\"data\":\"# 报") << QByteArray("text/plain") << md
                                      << unreadable;
        QTest::newRow("a JSON list") << QByteArray("[1,2]") << json << md << unreadable;
        QTest::newRow("a JSON file") << QByteArray(R"({"rows":[1,2]})") << json << QStringLiteral("data.json")
                                     << QString();
        QTest::newRow("a refusal for the JSON file") << QByteArray(R"({"code":404,"message":"文件不存在"})") << json
                                                     << QStringLiteral("data.json") << QStringLiteral("文件不存在");
        QTest::newRow("a refusal inside data") << QByteArray(R"({"code":200,"data":{"code":403,"message":"无权下载"}})")
                                               << json << md << QStringLiteral("无权下载");
        QTest::newRow("a text that opens with a bracket")
            << QByteArray("[注] 正文") << QByteArray("text/markdown") << md << QString();
    }
    void fileAnswers() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, type);
        QFETCH(QString, fileName);
        QFETCH(QString, failure);
        testenv::TestEnv env;
        env.server().script("GET", QStringLiteral("/api/raw"), standin::Reply::raw(body, type));
        RequestOptions options{.answer = AnswerKind::file};
        options.fileName = fileName;
        QCOMPARE(failureOfGet(QStringLiteral("/api/raw"), std::move(options), body), failure);
    }

    // The warning of a refusal shows "code" and "success" only as short texts: never a value of
    // another kind, a long one, or one that breaks the line.
    void refusalLineShowsShortCodes_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        const QString unreadable = QStringLiteral("(无法识别)");
        QTest::newRow("number") << QByteArray(R"({"code":40001})") << QStringLiteral("code=40001, success=");
        QTest::newRow("text") << QByteArray(R"({"code":"AUTH_EXPIRED"})")
                              << QStringLiteral("code=AUTH_EXPIRED, success=");
        QTest::newRow("flag") << QByteArray(R"({"success":false})") << QStringLiteral("code=, success=false");
        QTest::newRow("object") << QByteArray(R"({"code":{"token":"tok-in-code"}})")
                                << QStringLiteral("code=%1, success=").arg(unreadable);
        QTest::newRow("list") << QByteArray(R"({"code":200,"success":["tok-in-code"]})")
                              << QStringLiteral("code=200, success=%1").arg(unreadable);
        QTest::newRow("long text") << QByteArray(R"({"code":"tok-in-code-0123456789012345678901234567"})")
                                   << QStringLiteral("code=%1, success=").arg(unreadable);
        QTest::newRow("a line break") << QByteArray(R"({"code":"4\ntok-in-code"})")
                                      << QStringLiteral("code=%1, success=").arg(unreadable);
    }
    void refusalLineShowsShortCodes() {
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        testenv::TestEnv env;
        env.server().script("GET", QStringLiteral("/api/raw"), standin::Reply::raw(body, "application/json"));
        // A refusing envelope throws ApiRefusal from the client itself.
        QVERIFY_THROWS_EXCEPTION(apienvelope::ApiRefusal, run(DioClient::instance().get(QStringLiteral("/api/raw"))));
        QStringList refused;
        for (const QString &line : env.logLines()) {
            if (line.contains(QLatin1String("refused:"))) refused << line;
        }
        // Exactly one refusal line is written per request.
        QCOMPARE(refused.size(), 1);
        QVERIFY2(refused.first().endsWith(QStringLiteral("refused: ") + shown), qPrintable(refused.first()));
        QVERIFY2(!env.logLines().join(u'\n').contains(QLatin1String("tok-in-code")), qPrintable(refused.first()));
    }

    // A caller that gives a refusal its own form still gets the answer to read.
    void refusalAsAnAnswer() {
        testenv::TestEnv env;
        env.server().script("GET", QStringLiteral("/api/raw"),
                            standin::Reply::raw(R"({"code":500,"message":"x"})", "application/json"));
        const HttpResponse r = run(apienvelope::evenIfRefused(DioClient::instance().get(QStringLiteral("/api/raw"))));
        QCOMPARE(r.data.toObject().value(QStringLiteral("message")).toString(), QStringLiteral("x"));
    }

    // A file answer that is not JSON keeps its bytes as a text value in data.
    void invalidJsonComesAsText() {
        testenv::TestEnv env;
        env.server().script("GET", QStringLiteral("/api/raw"), standin::Reply::raw("not json{", "text/plain"));
        RequestOptions options{.answer = AnswerKind::file};
        const HttpResponse r = run(DioClient::instance().get(QStringLiteral("/api/raw"), std::move(options)));
        QVERIFY(r.data.isString());
        QCOMPARE(r.data.toString(), QStringLiteral("not json{"));
    }

    // An answer shorter than the length it announced fails, in memory and into a file, even when
    // the network layer finished it without an error; a whole one passes.
    void shortAnswerFails_data() {
        QTest::addColumn<bool>("toFile");
        QTest::addColumn<bool>("whole");
        QTest::newRow("in memory, short") << false << false;
        QTest::newRow("into a file, short") << true << false;
        QTest::newRow("in memory, whole") << false << true;
        QTest::newRow("into a file, whole") << true << true;
    }
    void shortAnswerFails() {
        QFETCH(bool, toFile);
        QFETCH(bool, whole);
        testenv::TestEnv env;
        // 64 × 1024 = 65536 bytes, the total named in the expected message.
        const QByteArray body(64 * 1024, 'r');
        standin::Reply reply = standin::Reply::raw(body, "application/octet-stream");
        // endEarly(1000) stops the reply after 1000 of those bytes.
        env.server().script("GET", QStringLiteral("/api/blob"), whole ? reply : reply.endEarly(1000));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("blob"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        RequestOptions blob{.answer = AnswerKind::file};
        const auto err = failure(toFile ? DioClient::instance().download(QStringLiteral("/api/blob"), file)
                                        : DioClient::instance().get(QStringLiteral("/api/blob"), std::move(blob)));
        if (whole) {
            QVERIFY(!err);
            return;
        }
        QVERIFY(err);
        // A short answer is reported as connectionError, with both byte counts in its text.
        QCOMPARE(err->kind(), ErrorKind::connectionError);
        QVERIFY2(err->message().contains(QStringLiteral("the answer ended after 1000 of 65536 bytes")),
                 qPrintable(err->message()));
    }

    // Port 1 on the loopback address, where the test expects nothing to listen, so the connection
    // is refused.
    void connectionRefused() {
        testenv::TestEnv env(false);
        DioClient::instance().setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:1")));
        const auto err = failure(DioClient::instance().get(QStringLiteral("/x")));
        QVERIFY(err);
        QCOMPARE(err->kind(), ErrorKind::connectionError);
    }

    // With no base URL set, the request fails and the client emits baseUrlMissing exactly once.
    void missingBaseUrlIsReported() {
        testenv::TestEnv env(false);
        QSignalSpy spy(&DioClient::instance(), &DioClient::baseUrlMissing);
        const auto err = failure(DioClient::instance().get(QStringLiteral("/api/user/state")));
        QVERIFY(err);
        QCOMPARE(spy.count(), 1);
    }

    void cancelStopsRequest() {
        testenv::TestEnv env;
        auto token = std::make_shared<CancelToken>();
        // The lambda's copy of the shared pointer keeps the token alive until the timer fires
        // after 50 ms.
        QTimer::singleShot(50, token.get(), [token] { token->cancel(); });
        // /test/never never answers, so only the cancel can end the request.
        const auto err = failure(DioClient::instance().get(QStringLiteral("/test/never"), {.cancel = token}));
        QVERIFY(err);
        QCOMPARE(err->kind(), ErrorKind::cancel);
    }

    // 401: the session ends (token, user id and stored entry), the handler runs once per session
    // and not while the login route is already shown; the refresh token survives in memory.
    void unauthorizedRoad() {
        testenv::TestEnv env;
        DioClient &c = DioClient::instance();
        int calls = 0;
        bool loginShown = false;
        // Acts as a login page that opens when the handler runs.
        c.onUnauthorized = [&] {
            ++calls;
            loginShown = true;
        };
        // Read by the client to decide whether the handler may run again.
        c.isLoginShown = [&] { return loginShown; };
        run(c.setToken(testenv::kSecretToken, testenv::kSecretRefresh));
        UserInfo user;
        user.userId = QStringLiteral("7");
        UserNotifier::instance().setUser(user);
        const auto err = failure(c.get(QStringLiteral("/test/401")));
        QVERIFY(err);
        QCOMPARE(err->status(), 401);
        QCOMPARE(calls, 1);
        QVERIFY(!c.token());
        QVERIFY(!c.userId());
        // The signed-in user goes with the session.
        QVERIFY(!UserNotifier::instance().state());
        // The refresh token stays in memory even though the session ended.
        QCOMPARE(c.refreshToken().value_or(QString()), testenv::kSecretRefresh);
        // The stored entry may be removed later, so the check polls with the event loop.
        QTRY_VERIFY(!run(TokenStore::read()).has_value());
        QVERIFY(!env.logLines()
                     .filter(QStringLiteral("→ 401, clearing token/userId and calling onUnauthorized"))
                     .isEmpty());

        // A second 401 while the login page is up, and a third after it closed in the same session.
        failure(c.get(QStringLiteral("/test/401")));
        loginShown = false;
        failure(c.get(QStringLiteral("/test/401")));
        // Still 1: a 401 while the page is shown, and another after it closed, both fall in the
        // same session.
        QCOMPARE(calls, 1);

        // A new session may end with its own 401.
        run(c.setToken(QStringLiteral("second-token")));
        failure(c.get(QStringLiteral("/test/401")));
        QCOMPARE(calls, 2);
        QVERIFY(env.linesWithSecrets().isEmpty());
    }

    void setUserIdTrims_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("stored");
        QTest::newRow("padded") << "  42 "
                                << "42";
        // Padding is trimmed, and a blank or empty id leaves the client with no user id.
        QTest::newRow("blank") << "   " << QString();
        QTest::newRow("empty") << "" << QString();
    }
    void setUserIdTrims() {
        QFETCH(QString, given);
        QFETCH(QString, stored);
        testenv::TestEnv env(false);
        DioClient::instance().setUserId(given);
        QCOMPARE(DioClient::instance().userId().value_or(QString()), stored);
        QCOMPARE(DioClient::instance().userId().has_value(), !stored.isEmpty());
    }

    void idSegmentsStayWhole() {
        testenv::TestEnv env;
        // The id holds a slash, a space, dots and a question mark; once percent-encoded into one
        // segment, the server must echo it back unchanged.
        const QString id = QStringLiteral("a/b ../c?d");
        const HttpResponse r = run(DioClient::instance().get(QStringLiteral("/test/segment/") +
                                                             QString::fromUtf8(QUrl::toPercentEncoding(id))));
        QCOMPARE(echoed(r).value(QStringLiteral("id")).toString(), id);
    }

    void loginAnswers_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("refresh");
        QTest::addColumn<QString>("userId");
        // The rows show that success needs a token, at top level or in data, under token or
        // accessToken. success as the text "true" is not a boolean yes, and a refusing code at top
        // level or inside data overrules a token. A userInfo id, whether number or text, becomes a
        // text user id.
        QTest::newRow("code 200 data.accessToken")
            << QByteArray(R"({"code":200,"data":{"accessToken":"AT1"}})") << true << "AT1"
            << ""
            << "";
        QTest::newRow("success text is not bool") << QByteArray(R"({"success":"true","token":"T2"})") << false << ""
                                                  << ""
                                                  << "";
        QTest::newRow("success true with user")
            << QByteArray(R"({"success":true,"token":"T3","refreshToken":"R3","userInfo":{"id":12,"nickname":"n"}})")
            << true << "T3"
            << "R3"
            << "12";
        QTest::newRow("no code, token") << QByteArray(
                                               R"({"data":{"token":"T4","refreshToken":"R4","userInfo":{"id":"5"}}})")
                                        << true << "T4"
                                        << "R4"
                                        << "5";
        QTest::newRow("code 500 no token") << QByteArray(R"({"code":500,"message":"bad"})") << false << ""
                                           << ""
                                           << "";
        QTest::newRow("code 0, token") << QByteArray(R"({"code":0,"token":"T5"})") << true << "T5"
                                       << ""
                                       << "";
        // A sign-in is done only with a token, and no code beside it that refuses.
        QTest::newRow("code 200 without token") << QByteArray(R"({"code":200})") << false << ""
                                                << ""
                                                << "";
        QTest::newRow("refusing code beside a token")
            << QByteArray(R"({"code":401001,"message":"验证码错误","token":"T6"})") << false << ""
            << ""
            << "";
        QTest::newRow("refusal inside data beside a token")
            << QByteArray(R"({"code":200,"data":{"code":400,"token":"T7"}})") << false << ""
            << ""
            << "";
        QTest::newRow("not an object") << QByteArray(R"([1,2])") << false << ""
                                       << ""
                                       << "";
    }
    void loginAnswers() {
        QFETCH(QByteArray, answer);
        QFETCH(bool, success);
        QFETCH(QString, token);
        QFETCH(QString, refresh);
        QFETCH(QString, userId);
        testenv::TestEnv env;
        env.server().script("POST", QStringLiteral("/api/auth/login"), standin::Reply::raw(answer));
        AuthApi api(DioClient::instance());
        const LoginResult r = run(api.loginWithCredentials(QStringLiteral("demo"), testenv::kSecretPassword,
                                                           QStringLiteral("cid"), QStringLiteral("1234")));
        QCOMPARE(r.success, success);
        // The client keeps a token only after a successful sign-in; the environment starts without
        // one, so a failed row leaves it empty.
        QCOMPARE(DioClient::instance().token().value_or(QString()), token);
        // The refresh token is checked only when a sign-in succeeded.
        if (!token.isEmpty()) QCOMPARE(DioClient::instance().refreshToken().value_or(QString()), refresh);
        QCOMPARE(r.userInfo.has_value(), !userId.isEmpty());
        if (r.userInfo) QCOMPARE(r.userInfo->userId, userId);
        // Only the ends of the body are compared, around the password, so the test never matches
        // the password text itself.
        const QByteArray body = env.server().requestsTo(QStringLiteral("/api/auth/login")).value(0).body;
        QVERIFY(body.startsWith(R"({"username":"demo","password":)"));
        QVERIFY(body.endsWith(R"("captchaId":"cid","captchaCode":"1234"})"));
        QVERIFY(env.linesWithSecrets().isEmpty());
    }

    void refreshTokenUc() {
        testenv::TestEnv env;
        AuthApi api(DioClient::instance());
        const LoginResult ok = run(api.refreshTokenUc(QStringLiteral("demo-refresh")));
        QVERIFY(ok.success);
        QVERIFY(DioClient::instance().token().has_value());
        const auto sent = env.server().requestsTo(QStringLiteral("/api/auth/refresh"));
        QCOMPARE(sent.size(), 1);
        // The refresh call carries no Authorization header.
        QVERIFY(sent[0].header("Authorization").isEmpty());
        // Failures never throw: a refused token and a silent server both give false.
        QVERIFY(!run(api.refreshTokenUc(QStringLiteral("nope"))).success);
        env.server().script("POST", QStringLiteral("/api/auth/refresh"), standin::Reply::hang());
        // A 100 ms limit ends the call to the hanging server quickly; the limit is set to 10 s
        // again right after.
        AuthApi::callLimit = 100ms;
        QVERIFY(!run(api.refreshTokenUc(QStringLiteral("x"))).success);
        AuthApi::callLimit = 10s;
        // An envelope with no token makes the call fail and log the reason.
        env.server().script("POST", QStringLiteral("/api/auth/refresh"), standin::Reply::envelope(QJsonObject{}));
        QVERIFY(!run(api.refreshTokenUc(QStringLiteral("x"))).success);
        QVERIFY(!env.logLines().filter(QStringLiteral("refreshTokenUc failed: token empty")).isEmpty());
    }

    void userState() {
        testenv::TestEnv env;
        env.server().script(
            "GET", QStringLiteral("/api/user/state"),
            standin::Reply::json(QJsonObject{{QStringLiteral("id"), 77},
                                             {QStringLiteral("username"), QStringLiteral("demo")},
                                             {QStringLiteral("email"), QStringLiteral("secret@example.com")},
                                             {QStringLiteral("phone"), QStringLiteral("13800000000")}}));
        // A separate notifier on the shared client, not the shared instance.
        UserNotifier users(DioClient::instance());
        const UserInfo u = run(users.fetchUserState());
        // The numeric id 77 becomes the text "77", and the client's user id follows it.
        QCOMPARE(u.userId, QStringLiteral("77"));
        QCOMPARE(u.email, QStringLiteral("secret@example.com"));
        QCOMPARE(DioClient::instance().userId().value_or(QString()), QStringLiteral("77"));
        // The email and phone values in the answer must not appear in any log line.
        QVERIFY(env.linesWithSecrets({QStringLiteral("secret@example.com"), QStringLiteral("13800000000")}).isEmpty());
        // Clearing the notifier also clears the client's user id.
        users.clear();
        QVERIFY(!DioClient::instance().userId());
    }
};

MIREL_TEST_MAIN(TestDioClient)
#include "tst_dio_client.moc"
