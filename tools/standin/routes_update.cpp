// The update manifest and the installer download, without authorisation.
#include "standin/seed.h"
#include "standin/server.h"
#include "standin/update_state.h"

#include <QCryptographicHash>
#include <QJsonDocument>

namespace standin {

UpdateState::UpdateState() {
#if defined(Q_OS_WIN)
    // A stand-in installer: a few hundred KiB of fixed bytes.
    installer = QByteArray("MZ") + QByteArray(300 * 1024, '\x5a');
#else
    // A script that the client's installer runner can start: it takes the installer's arguments,
    // changes nothing and succeeds, so the upgrade goes on to start the app anew. Comment lines
    // after its end give it a few hundred KiB, for a download the progress bar can follow.
    installer =
        QByteArray("#!/bin/sh\n# Stand-in installer: accepts the installer's arguments and changes nothing.\nexit 0\n");
    const QByteArray filler = "#" + QByteArray(1023, 'Z') + "\n";
    for (int i = 0; i < 300; ++i) installer += filler;
#endif
    manifest = seed(QStringLiteral("update"));
    manifest.remove(QStringLiteral("_comment"));
    QJsonObject latest = manifest.value(QStringLiteral("latest")).toObject();
    version = latest.value(QStringLiteral("version")).toString();
    build = latest.value(QStringLiteral("build")).toInteger();
    latest.insert(QStringLiteral("size"), installer.size());
    manifest.insert(QStringLiteral("latest"), latest);
}

void installUpdateRoutes(Server &server) {
    server.route("GET", QStringLiteral("/updates/mirel/latest.json"), [&server](const Request &) {
        const UpdateState &u = server.state<UpdateState>();
        if (u.rawManifest) return Reply::raw(*u.rawManifest, "application/json");
        QJsonObject manifest = u.manifest;
        if (manifest.value(QStringLiteral("latest")).isObject()) {
            QJsonObject latest = manifest.value(QStringLiteral("latest")).toObject();
            if (!latest.contains(QStringLiteral("url")))
                latest.insert(QStringLiteral("url"),
                              server.baseUrl().toString() + QStringLiteral("/updates/mirel/") + u.installerName());
            if (!latest.contains(QStringLiteral("sha256"))) {
                const QByteArray hashed = u.wrongDigest ? u.installer + QByteArray("tampered") : u.installer;
                latest.insert(
                    QStringLiteral("sha256"),
                    QString::fromLatin1(QCryptographicHash::hash(hashed, QCryptographicHash::Sha256).toHex()));
            }
            manifest.insert(QStringLiteral("latest"), latest);
        }
        return Reply::json(manifest);
    });
    server.route("GET", QStringLiteral("/updates/mirel/:file"), [&server](const Request &r) {
        const UpdateState &u = server.state<UpdateState>();
        if (r.params.value(QStringLiteral("file")) != u.installerName())
            return Reply::error(404, QStringLiteral("not found"));
        Reply reply = Reply::raw(u.installer, "application/octet-stream");
        switch (u.delivery) {
            case UpdateState::Delivery::whole:
                break;
            case UpdateState::Delivery::cut:
                reply.announcedLength = reply.body.size();
                reply.body.truncate(reply.body.size() / 2);
                reply.closeAfterBody = true;
                break;
            case UpdateState::Delivery::endsEarly:
                reply.endEarly(int(reply.body.size() / 2));
                break;
            case UpdateState::Delivery::unsized:
                reply.announcedLength = -1;
                reply.closeAfterBody = true;
                reply.headers.append(qMakePair(QByteArray("Connection"), QByteArray("close")));
                break;
        }
        return reply;
    });
}

}  // namespace standin
