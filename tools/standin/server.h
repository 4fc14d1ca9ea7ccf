#pragma once

// The stand-in REST server for tests and demos: in-memory routes that speak the server's envelope
// ({code, message, data}), plus scripted answers and a record of every request.

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>
#include <functional>
#include <memory>
#include <optional>
#include <typeindex>
#include <unordered_map>

class QTcpSocket;

namespace standin {

struct Request {
    QByteArray method;  // "GET", "POST", ...
    QString path;       // decoded path, no query
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QHash<QString, QString> params;  // ":name" segments of the matched route

    QByteArray header(QByteArrayView name) const;
    QJsonValue json() const;  // the body as JSON (undefined when it is not JSON)
    QString queryValue(const QString &key) const { return query.queryItemValue(key, QUrl::FullyDecoded); }
};

struct Reply {
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    int delayMs = 0;
    bool never = false;      // hold the request open and never answer
    bool held = false;       // answer only when the test calls Server::releaseHeld()
    bool unhandled = false;  // held, and handled by the routes only when released
    // Transfers that go wrong: the length announced in place of the body's (-1: none, the close
    // ends the body), and the connection closed right after the body.
    std::optional<qint64> announcedLength;
    bool closeAfterBody = false;
    bool chunked = false;  // the body goes out as one chunk and the end-of-body chunk

    static Reply json(const QJsonValue &value, int status = 200);
    // {"code": code, "message": message, "data": data}
    static Reply envelope(const QJsonValue &data, int code = 200, const QString &message = QStringLiteral("success"));
    static Reply raw(const QByteArray &body, const QByteArray &contentType = "application/json", int status = 200);
    static Reply error(int status, const QString &message);  // {"code": status, "message": message}
    static Reply hang() {
        Reply r;
        r.never = true;
        return r;
    }
    Reply &after(int ms) {
        delayMs = ms;
        return *this;
    }
    // Orders answers without a clock: this one waits for releaseHeld().
    Reply &heldBack() {
        held = true;
        return *this;
    }
    // A slow server: the request waits for releaseHeld() before the routes handle it, so its
    // change of the in-memory state and its answer come in the order the test releases them.
    static Reply handledOnRelease() {
        Reply r;
        r.held = true;
        r.unhandled = true;
        return r;
    }
    // Announces the whole body, sends its first `bytes` and hangs up.
    Reply &cutAfter(int bytes) {
        announcedLength = body.size();
        body = body.left(bytes);
        closeAfterBody = true;
        return *this;
    }
    // Announces the whole body but sends only its first `bytes`, as a chunked body that ends in
    // good order on a connection kept open: the client's network layer sees a finished answer.
    Reply &endEarly(int bytes) {
        announcedLength = body.size();
        body = body.left(bytes);
        chunked = true;
        return *this;
    }
};

using Handler = std::function<Reply(const Request &)>;

class Server : public QAbstractHttpServer {
    Q_OBJECT
public:
    // withDefaults: install the in-memory routes of every area (the demo data).
    explicit Server(bool withDefaults = true, QObject *parent = nullptr);
    ~Server() override;

    quint16 listenLocal(quint16 port = 0);  // 127.0.0.1
    QUrl baseUrl() const;

    // A default route. Patterns are paths whose segments may be ":name" (one segment) or a final "*"
    // (the rest).
    void route(const QByteArray &method, const QString &pattern, Handler handler);
    // A scripted answer wins over the routes: every time, or for the next `times` requests.
    void script(const QByteArray &method, const QString &pattern, Handler handler, int times = -1);
    void script(const QByteArray &method, const QString &pattern, const Reply &reply, int times = -1);
    void clearScripts();
    // What the default routes answer `request`, for a script that changes only how the answer goes
    // out: script("POST", path, [&](const Request &r) { return server.routeReply(r).heldBack(); }, 1).
    Reply routeReply(Request request) const;

    QList<Request> requests() const { return requests_; }
    QList<Request> requestsTo(const QString &path) const;
    void clearRequests() { requests_.clear(); }
    // Replies held back by Reply::after() that have not gone out yet.
    int delayedReplies() const { return delayed_; }
    // Replies held back by Reply::heldBack(): how many wait, and sending those whose request
    // `which` takes (all without it) in arrival order; the number sent.
    int heldReplies() const { return int(heldBack_.size()); }
    int releaseHeld(const std::function<bool(const Request &)> &which = {});

    // In-memory state of an area, created on first use; one per server.
    template <class T>
    T &state() {
        auto &slot = states_[std::type_index(typeid(T))];
        if (!slot) slot = std::shared_ptr<void>(new T(), [](void *p) { delete static_cast<T *>(p); });
        return *static_cast<T *>(slot.get());
    }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Rule {
        QByteArray method;
        QStringList segments;
        Handler handler;
        int remaining = -1;
    };
    struct Pending;
    static bool match(const Rule &rule, const QByteArray &method, const QStringList &segments,
                      QHash<QString, QString> *params);
    void respond(const std::shared_ptr<Pending> &pending, const Reply &reply);

    QList<Rule> rules_;
    QList<Rule> scripts_;
    QList<Request> requests_;
    QList<std::shared_ptr<Pending>> held_;
    struct HeldBack {
        std::shared_ptr<Pending> pending;
        Request request;
        Reply reply;
        QStringList segments;  // as matched: each decoded on its own
    };
    QList<HeldBack> heldBack_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
    quint16 port_ = 0;
    int delayed_ = 0;
};

// Each area installs its in-memory routes (one file per area).
void installCoreRoutes(Server &server);
void installAuthRoutes(Server &server);
void installCreditRoutes(Server &server);
void installChatRoutes(Server &server);
void installStockRoutes(Server &server);
void installBellRoutes(Server &server);
void installChannelRoutes(Server &server);
void installTaskRoutes(Server &server);
void installMcpRoutes(Server &server);
void installSettingsRoutes(Server &server);
void installUpdateRoutes(Server &server);

}  // namespace standin
