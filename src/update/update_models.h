#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// The update manifest, read strictly: a key present with a value of another JSON kind throws
// json::KindError and makes the whole manifest unreadable. "latest", "minSupported" and "policy"
// fall back to their defaults when they are not objects.

struct UpdateRelease {
    QString version;
    qint64 build = 0;
    QString url;
    QString sha256;
    QString releaseNotes;  // Markdown

    static UpdateRelease fromJson(const QJsonObject &o);
    bool operator==(const UpdateRelease &) const = default;
};

struct MinSupported {
    QString version = QStringLiteral("0.0.0");
    qint64 build = 0;

    static MinSupported fromJson(const QJsonObject &o);
};

struct UpdatePolicy {
    bool mandatory = false;

    static UpdatePolicy fromJson(const QJsonObject &o);
};

struct UpdateManifest {
    UpdateRelease latest;
    MinSupported minSupported;
    UpdatePolicy policy;

    static UpdateManifest fromJson(const QJsonObject &o);
};

struct UpdateDecision {
    bool hasUpdate = false;
    bool force = false;  // the upgrade is mandatory
    std::optional<UpdateRelease> release;
    QString reason;  // "throttled", "no manifest", "empty version", "already latest", "new version", "check failed"

    static UpdateDecision none(const QString &reason) { return UpdateDecision{false, false, std::nullopt, reason}; }
};

// The stages of an upgrade; the service emits all but idle, which only starts a progress view.
enum class UpdateStage { idle, downloading, verifying, installing, failed };

struct UpdateProgress {
    UpdateStage stage = UpdateStage::idle;
    std::optional<double> progress;  // 0..1
    std::optional<QString> message;

    bool operator==(const UpdateProgress &) const = default;
};
