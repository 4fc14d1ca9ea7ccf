#include "standin/server.h"

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QTcpSocket>
#include <QTimer>

namespace standin {

// The socket is a QPointer so respond can tell whether it was deleted. The record is shared
// between the held lists and delay timers.
struct Server::Pending {
    QHttpServerResponder responder;
    QPointer<QTcpSocket> socket;
};

QByteArray Request::header(QByteArrayView name) const {
    for (const auto &h : headers) {
        // Header names are matched case-insensitively and the first match wins; a missing header
        // gives an empty array.
        if (QByteArrayView(h.first).compare(name, Qt::CaseInsensitive) == 0) return h.second;
    }
    return {};
}

QJsonValue Request::json() const {
    QJsonParseError err{};
    // Wrapping the body in brackets lets top-level scalars parse: a body of 42 becomes [42] and
    // yields 42. An empty, blank or malformed body yields Undefined.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + body + "]", &err);
    if (err.error != QJsonParseError::NoError || body.trimmed().isEmpty()) return QJsonValue(QJsonValue::Undefined);
    return doc.array().at(0);
}

Reply Reply::json(const QJsonValue &value, int status) {
    Reply r;
    r.status = status;
    if (value.isObject())
        r.body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    else if (value.isArray())
        r.body = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else
        r.body = QJsonDocument(QJsonArray({value})).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json; charset=utf-8")));
    return r;
}

Reply Reply::envelope(const QJsonValue &data, int code, const QString &message) {
    return json(QJsonObject{
        {QStringLiteral("code"), code}, {QStringLiteral("message"), message}, {QStringLiteral("data"), data}});
}

Reply Reply::raw(const QByteArray &body, const QByteArray &contentType, int status) {
    Reply r;
    r.status = status;
    r.body = body;
    if (!contentType.isEmpty()) r.headers.append(qMakePair(QByteArray("Content-Type"), contentType));
    return r;
}

Reply Reply::error(int status, const QString &message) {
    // The body's code field repeats the HTTP status.
    return json(QJsonObject{{QStringLiteral("code"), status}, {QStringLiteral("message"), message}}, status);
}

Server::Server(bool withDefaults, QObject *parent) : QAbstractHttpServer(parent) {
    // Without defaults the server has no routes, so any request gets 404 until routes or scripts
    // are added.
    if (!withDefaults) return;
    installCoreRoutes(*this);
    installAuthRoutes(*this);
    installCreditRoutes(*this);
    installChatRoutes(*this);
    installStockRoutes(*this);
    installBellRoutes(*this);
    installChannelRoutes(*this);
    installTaskRoutes(*this);
    installMcpRoutes(*this);
    installSettingsRoutes(*this);
    installUpdateRoutes(*this);
}

Server::~Server() {
    // Requests held open are dropped without an answer.
    held_.clear();
    heldBack_.clear();
}

quint16 Server::listenLocal(quint16 port) {
    port_ = listen(QHostAddress::LocalHost, port);
    return port_;
}

QUrl Server::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port_));
}

namespace {
// Empty parts are dropped, so "/a//b/" and "a/b" give the same segments.
QStringList splitPath(const QString &path) {
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}
}  // namespace

void Server::route(const QByteArray &method, const QString &pattern, Handler handler) {
    // Routes are appended and tried in order, so the first registered match wins. A remaining
    // count of -1 means the route is never used up.
    rules_.append(Rule{method, splitPath(pattern), std::move(handler), -1});
}

void Server::script(const QByteArray &method, const QString &pattern, Handler handler, int times) {
    // Prepending makes the most recent script shadow older ones for the same path.
    scripts_.prepend(Rule{method, splitPath(pattern), std::move(handler), times});
}

void Server::script(const QByteArray &method, const QString &pattern, const Reply &reply, int times) {
    script(
        method, pattern, [reply](const Request &) { return reply; }, times);
}

void Server::clearScripts() {
    scripts_.clear();
}

QList<Request> Server::requestsTo(const QString &path) const {
    QList<Request> out;
    for (const Request &r : requests_) {
        if (r.path == path) out << r;
    }
    return out;
}

bool Server::match(const Rule &rule, const QByteArray &method, const QStringList &segments,
                   QHash<QString, QString> *params) {
    // An empty method or "*" matches any method.
    if (!rule.method.isEmpty() && rule.method != "*" && rule.method != method) return false;
    params->clear();
    const QStringList &p = rule.segments;
    for (qsizetype i = 0; i < p.size(); ++i) {
        if (p[i] == QLatin1String("*")) {
            params->insert(QStringLiteral("*"), segments.mid(i).join(QLatin1Char('/')));
            return true;
        }
        if (i >= segments.size()) return false;
        if (p[i].startsWith(QLatin1Char(':')))
            params->insert(p[i].mid(1), segments[i]);
        else if (p[i] != segments[i])
            return false;
    }
    // Without a trailing "*", the path must have exactly as many segments as the pattern. For
    // example, "/updates/mirel/:file" on "/updates/mirel/x.sh" gives file=x.sh.
    return p.size() == segments.size();
}

// Consults only the permanent routes, never the scripts, and records nothing. The request is taken
// by value so its params can be filled.
Reply Server::routeReply(Request request) const {
    const QStringList segments = splitPath(request.path);
    for (const Rule &rule : rules_) {
        if (match(rule, request.method, segments, &request.params)) return rule.handler(request);
    }
    return Reply::error(404,
                        QStringLiteral("no route for %1 %2").arg(QString::fromLatin1(request.method), request.path));
}

