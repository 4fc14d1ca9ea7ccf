/*
 * Reads the update manifest's JSON into plain structs through the strict json readers, so a key of
 * the wrong kind throws out of fromJson. UpdateManifest::fromJson hands each section to its own
 * reader, and a missing or non-object section becomes an empty object so that section's fields
 * keep their defaults. Some keys are read only so that a wrongly kinded value fails the manifest,
 * and their values are dropped.
 */
#include "update/update_models.h"

#include "data/models/json_reader.h"

#include <cmath>

namespace {

// A JSON number's integer part; absent gives the default.
qint64 integerPart(const QJsonObject &o, const QString &key, qint64 def = 0) {
    // Another kind, or a number beyond the 64-bit range, fails the manifest.
    return json::strictTruncatedInt(o, key, def);
}

// A section of another kind, such as "latest": 5, is not an error here; it reads as an empty
// object.
QJsonObject section(const QJsonObject &o, const QString &key) {
    const QJsonValue value = o.value(key);
    return value.isObject() ? value.toObject() : QJsonObject();
}

}  // namespace

UpdateRelease UpdateRelease::fromJson(const QJsonObject &o) {
    UpdateRelease release;
    release.version = json::strictString(o, QStringLiteral("version"));
    release.build = integerPart(o, QStringLiteral("build"));
    release.url = json::strictString(o, QStringLiteral("url"));
    // The value is discarded; reading it only makes a wrongly kinded size fail the whole manifest,
    // as with publishedAt below.
    integerPart(o, QStringLiteral("size"));  // checked for its kind, not kept
    release.sha256 = json::strictString(o, QStringLiteral("sha256"));
    release.releaseNotes = json::strictString(o, QStringLiteral("releaseNotes"));
    json::strictOptionalString(o, QStringLiteral("publishedAt"));
    return release;
}

MinSupported MinSupported::fromJson(const QJsonObject &o) {
    MinSupported minimum;
    // A missing version defaults to "0.0.0", the struct's own default, so an absent section and an
    // absent key give the same floor.
    minimum.version = json::strictString(o, QStringLiteral("version"), QStringLiteral("0.0.0"));
    minimum.build = integerPart(o, QStringLiteral("build"));
    return minimum;
}

UpdatePolicy UpdatePolicy::fromJson(const QJsonObject &o) {
    // Read only for its kind; the interval itself is never taken from the manifest.
    integerPart(o, QStringLiteral("checkIntervalHours"));
    UpdatePolicy policy;
    policy.mandatory = json::strictBool(o, QStringLiteral("mandatory"));
    json::strictOptionalString(o, QStringLiteral("mandatoryBelow"));
    return policy;
}

UpdateManifest UpdateManifest::fromJson(const QJsonObject &o) {
    UpdateManifest manifest;
    manifest.latest = UpdateRelease::fromJson(section(o, QStringLiteral("latest")));
    manifest.minSupported = MinSupported::fromJson(section(o, QStringLiteral("minSupported")));
    manifest.policy = UpdatePolicy::fromJson(section(o, QStringLiteral("policy")));
    json::strictOptionalString(o, QStringLiteral("channel"));
    return manifest;
}
