#pragma once

#include "data/models/login_type.h"
#include "data/network/api_error.h"
#include "data/network/http_response.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QJsonValue>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPair>
#include <QUrl>
#include <QUrlQuery>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// A caller's handle to stop a request in flight (the request fails with ErrorKind::cancel).
class CancelToken : public QObject {
    Q_OBJECT
public:
    void cancel() {
        cancelled_ = true;
        Q_EMIT cancelled();
    }
    bool isCancelled() const { return cancelled_; }
Q_SIGNALS:
    void cancelled();

private:
    bool cancelled_ = false;
};

// What a 2xx answer of the service's own server holds.
enum class AnswerKind {
    // The service's JSON: the envelope reader checks it before the caller sees it, so a refusal
    // throws ApiRefusal and a body that is no JSON UnreadableAnswer, whichever client asked.
    envelope,
    // A file's bytes (a report, an installer), passed as they came only when they can be the file
    // RequestOptions::fileName names: not empty, no refusal, of a kind that fits its name.
    file,
};

struct RequestOptions {
    bool noAuth = false;                                      // no session headers, no request log line
    std::chrono::milliseconds limit{0};                       // whole exchange; 0: none
    std::optional<std::chrono::milliseconds> connectTimeout;  // default 5 s
    std::optional<std::chrono::milliseconds> receiveTimeout;  // default 10 s (silence)
    QUrlQuery query;
    RawHeaders headers;
    std::shared_ptr<CancelToken> cancel;
    // Downloads: called with (received, total); total is -1 when unknown.
    std::function<void(qint64, qint64)> onProgress;
    AnswerKind answer = AnswerKind::envelope;  // downloads into a file are always AnswerKind::file
    // AnswerKind::file: the name of the file asked for ("report.md"); its extension tells which
    // kinds of body fit it.
    QString fileName;
};

// The one HTTP client of the process and the session every request carries.
class DioClient : public QObject {
    Q_OBJECT
public:
    static DioClient &instance();
    explicit DioClient(QObject *parent = nullptr);

    QCoro::Task<HttpResponse> get(const QString &path, RequestOptions options = {});
    QCoro::Task<HttpResponse> post(const QString &path, const QByteArray &jsonBody, RequestOptions options = {});
    QCoro::Task<HttpResponse> post(const QString &path, const QJsonValue &body, RequestOptions options = {});
    QCoro::Task<HttpResponse> put(const QString &path, const QByteArray &jsonBody, RequestOptions options = {});
    QCoro::Task<HttpResponse> patch(const QString &path, const QByteArray &jsonBody, RequestOptions options = {});
    QCoro::Task<HttpResponse> del(const QString &path, const QByteArray &jsonBody = {}, RequestOptions options = {});
    QCoro::Task<HttpResponse> request(QByteArray method, QString path, QByteArray body, RequestOptions options);
    // Streams the answer into a file the caller has opened and keeps (which may, say, hash what it
    // writes), as it arrives; the response's body stays empty.
    QCoro::Task<HttpResponse> download(const QString &path, QFile &sink, RequestOptions options = {});

    void setBaseUrl(const QUrl &url) { baseUrl_ = url; }
    QUrl baseUrl() const { return baseUrl_; }
    // The full URL a path resolves to (absolute URLs pass unchanged).
    QUrl resolve(const QString &path, const QUrlQuery &query = {}) const;

    // Session.
    const std::optional<QString> &token() const { return token_; }
    const std::optional<QString> &refreshToken() const { return refreshToken_; }
    const std::optional<QString> &userId() const { return userId_; }
    QCoro::Task<> setToken(std::optional<QString> token, std::optional<QString> refreshToken = std::nullopt);
    void setUserId(std::optional<QString> id);
    QCoro::Task<> loadToken();

    // Runs on a 401 once per session (a non-empty setToken opens a new one), and never while
    // isLoginShown says the login route is already on screen. Only a 401 of the session's own
    // server to a request that carried the token ends the session.
    std::function<void()> onUnauthorized;
    std::function<bool()> isLoginShown;
    LoginType loginType = LoginType::withSwitch;

    QNetworkAccessManager &nam() { return nam_; }
    // A server address is configured.
    bool hasServer() const { return baseUrl_.isValid() && !baseUrl_.host().isEmpty(); }

    // Tests: every time-out (per path, default or the caller's own) runs this many times faster.
    static inline int timeDivisorForTests = 1;

Q_SIGNALS:
    // A request was made while no server address is configured.
    void baseUrlMissing();
    // A 401 ended the session: the token and the user id are gone.
    void sessionEnded();

private:
    QCoro::Task<HttpResponse> send(QByteArray method, QString path, QByteArray body, RequestOptions options,
                                   QFile *downloadSink);
    void handleUnauthorized(const QByteArray &method, const QUrl &uri);
    bool isOwnServer(const QUrl &url) const;
    void logFailure(const ApiError &error);
    // Throws when the envelope of a 2xx answer (or one in its "data") refused the request, when the
    // service's answer is no JSON, or when a file route's answer cannot be the file.
    void readEnvelope(const QByteArray &method, const QUrl &uri, const HttpResponse &response,
                      const RequestOptions &options);

    QNetworkAccessManager nam_;
    QUrl baseUrl_;
    std::optional<QString> token_, refreshToken_, userId_;
    bool unauthorizedFired_ = false;
};

// Per-path time-outs: a prefix of the path as the caller gave it; the first group that matches wins.
struct PathTimeouts {
    std::chrono::milliseconds connect, receive;
};
std::optional<PathTimeouts> timeoutsForPath(const QString &path);
