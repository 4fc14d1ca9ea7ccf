/*
 * Decides whether a newer release exists and sets up the platform hooks the upgrade uses.
 * checkForUpdate wraps decide, which throttles repeated checks, fetches the manifest through
 * fetchManifest and compares versions; any exception that reaches checkForUpdate becomes the
 * "check failed" decision. fetchManifest builds the manifest address from the configured base and
 * refuses it, or the download address, unless it passes isTrustedUrl. It returns no manifest for a
 * non-200 status or an empty body, and logs a JSON parse failure, or any other std::exception
 * raised inside it, before returning no manifest. The constructor fills platform with defaults
 * that callers may replace.
 */
#include "update/update_service.h"

#include "data/config/app_config.h"
#include "data/config/version_info.h"
#include "data/models/json_reader.h"
#include "data/network/dio_client.h"
#include "platform/installer_runner.h"
#include "update/update_files.h"
#include "utils/clock.h"
#include "utils/logger.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHostAddress>

namespace {
const QString kUpdateServiceTag = QStringLiteral("Update");
}  // namespace

UpdateService &UpdateService::instance() {
    // Built on the first call, from the shared network client.
    static UpdateService *service = new UpdateService(DioClient::instance());  // lives for the process
    return *service;
}

UpdateService::UpdateService(DioClient &client) : client_(client) {
    platform.runInstaller = &UpdateService::runCheckedInstaller;
    platform.startDetached = InstallerRunner::startDetached;
    platform.executablePath = [] { return QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath(); };
    platform.exitProcess = [](int code) { QCoreApplication::exit(code); };
}

// The installer runs only if its file's digest matches the release's sha256. The expected value is
// captured by value into the predicate, so it stays valid after this call returns.
QCoro::Task<int> UpdateService::runCheckedInstaller(QString program, QStringList arguments, QString sha256) {
    // Not a coroutine: the predicate is no temporary among a co_await's arguments (g++ 12).
    return InstallerRunner::run(std::move(program), std::move(arguments),
                                [sha256](const QString &digest) { return UpdateFiles::digestMatches(digest, sha256); });
}

QUrl UpdateService::updateBaseUrl() {
    return AppConfig::updateBaseUrl();
}

bool UpdateService::isBelow(const QString &minVersion, qint64 minBuild) {
    // Asks whether the minimum is newer than the running build, which means the running app is
    // below it.
    return VersionInfo::isNewer(minVersion, minBuild);
}

bool UpdateService::isTrustedUrl(const QUrl &url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return true;
    if (scheme != QLatin1String("http")) return false;
    const QString host = url.host().toLower();
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

QCoro::Task<UpdateDecision> UpdateService::checkForUpdate(bool force) {
    try {
        co_return co_await decide(force);
    } catch (const std::exception &e) {
        Logger::e(kUpdateServiceTag, QStringLiteral("checkForUpdate failed"), errorText(e));
    }
    co_return UpdateDecision::none(QStringLiteral("check failed"));
}

QCoro::Task<UpdateDecision> UpdateService::decide(bool force) {
    const qint64 now = Clock::nowMs();
    // A clock set back counts as within the hour.
    if (!force && lastCheckMs_ && now - *lastCheckMs_ < kCheckIntervalMs)
        co_return UpdateDecision::none(QStringLiteral("throttled"));
    // The time is recorded before the fetch, so even a failed or empty check throttles the next
    // unforced one for kCheckIntervalMs.
    lastCheckMs_ = now;

    const std::optional<UpdateManifest> manifest = co_await fetchManifest();
    if (!manifest) co_return UpdateDecision::none(QStringLiteral("no manifest"));
    const UpdateRelease &latest = manifest->latest;
    if (latest.version.isEmpty()) co_return UpdateDecision::none(QStringLiteral("empty version"));
    // The release is compared by version and build against the running app; an equal or older one
    // counts as already latest.
    if (!VersionInfo::isNewer(latest.version, latest.build))
        co_return UpdateDecision::none(QStringLiteral("already latest"));
    // The update is forced when the policy says so or the running app is below minSupported. When
    // that section is missing, the floor is "0.0.0" build 0.
    const bool forced =
        manifest->policy.mandatory || isBelow(manifest->minSupported.version, manifest->minSupported.build);
    co_return UpdateDecision{true, forced, latest, QStringLiteral("new version")};
}

QCoro::Task<std::optional<UpdateManifest>> UpdateService::fetchManifest() {
    try {
        const QUrl base = updateBaseUrl();
        if (!base.isValid() || base.host().isEmpty())
            throw std::runtime_error("no update server address is configured");
        QString address = base.toString(QUrl::FullyEncoded);
        while (address.endsWith(QLatin1Char('/'))) address.chop(1);
        address += kManifestPath;
        if (!isTrustedUrl(QUrl(address))) {
            Logger::w(kUpdateServiceTag, QStringLiteral("manifest ignored: the update address is not https"));
            co_return std::nullopt;
        }
        const HttpResponse response = co_await client_.get(
            address,
            {.noAuth = true, .connectTimeout = manifestConnectTimeout, .receiveTimeout = manifestReceiveTimeout});
        // Only 200 is accepted; any other status returns no manifest without throwing.
        if (response.status != 200) {
            Logger::w(kUpdateServiceTag, QStringLiteral("manifest HTTP %1").arg(response.status));
            co_return std::nullopt;
        }
        // A blank body counts as no manifest, not as a parse error.
        if (response.body.trimmed().isEmpty()) co_return std::nullopt;
        QString parseError;
        const auto decoded = json::parse(response.body, &parseError);
        if (!decoded) throw std::runtime_error(parseError.toStdString());
        UpdateManifest manifest = UpdateManifest::fromJson(json::requireObject(*decoded, QStringLiteral("manifest")));
        // An empty url passes here. Only a url that is present but fails isTrustedUrl rejects the
        // whole manifest.
        if (!manifest.latest.url.isEmpty() && !isTrustedUrl(QUrl(manifest.latest.url))) {
            Logger::w(kUpdateServiceTag, QStringLiteral("manifest ignored: the download address is not https"));
            co_return std::nullopt;
        }
        co_return manifest;
    } catch (const std::exception &e) {
        Logger::e(kUpdateServiceTag, QStringLiteral("fetch manifest failed"), errorText(e));
    }
    // Reached only after the catch has logged an exception.
    co_return std::nullopt;
}
