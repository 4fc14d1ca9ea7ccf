#pragma once

#include "update/update_models.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>

class DioClient;

// Fetches the update manifest, throttles unforced checks to one an hour and decides whether a
// newer release exists and whether it is forced. A manifest, or a release's download address,
// that is not https (plain http on loopback aside, for tests) is taken as no manifest at all.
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

private:
    QCoro::Task<UpdateDecision> decide(bool force);

    DioClient &client_;
    std::optional<qint64> lastCheckMs_;
};
