// The HTTP client: a request resolved against the server's address, with the path's time-outs, the
// session's token and user id, and its progress, cancellation and time limit watched; its answer
// decoded, and a cut-short body, an HTTP error or a refusal of the own server's envelope turned
// into an ApiError that is logged; a 401 to the session's token ends the session.

#include "data/network/dio_client.h"

#include "data/models/json_reader.h"
#include "data/network/api_envelope.h"
#include "data/network/token_store.h"
#include "utils/async.h"
#include "utils/logger.h"

#include <QCoro/QCoroSignal>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

// This tag marks every log line this client writes.
const QString kDioClientTag = QStringLiteral("DioClient");

// A group is a set of path prefixes that share one pair of connect and receive time-outs.
struct PrefixGroup {
    std::initializer_list<const char *> prefixes;
    PathTimeouts timeouts;
};

// Groups are checked in order. For example, "/api/agent/run" matches "/api/agent" and gets 5 s to
// connect and 15 s of allowed silence. Because the match is on prefixes, "/api/agents" matches it
// too.
const PrefixGroup kGroups[] = {
    {{"/api/kline/stock-company", "/api/uc/models", "/api/mcp/servers"}, {10s, 60s}},
    {{"/api/credit/transactions", "/api/credit/recharge/orders", "/api/coupon/my", "/api/notification/list",
      "/api/conversation/list", "/api/agent", "/api/automation"},
     {5s, 15s}},
};

// Dart's Duration text, e.g. 0:00:10.000000; the server-side scripts and logs read it this way.
QString durationText(std::chrono::milliseconds ms) {
    // Example: 3723500 ms gives hours 1, minutes 62 % 60 = 2, seconds 3723 % 60 = 3 and us 500000,
    // which prints as "1:02:03.500000". Hours are not zero-padded.
    const qint64 total = ms.count();
    const qint64 hours = total / 3600000, minutes = (total / 60000) % 60, seconds = (total / 1000) % 60,
                 us = (total % 1000) * 1000;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(us, 6, 10, QLatin1Char('0'));
}

// The URI as logged: query values are left out, since they may carry personal data.
QString loggableUri(const QUrl &uri) {
    // The work is done on a copy, so the caller's URL is unchanged. Query keys stay, and each
    // value becomes an ellipsis.
    QUrl copy = uri;
    if (copy.hasQuery()) {
        QUrlQuery query(copy);
        QUrlQuery masked;
        for (const auto &item : query.queryItems()) masked.addQueryItem(item.first, QStringLiteral("…"));
        copy.setQuery(masked);
    }
    // User info is dropped as well, so any credentials in the authority never reach a log.
    copy.setUserInfo(QString());
    return copy.toString();
}

QJsonValue decode(const QByteArray &body) {
    // An empty body decodes to JSON null. A body json::parse cannot read is kept as a string of
    // its text, so data always holds something.
    if (body.isEmpty()) return QJsonValue(QJsonValue::Null);
    if (auto parsed = json::parse(body)) return *parsed;
    return QJsonValue(QString::fromUtf8(body));
}

// Any Qt code that is not listed, such as content or protocol errors, becomes unknown. The own
// timers in send record their kind before aborting, and that recorded kind takes precedence over
// what this mapping returns.
ErrorKind dioClientClassify(QNetworkReply::NetworkError e) {
    switch (e) {
        case QNetworkReply::SslHandshakeFailedError:
            return ErrorKind::badCertificate;
        case QNetworkReply::OperationCanceledError:
            return ErrorKind::cancel;
        case QNetworkReply::TimeoutError:
            return ErrorKind::connectionTimeout;
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyConnectionClosedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::ProxyTimeoutError:
        case QNetworkReply::UnknownNetworkError:
            return ErrorKind::connectionError;
        default:
            return ErrorKind::unknown;
    }
}

