#include "update/update_models.h"

#include "data/models/json_reader.h"

#include <cmath>

namespace {

// A JSON number's integer part; absent gives the default.
qint64 integerPart(const QJsonObject &o, const QString &key, qint64 def = 0) {
    const auto d = json::strictOptionalDouble(o, key);
    if (!d) return def;
    return std::isfinite(*d) ? qint64(std::trunc(*d)) : def;
}

QJsonObject section(const QJsonObject &o, const QString &key) {
    const QJsonValue v = o.value(key);
    return v.isObject() ? v.toObject() : QJsonObject();
}

}  // namespace

UpdateRelease UpdateRelease::fromJson(const QJsonObject &o) {
    UpdateRelease r;
    r.version = json::strictString(o, QStringLiteral("version"));
    r.build = integerPart(o, QStringLiteral("build"));
    r.url = json::strictString(o, QStringLiteral("url"));
    integerPart(o, QStringLiteral("size"));  // checked for its kind, not kept
    r.sha256 = json::strictString(o, QStringLiteral("sha256"));
    r.releaseNotes = json::strictString(o, QStringLiteral("releaseNotes"));
    json::strictOptionalString(o, QStringLiteral("publishedAt"));
    return r;
}

MinSupported MinSupported::fromJson(const QJsonObject &o) {
    MinSupported m;
    m.version = json::strictString(o, QStringLiteral("version"), QStringLiteral("0.0.0"));
    m.build = integerPart(o, QStringLiteral("build"));
    return m;
}

UpdatePolicy UpdatePolicy::fromJson(const QJsonObject &o) {
    integerPart(o, QStringLiteral("checkIntervalHours"));
    UpdatePolicy p;
    p.mandatory = json::strictBool(o, QStringLiteral("mandatory"));
    json::strictOptionalString(o, QStringLiteral("mandatoryBelow"));
    return p;
}

UpdateManifest UpdateManifest::fromJson(const QJsonObject &o) {
    UpdateManifest m;
    m.latest = UpdateRelease::fromJson(section(o, QStringLiteral("latest")));
    m.minSupported = MinSupported::fromJson(section(o, QStringLiteral("minSupported")));
    m.policy = UpdatePolicy::fromJson(section(o, QStringLiteral("policy")));
    json::strictOptionalString(o, QStringLiteral("channel"));
    return m;
}
