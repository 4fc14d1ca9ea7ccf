#pragma once

#include "update/update_models.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

class DioClient;

// Fetches the update manifest, throttles unforced checks to one an hour and decides whether a
// newer release exists and whether it is forced. A manifest, or a release's download address,
// that is not https (plain http on loopback aside, for tests) is taken as no manifest at all.
//
// An upgrade downloads the installer into the private update folder, runs it only when its
// SHA-256 matches the manifest's, and on success starts the app anew and ends this process.
// Its progress goes to one listener as events; it never fails to its caller.
class UpdateService {
public:
    static UpdateService &instance();
    explicit UpdateService(DioClient &client);

    static constexpr qint64 kCheckIntervalMs = 3'600'000;
    static inline const QString kManifestPath = QStringLiteral("/updates/mirel/latest.json");
    static inline std::chrono::milliseconds manifestConnectTimeout{10000};
    static inline std::chrono::milliseconds manifestReceiveTimeout{10000};

    // Never fails. `force` skips the throttle; it says nothing about forcing the upgrade.
    QCoro::Task<UpdateDecision> checkForUpdate(bool force = false);
    // The manifest, or none when it cannot be fetched or read; never fails.
    QCoro::Task<std::optional<UpdateManifest>> fetchManifest();

    static QUrl updateBaseUrl();  // AppConfig::updateBaseUrl()
    // Whether the app is below the given minimum.
    static bool isBelow(const QString &minVersion, qint64 minBuild);
    // https, or http to a loopback host.
    static bool isTrustedUrl(const QUrl &url);

    // The time of the last check that was not throttled (epoch ms), none before the first.
    std::optional<qint64> lastCheckMs() const { return lastCheckMs_; }

    // What the upgrade asks of the machine; tests replace it.
    struct Platform {
        // The installer's exit code; throws when it cannot be run. `sha256` is the manifest's
        // digest, checked again where the platform holds the file until it has started (a refusal
        // there throws InstallerDigestMismatch). Default: runCheckedInstaller.
        std::function<QCoro::Task<int>(QString program, QStringList arguments, QString sha256)> runInstaller;
        std::function<bool(const QString &program, QString *error)> startDetached;
        std::function<QString()> executablePath;  // the running executable, resolved
        std::function<void(int code)> exitProcess;
        // Frees the single-instance lock so that the new instance may take it; the entry sets it.
        std::function<void()> releaseInstanceLock;
    };
    Platform platform;

    static inline std::chrono::milliseconds downloadConnectTimeout{10000};
    static inline std::chrono::milliseconds downloadReceiveTimeout{300000};

    // Never fails: the outcome is told by events, the log and, on success, the end of the process.
    // A second call while one runs is refused.
    QCoro::Task<> upgrade(UpdateRelease release);
    bool isUpgrading() const { return upgrading_; }

    using ProgressListener = std::function<void(const UpdateProgress &)>;
    // The one listener; events are dropped while none is set.
    void setProgressListener(ProgressListener listener) { listener_ = std::move(listener); }
    bool hasProgressListener() const { return bool(listener_); }

    // The platform's installer run, its second digest check held to UpdateFiles::digestMatches
    // with `sha256`.
    static QCoro::Task<int> runCheckedInstaller(QString program, QStringList arguments, QString sha256);

    // The private update folder, created when missing; throws when it cannot be made private.
    static QString tmpDir();
    static QString installerPathFor(const UpdateRelease &release);

private:
    QCoro::Task<UpdateDecision> decide(bool force);
    QCoro::Task<> performUpgrade(UpdateRelease release);
    QCoro::Task<bool> silentInstall(QString installerPath, QString sha256);
    void relaunch();
    // A refused digest: the downloaded files go and the upgrade fails with "安装包校验失败".
    void rejectInstaller(const QString &installerPath);
    void emitProgress(UpdateStage stage, std::optional<double> progress, std::optional<QString> message);
    static void cleanupFile(const QString &installerPath);

    DioClient &client_;
    std::optional<qint64> lastCheckMs_;
    bool upgrading_ = false;
    ProgressListener listener_;
};