// Each kind uses only its own inputs: connect, receive and limit feed their time-out texts, and
// cause feeds connectionError and unknown. Example: badResponse with status 404 puts 404 into the
// text.
QString kindMessage(ErrorKind kind, int status, std::chrono::milliseconds connect, std::chrono::milliseconds receive,
                    std::chrono::milliseconds limit, const QString &cause) {
    switch (kind) {
        case ErrorKind::connectionTimeout:
            return QStringLiteral("The request connection took longer than %1 and it was aborted.")
                .arg(durationText(connect));
        case ErrorKind::receiveTimeout:
            return QStringLiteral("The request took longer than %1 to receive data. It was aborted.")
                .arg(durationText(receive));
        case ErrorKind::sendTimeout:
            return QStringLiteral("The request took longer than the send time-out. It was aborted.");
        case ErrorKind::badResponse:
            return QStringLiteral(
                       "This exception was thrown because the response has a status code of %1 and "
                       "RequestOptions.validateStatus was configured to throw for this status code.")
                .arg(status);
        case ErrorKind::cancel:
            return QStringLiteral("The request was manually cancelled by the user.");
        case ErrorKind::connectionError:
            return QStringLiteral("The connection errored: %1").arg(cause);
        case ErrorKind::badCertificate:
            return QStringLiteral("The certificate of the response is not approved.");
        case ErrorKind::timeLimit:
            return QStringLiteral("TimeoutException after %1: Future not completed").arg(durationText(limit));
        case ErrorKind::unknown:
            return cause;
    }
    return cause;
}

// An answer that ended before the length it announced: Qt may still finish such a reply without an
// error (a connection closed after part of the body, or a chunked body shorter than its length).
// A compressed answer announces the bytes on the wire and is not compared.
std::optional<QString> cutShort(const QByteArray &method, int status, const HttpResponse &response, qint64 received) {
    // HEAD, 204 and 304 answers carry no body even when they announce a length.
    if (method == "HEAD" || status == 204 || status == 304) return std::nullopt;
    const QByteArray encoding = response.header("Content-Encoding").trimmed().toLower();
    // The encoding is trimmed and lowercased, so " Identity " is still compared, while "gzip" is
    // not.
    if (!encoding.isEmpty() && encoding != "identity") return std::nullopt;
    bool known = false;
    const qint64 announced = response.header("Content-Length").trimmed().toLongLong(&known);
    // A missing or non-numeric length leaves nothing to compare. Example: an announced 1000 with
    // 600 received gives "the answer ended after 600 of 1000 bytes".
    if (!known || announced == received) return std::nullopt;
    return QStringLiteral("the answer ended after %1 of %2 bytes").arg(received).arg(announced);
}

// The reply is released with deleteLater rather than delete, so Qt can still finish delivering its
// queued events. A null pointer is ignored.
struct DeleteLater {
    void operator()(QObject *o) const {
        if (o) o->deleteLater();
    }
};

}  // namespace

// Prefixes are tried group by group. nullopt means the caller's time-outs or the defaults apply. A
// match here overrides even time-outs the caller set explicitly (see send).
std::optional<PathTimeouts> timeoutsForPath(const QString &path) {
    for (const PrefixGroup &group : kGroups) {
        for (const char *prefix : group.prefixes) {
            if (path.startsWith(QLatin1String(prefix))) return group.timeouts;
        }
    }
    return std::nullopt;
}

DioClient &DioClient::instance() {
    // A function-local static is initialised once, even with concurrent first calls, and this
    // instance is never deleted.
    static DioClient *client = new DioClient();  // lives for the process
    return *client;
}