bool Server::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) {
    Request req;
    const QMetaEnum methods = QMetaEnum::fromType<QHttpServerRequest::Method>();
    req.method = QByteArray(methods.valueToKey(int(request.method()))).toUpper();
    req.path = request.url().path(QUrl::FullyDecoded);
    req.query = request.query();
    req.headers = request.headers();
    req.body = request.body();
    // Segments are matched percent-encoded, so an encoded "/" stays inside its segment.
    QStringList segments = splitPath(request.url().path(QUrl::FullyEncoded));
    // Decoding after the split keeps "a%2Fb" as the single segment "a/b".
    for (QString &s : segments) s = QUrl::fromPercentEncoding(s.toUtf8());

    Reply reply =
        Reply::error(404, QStringLiteral("no route for %1 %2").arg(QString::fromLatin1(req.method), req.path));
    bool found = false;
    for (qsizetype i = 0; i < scripts_.size() && !found; ++i) {
        Rule &rule = scripts_[i];
        if (!match(rule, req.method, segments, &req.params)) continue;
        found = true;
        requests_.append(req);
        // The handler is copied before removeAt, because removing the rule destroys its stored
        // handler.
        Handler handler = rule.handler;
        // Counts down only positive limits. With times=2, the first match leaves 1 and the second
        // removes the script. Zero or negative limits never expire.
        if (rule.remaining > 0 && --rule.remaining == 0) scripts_.removeAt(i);
        reply = handler(req);
    }
    // Permanent routes are tried only when no script matched.
    for (const Rule &rule : std::as_const(rules_)) {
        if (found) break;
        if (!match(rule, req.method, segments, &req.params)) continue;
        found = true;
        requests_.append(req);
        reply = rule.handler(req);
    }
    // Unmatched requests are recorded too, so requestsTo can report them.
    if (!found) requests_.append(req);

    auto pending = std::shared_ptr<Pending>(new Pending{makeResponder(request, socket), QPointer<QTcpSocket>(socket)});
    // Such requests stay open with no answer until the server is destroyed.
    if (reply.never) {
        held_.append(pending);
        return true;
    }
    if (reply.held) {
        // Segments are kept so a held reply can be routed again when it is released.
        heldBack_.append({pending, req, reply, segments});
        return true;
    }
    if (reply.delayMs > 0) {
        ++delayed_;
        // delayed_ counts timers still pending. The shared record keeps the responder alive until
        // the timer fires.
        QTimer::singleShot(reply.delayMs, this, [this, pending, reply] {
            --delayed_;
            respond(pending, reply);
        });
        return true;
    }
    respond(pending, reply);
    return true;
}

int Server::releaseHeld(const std::function<bool(const Request &)> &which) {
    QList<HeldBack> going;
    for (qsizetype i = 0; i < heldBack_.size();) {
        // An empty filter releases every held request; takeAt keeps arrival order.
        if (!which || which(heldBack_[i].request))
            going.append(heldBack_.takeAt(i));
        else
            ++i;
    }
    for (const HeldBack &held : std::as_const(going)) {
        if (!held.reply.unhandled) {
            respond(held.pending, held.reply);
            continue;
        }
        // Unhandled replies are routed at release time through the permanent routes only, so route
        // state changed while the request was held takes effect.
        Request req = held.request;
        Reply reply =
            Reply::error(404, QStringLiteral("no route for %1 %2").arg(QString::fromLatin1(req.method), req.path));
        for (const Rule &rule : std::as_const(rules_)) {
            if (!match(rule, req.method, held.segments, &req.params)) continue;
            reply = rule.handler(req);
            break;
        }
        respond(held.pending, reply);
    }
    return int(going.size());
}

void Server::respond(const std::shared_ptr<Pending> &pending, const Reply &reply) {
    // Answers are silently dropped once the client has disconnected or the socket is gone.
    if (!pending->socket || pending->socket->state() != QAbstractSocket::ConnectedState) return;
    QHttpServerResponder &r = pending->responder;
    r.writeStatusLine(QHttpServerResponder::StatusCode(reply.status));
    bool hasType = false;
    for (const auto &h : reply.headers) {
        if (h.first.compare("Content-Type", Qt::CaseInsensitive) == 0) hasType = true;
        r.writeHeader(h.first, h.second);
    }
    if (!hasType) r.writeHeader("Content-Type", "application/json");
    // announcedLength overrides the real size, and a negative value leaves Content-Length out.
    const qint64 length = reply.announcedLength.value_or(reply.body.size());
    if (length >= 0) r.writeHeader("Content-Length", QByteArray::number(length));
    if (reply.chunked) {
        r.writeHeader("Transfer-Encoding", "chunked");
        QByteArray chunks;
        // The whole body is sent as one chunk with its size in hex. For example, a 300-byte body
        // is sent as "12c\r\n", the body, "\r\n", then the "0\r\n\r\n" terminator.
        if (!reply.body.isEmpty()) chunks = QByteArray::number(reply.body.size(), 16) + "\r\n" + reply.body + "\r\n";
        r.writeBody(chunks + "0\r\n\r\n");
    } else {
        r.writeBody(reply.body);
    }
    if (reply.closeAfterBody) pending->socket->disconnectFromHost();
}

void Server::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) {
    auto responder = makeResponder(request, socket);
    // Sends a bare 404 with no body, unlike the JSON 404 from unmatched routes.
    responder.write(QHttpServerResponder::StatusCode::NotFound);
}

}  // namespace standin
