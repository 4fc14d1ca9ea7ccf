#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace standin {

// The update manifest and the installer it points at. The manifest's "url" and "sha256" are filled
// in when it is served (the installer on this server, its digest), unless the manifest gives them.
struct UpdateState {
    QString version;  // of "latest" in seed/update.json
    qint64 build = 0;
    QJsonObject manifest;                   // without "url"/"sha256" in "latest" they are filled in
    std::optional<QByteArray> rawManifest;  // served as it is when set
    QByteArray installer;
    // How the installer goes out: whole, cut off halfway (its full length announced), half of it
    // ended in good order (its full length announced), or with no length (the close ends it).
    enum class Delivery { whole, cut, endsEarly, unsized };
    Delivery delivery = Delivery::whole;
    bool wrongDigest = false;  // the digest filled into the manifest is not the installer's

    UpdateState();
    QString installerName() const { return QStringLiteral("MIREL-Setup-%1.exe").arg(version); }
};

}  // namespace standin
