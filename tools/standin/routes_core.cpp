// Routes that tests use to provoke the client's generic behaviour.
#include "standin/server.h"

#include <QJsonArray>
#include <QJsonObject>

namespace standin {

void installCoreRoutes(Server &server) {
    server.route("*", QStringLiteral("/test/401"),
                 [](const Request &) { return Reply::error(401, QStringLiteral("Unauthorized")); });
    server.route("*", QStringLiteral("/test/status/:code"), [](const Request &r) {
        // The same number is both the body's code and the reply status, so a test picks the status
        // by path; a segment that is not a number reads as 0 through toInt.
        const int code = r.params.value(QStringLiteral("code")).toInt();
        return Reply::json(QJsonObject{{QStringLiteral("code"), code},
                                       {QStringLiteral("message"), QStringLiteral("status %1").arg(code)},
                                       {QStringLiteral("detail"), QStringLiteral("detail of %1").arg(code)}},
                           code);
    });
    server.route("*", QStringLiteral("/test/slow/:ms"), [](const Request &r) {
        // The milliseconds come from the path and go to after() on a plain envelope; a segment
        // that is not a number gives 0.
        return Reply::envelope(QStringLiteral("slow")).after(r.params.value(QStringLiteral("ms")).toInt());
    });
    server.route("*", QStringLiteral("/test/never"), [](const Request &) { return Reply::hang(); });
    server.route("*", QStringLiteral("/test/echo"), [](const Request &r) {
        QJsonObject headers;
        // Header names are lowercased so a test can look one up whatever case the client sent; if
        // a name repeats, the later value overwrites the earlier key in the object.
        for (const auto &h : r.headers)
            headers.insert(QString::fromLatin1(h.first).toLower(), QString::fromUtf8(h.second));
        // Method, path, fully decoded query and raw body are echoed back, so a test can check
        // exactly what the client put on the wire.
        return Reply::envelope(QJsonObject{{QStringLiteral("method"), QString::fromLatin1(r.method)},
                                           {QStringLiteral("path"), r.path},
                                           {QStringLiteral("query"), r.query.toString(QUrl::FullyDecoded)},
                                           {QStringLiteral("headers"), headers},
                                           {QStringLiteral("body"), QString::fromUtf8(r.body)}});
    });
    // Ids that reach a path as one segment: the route sees them decoded.
    server.route("*", QStringLiteral("/test/segment/:id"), [](const Request &r) {
        return Reply::envelope(QJsonObject{{QStringLiteral("id"), r.params.value(QStringLiteral("id"))}});
    });
}

}  // namespace standin