DioClient::DioClient(QObject *parent) : QObject(parent) {
    // Redirects are followed, but never from https to http.
    nam_.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

QUrl DioClient::resolve(const QString &path, const QUrlQuery &query) const {
    QUrl url;
    // An absolute URL is used as given and bypasses the base address, so it can reach another
    // host.
    if (path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://"))) {
        url = QUrl(path);
    } else {
        // With no usable base, the result is an empty URL, which send reports as a missing server
        // address.
        if (!baseUrl_.isValid() || baseUrl_.host().isEmpty()) return {};
        QString base = baseUrl_.toString(QUrl::FullyEncoded);
        while (base.endsWith(QLatin1Char('/'))) base.chop(1);
        url = QUrl(base + (path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path), QUrl::StrictMode);
    }
    if (!query.isEmpty()) {
        // The caller's items are appended to any query already in the path. A key that appears in
        // both is sent twice.
        QUrlQuery merged(url);
        for (const auto &item : query.queryItems(QUrl::FullyEncoded)) merged.addQueryItem(item.first, item.second);
        url.setQuery(merged);
    }
    return url;
}

QCoro::Task<HttpResponse> DioClient::get(const QString &path, RequestOptions options) {
    co_return co_await request("GET", path, {}, std::move(options));
}

QCoro::Task<HttpResponse> DioClient::post(const QString &path, const QByteArray &jsonBody, RequestOptions options) {
    co_return co_await request("POST", path, jsonBody, std::move(options));
}

QCoro::Task<HttpResponse> DioClient::post(const QString &path, const QJsonValue &body, RequestOptions options) {
    // A JSON value that is neither an object nor an array (null, string or number) is sent as an
    // empty body.
    QByteArray bytes;
    if (body.isObject())
        bytes = QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    else if (body.isArray())
        bytes = QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
    co_return co_await request("POST", path, bytes, std::move(options));
}

QCoro::Task<HttpResponse> DioClient::put(const QString &path, const QByteArray &jsonBody, RequestOptions options) {
    co_return co_await request("PUT", path, jsonBody, std::move(options));
}

QCoro::Task<HttpResponse> DioClient::patch(const QString &path, const QByteArray &jsonBody, RequestOptions options) {
    co_return co_await request("PATCH", path, jsonBody, std::move(options));
}

QCoro::Task<HttpResponse> DioClient::del(const QString &path, const QByteArray &jsonBody, RequestOptions options) {
    co_return co_await request("DELETE", path, jsonBody, std::move(options));
}

QCoro::Task<HttpResponse> DioClient::download(const QString &path, QFile &sink, RequestOptions options) {
    // The sink is passed on, so send writes each chunk as it arrives instead of keeping the body.
    co_return co_await send("GET", path, {}, std::move(options), &sink);
}

QCoro::Task<HttpResponse> DioClient::request(QByteArray method, QString path, QByteArray body, RequestOptions o) {
    co_return co_await send(std::move(method), std::move(path), std::move(body), std::move(o), nullptr);
}

QCoro::Task<HttpResponse> DioClient::send(QByteArray method, QString path, QByteArray body, RequestOptions o,
                                          QFile *downloadSink) {
    // These defaults are 5 s to connect and 10 s of silence. A path group replaces them, along
    // with any values the caller gave.
    std::chrono::milliseconds connectTo = o.connectTimeout.value_or(5s);
    std::chrono::milliseconds receiveTo = o.receiveTimeout.value_or(10s);
    if (const auto timeouts = timeoutsForPath(path)) {
        connectTo = timeouts->connect;
        receiveTo = timeouts->receive;
    }
    const QUrl url = resolve(path, o.query);
    // This is the same test as hasServer, applied to the resolved URL, so an absolute URL without
    // a host also lands here. This error is thrown before logFailure and is not logged.
    if (!url.isValid() || url.host().isEmpty()) {
        Q_EMIT baseUrlMissing();
        throw ApiError(ErrorKind::connectionError,
                       QStringLiteral("The connection errored: no server address is configured"))
            .withRequest(method, url);
    }

    QNetworkRequest req(url);
    // A value of 0 turns off Qt's own transfer time-out, so only the timers below can time the
    // request out.
    req.setTransferTimeout(0);
    // The JSON content type is set before the caller's headers, so a caller can replace it.
    req.setRawHeader("Content-Type", "application/json");
    for (const auto &h : o.headers) req.setRawHeader(h.first, h.second);
    // This is kept for the end of the request: only a 401 to a request that carried the token may
    // end the session.
    const bool sentToken = !o.noAuth && token_ && !token_->isEmpty();
    if (!o.noAuth) {
        const bool hasToken = sentToken;
        const bool hasUser = userId_ && !userId_->isEmpty();
        if (hasToken) req.setRawHeader("Authorization", "Bearer " + token_->toUtf8());
        if (hasUser) req.setRawHeader("X-User-Id", userId_->toUtf8());
        const QByteArray ct = req.rawHeader("Content-Type");
        // The token is logged only by its length, never by its value.
        Logger::i(kDioClientTag,
                  QStringLiteral("%1 %2 | Auth(preview)=%3 | X-User-Id=%4 | CT=%5")
                      .arg(QString::fromLatin1(method), path,
                           hasToken ? QStringLiteral("token set (len=%1)").arg(token_->size()) : QStringLiteral("none"),
                           hasUser ? *userId_ : QStringLiteral("none"),
                           ct.isEmpty() ? QStringLiteral("-") : QString::fromLatin1(ct)));
    }

    // GET and DELETE with no body use the overload without data. Any other method sends its body,
    // even an empty one.
    std::unique_ptr<QNetworkReply, DeleteLater> reply(body.isEmpty() && (method == "GET" || method == "DELETE")
                                                          ? nam_.sendCustomRequest(req, method)
                                                          : nam_.sendCustomRequest(req, method, body));
    // The first abort reason is kept. Later timer or cancel events return early (see abortAs) and
    // cannot change it.
    std::optional<ErrorKind> abortedAs;
    QTimer connectTimer, receiveTimer, limitTimer;
    // Every lambda below captures locals by reference. Tying them to this object disconnects them
    // when the frame ends, even though the reply may still emit until its delayed deletion.
    QObject guard;  // context of every connection below; dies with this frame
    connectTimer.setSingleShot(true);
    receiveTimer.setSingleShot(true);
    limitTimer.setSingleShot(true);
    QNetworkReply *raw = reply.get();
    // The abort runs in a later turn of the event loop: it resumes this coroutine, which then ends
    // and destroys the timers whose signal would otherwise still be on the stack.
    auto abortAs = [&abortedAs, raw](ErrorKind kind) {
        if (abortedAs) return;
        abortedAs = kind;
        // The reply is the context of this call, so the abort is dropped if the reply is already
        // gone.
        QTimer::singleShot(0, raw, [raw] { raw->abort(); });
    };
    QObject::connect(&connectTimer, &QTimer::timeout, &guard, [&] { abortAs(ErrorKind::connectionTimeout); });
    QObject::connect(&receiveTimer, &QTimer::timeout, &guard, [&] { abortAs(ErrorKind::receiveTimeout); });
    QObject::connect(&limitTimer, &QTimer::timeout, &guard, [&] { abortAs(ErrorKind::timeLimit); });
    // Any sign of progress stops the connect timer and restarts the receive timer. Receive
    // therefore measures silence between events, not total time. A body that trickles every 5 s
    // never hits a 10 s receive time-out; only limit bounds that case.
    auto dataArrived = [&] {
        connectTimer.stop();
        // The divisor is clamped to at least 1, so a zero or negative test value cannot divide by
        // zero.
        receiveTimer.start(receiveTo / std::max(1, timeDivisorForTests));
    };
    QObject::connect(raw, &QNetworkReply::requestSent, &guard, dataArrived);
    QObject::connect(raw, &QNetworkReply::metaDataChanged, &guard, dataArrived);
    qint64 received = 0;
    // Only downloads read during the transfer. Other requests leave the bytes buffered for the
    // single readAll after the reply finishes.
    QObject::connect(raw, &QNetworkReply::readyRead, &guard, [&] {
        dataArrived();
        if (!downloadSink) return;
        const QByteArray chunk = raw->readAll();
        received += chunk.size();
        downloadSink->write(chunk);
    });
    if (o.onProgress)
        QObject::connect(raw, &QNetworkReply::downloadProgress, &guard,
                         [raw, report = o.onProgress](qint64 received, qint64 total) {
                             // Without a length Qt still ends with received as the total; the total stays unknown.
                             if (!raw->header(QNetworkRequest::ContentLengthHeader).isValid()) total = -1;
                             report(received, total);
                         });
    if (o.cancel) {
        // A token that was already cancelled schedules the abort at once. The connection below
        // covers a cancel that comes later.
        if (o.cancel->isCancelled()) abortAs(ErrorKind::cancel);
        QObject::connect(o.cancel.get(), &CancelToken::cancelled, &guard, [&] { abortAs(ErrorKind::cancel); });
    }
    const auto scaled = [](std::chrono::milliseconds ms) { return ms / std::max(1, timeDivisorForTests); };
    // The timers start only after every connection is in place, so no signal is missed.
    connectTimer.start(scaled(connectTo));
    // A limit of zero or less starts no limit timer.
    if (o.limit.count() > 0) limitTimer.start(scaled(o.limit));

    // A reply that is already finished will not emit finished again, so waiting on the signal
    // would never return.
    if (!raw->isFinished()) co_await qCoro(raw, &QNetworkReply::finished);

    HttpResponse response;
    // The status is 0 when no HTTP answer arrived, for example after an abort or a refused
    // connection.
    response.status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // After an abort the reply may be closed, and then there is nothing left to read.
    const QByteArray rest = raw->isOpen() ? raw->readAll() : QByteArray();
    received += rest.size();
    if (downloadSink) {
        downloadSink->write(rest);
    } else {
        response.body = rest;
        response.data = decode(response.body);
    }
    // Headers are kept for downloads too, even though their body is not.
    response.headers = raw->rawHeaderPairs();

    // Precedence is: the own abort reason, then a status outside 2xx, then Qt's error, then a
    // cut-short body. A 404 is therefore badResponse even though Qt also reports an error, and a
    // status of 0 is never badResponse.
    std::optional<ErrorKind> kind = abortedAs;
    if (!kind && response.status > 0 && (response.status < 200 || response.status > 299)) kind = ErrorKind::badResponse;
    if (!kind && raw->error() != QNetworkReply::NoError) kind = dioClientClassify(raw->error());
    // The cut-short check runs only when nothing else has failed, and it reports connectionError.
    const std::optional<QString> shortBy = kind ? std::nullopt : cutShort(method, response.status, response, received);
    if (shortBy) kind = ErrorKind::connectionError;
    if (!kind) {
        // Only answers from the own server are read, and never downloads. readEnvelope may throw
        // ApiRefusal or UnreadableAnswer, which it logs itself; these bypass the ApiError path
        // below.
        if (!downloadSink && isOwnServer(url)) readEnvelope(method, url, response, o);
        co_return response;
    }

    // Example: a reply that ends early gets the cut-short text as its cause, a refused connection
    // gets Qt's error string, and a 404 gets an empty cause.
    const QString cause = shortBy                                                                ? *shortBy
                          : (*kind == ErrorKind::connectionError || *kind == ErrorKind::unknown) ? raw->errorString()
                                                                                                 : QString();
    ApiError error(*kind, kindMessage(*kind, response.status, connectTo, receiveTo, o.limit, cause));
    error.withRequest(method, url).withCause(cause);
    // Status, body and headers are attached only when an HTTP answer arrived.
    if (response.status > 0)
        error.withResponse(response.status, response.data, response.body).withHeaders(response.headers);
    // A 401 to a request without the token, or from another host (the update server), says
    // nothing about this session.
    if (response.status == 401 && sentToken && isOwnServer(url)) {
        // A 401 that ends the session is logged by handleUnauthorized instead of logFailure.
        handleUnauthorized(method, url);
    } else {
        logFailure(error);
    }
    throw error;
}

void DioClient::handleUnauthorized(const QByteArray &method, const QUrl &uri) {
    Logger::w(kDioClientTag, QStringLiteral("%1 %2 → 401, clearing token/userId and calling onUnauthorized")
                                 .arg(QString::fromLatin1(method), loggableUri(uri)));
    // The session is cleared in memory first. Its removal from disk is started but not awaited.
    token_.reset();
    userId_.reset();
    detach(TokenStore::write(std::nullopt));
    // sessionEnded fires on every such 401, while onUnauthorized fires at most once per session.
    Q_EMIT sessionEnded();
    if (unauthorizedFired_) return;
    // A visible login route returns before the flag is set, so a later 401 can still fire
    // onUnauthorized once the route is gone.
    if (isLoginShown && isLoginShown()) return;
    unauthorizedFired_ = true;
    if (onUnauthorized) onUnauthorized();
}

bool DioClient::isOwnServer(const QUrl &url) const {
    return hasServer() && url.scheme() == baseUrl_.scheme() &&
           url.host().compare(baseUrl_.host(), Qt::CaseInsensitive) == 0 &&
           url.port(url.scheme() == QLatin1String("https") ? 443 : 80) ==
               baseUrl_.port(baseUrl_.scheme() == QLatin1String("https") ? 443 : 80);
}

void DioClient::readEnvelope(const QByteArray &method, const QUrl &uri, const HttpResponse &response,
                             const RequestOptions &options) {
    // File routes are checked against the file name the caller asked for. All other routes go
    // through the envelope check.
    const bool file = options.answer == AnswerKind::file;
    try {
        if (file)
            apienvelope::requireFile(response, options.fileName);
        else
            apienvelope::throwIfRefused(response);
    } catch (const apienvelope::ApiRefusal &refusal) {
        // The code and the flag only as short texts: the body itself is never logged.
        Logger::w(kDioClientTag, QStringLiteral("%1 %2 → %3 refused: code=%4, success=%5")
                                     .arg(QString::fromLatin1(method), loggableUri(uri))
                                     .arg(response.status)
                                     .arg(refusal.reading().code, refusal.reading().success));
        // The exception is rethrown unchanged, so callers still catch the refusal type.
        throw;
    } catch (const apienvelope::UnreadableAnswer &) {
        const QString what =
            file ? QStringLiteral("answer is not the file asked for") : QStringLiteral("answer is no JSON");
        Logger::w(kDioClientTag, QStringLiteral("%1 %2 → %3 %4 (%5 bytes)")
                                     .arg(QString::fromLatin1(method), loggableUri(uri))
                                     .arg(response.status)
                                     .arg(what)
                                     .arg(response.body.size()));
        throw;
    }
}

void DioClient::logFailure(const ApiError &error) {
    // A non-empty cause is appended after " | ".
    const QString causePart = error.cause().isEmpty() ? QString() : QStringLiteral(" | ") + error.cause();
    const QString headline = QStringLiteral("%1 %2 → %3 (%4)%5")
                                 .arg(QString::fromLatin1(error.method()), loggableUri(error.uri()),
                                      error.status() > 0 ? QString::number(error.status()) : QStringLiteral("null"),
                                      errorKindName(error.kind()), causePart);
    const ErrorKind kind = error.kind();
    // Transport failures, time-outs and 5xx answers go out as warnings with a short stack.
    // Client-side answers (4xx below 500), cancel and badCertificate go out as errors.
    const bool warn = kind == ErrorKind::connectionTimeout || kind == ErrorKind::sendTimeout ||
                      kind == ErrorKind::receiveTimeout || kind == ErrorKind::connectionError ||
                      kind == ErrorKind::unknown || kind == ErrorKind::timeLimit || error.status() >= 500;
    // The first stack line is dropped and at most the next three are kept.
    const QStringList stack = Logger::currentStack(4).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(1, 3);
    if (warn) {
        QString text = headline;
        if (!stack.isEmpty()) text += QStringLiteral("\n  ") + stack.join(QStringLiteral("\n  "));
        Logger::w(kDioClientTag, text);
        return;
    }
    const QString errorText = error.toString();
    const QString stackText = stack.join(QLatin1Char('\n'));
    // The error is logged in a later turn of the event loop. Everything it needs is captured by
    // value, because the thrown error and this frame are gone by then.
    QTimer::singleShot(0,
                       [headline, errorText, stackText] { Logger::e(kDioClientTag, headline, errorText, stackText); });
}

QCoro::Task<> DioClient::setToken(std::optional<QString> token, std::optional<QString> refreshToken) {
    Logger::i(kDioClientTag,
              QStringLiteral("setToken: ") +
                  (token ? QStringLiteral("token set (len=%1)").arg(token->size()) : QStringLiteral("null")));
    token_ = token;
    // A refresh token replaces the stored one only when given. A null argument keeps the old one
    // unless the session ends below.
    if (refreshToken) refreshToken_ = refreshToken;
    // A null or empty token ends the session: the refresh token and the user id are cleared. Only
    // a non-empty token reopens the once-per-session 401 callback.
    if (!token || token->isEmpty()) {
        refreshToken_.reset();
        userId_.reset();
    } else {
        unauthorizedFired_ = false;  // a new session may end with its own 401
    }
    // Memory is updated before the disk write, so requests made during the write already carry the
    // new token.
    co_await TokenStore::write(token, refreshToken);
    Logger::i(kDioClientTag, QStringLiteral("setToken: persisted to disk"));
}

void DioClient::setUserId(std::optional<QString> id) {
    if (id) {
        const QString trimmed = id->trimmed();
        // Example: " 42 " becomes "42", while an id made only of whitespace becomes null.
        id = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    }
    userId_ = id;
    Logger::i(kDioClientTag, QStringLiteral("setUserId: ") + (id ? *id : QStringLiteral("null")));
}

QCoro::Task<> DioClient::loadToken() {
    // Only the tokens are restored here: the user id stays as it is, and the once-per-session flag
    // is not reset.
    token_ = co_await TokenStore::read();
    refreshToken_ = co_await TokenStore::readRefreshToken();
}
