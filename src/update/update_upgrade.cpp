// The upgrade: download, digest check, silent install and relaunch.
#include "update/update_service.h"

#include "platform/installer_runner.h"
#include "update/installer_download.h"
#include "update/update_files.h"
#include "utils/app_paths.h"
#include "utils/logger.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

namespace {
const QString kUpdateUpgradeTag = QStringLiteral("Update");
const QString kDownloadFailed = QStringLiteral("安装包下载失败");

}  // namespace

QString UpdateService::tmpDir() {
    // Per user and owner-only, not the shared temporary folder: nobody else can swap the installer
    // between its check and its start.
    const QString dir = AppPaths::supportDir() + QLatin1Char('/') + UpdateFiles::kFolderName;
    if (const auto problem = UpdateFiles::makePrivateFolder(dir)) throw std::runtime_error(problem->toStdString());
    return dir;
}

QString UpdateService::installerPathFor(const UpdateRelease &release) {
    return tmpDir() + QLatin1Char('/') + UpdateFiles::installerFileName(release.version);
}

void UpdateService::emitProgress(UpdateStage stage, std::optional<double> progress, std::optional<QString> message) {
    const ProgressListener listener = listener_;  // the listener may replace itself
    if (listener) listener(UpdateProgress{stage, progress, std::move(message)});
}

void UpdateService::cleanupFile(const QString &installerPath) {
    QFile::remove(installerPath);
    QFile::remove(UpdateFiles::partFileName(installerPath));
}

void UpdateService::rejectInstaller(const QString &installerPath) {
    Logger::e(kUpdateUpgradeTag, QStringLiteral("sha256 mismatch for %1").arg(installerPath));
    cleanupFile(installerPath);
    emitProgress(UpdateStage::failed, std::nullopt, QStringLiteral("安装包校验失败"));
}

QCoro::Task<> UpdateService::upgrade(UpdateRelease release) {
    if (upgrading_) {
        Logger::w(kUpdateUpgradeTag, QStringLiteral("upgrade already running, skip"));
        co_return;
    }
    upgrading_ = true;
    try {
        co_await performUpgrade(std::move(release));
    } catch (const std::exception &e) {
        Logger::e(kUpdateUpgradeTag, QStringLiteral("update flow failed"), errorText(e), Logger::currentStack());
        emitProgress(UpdateStage::failed, std::nullopt, errorText(e));
    }
    upgrading_ = false;
}

QCoro::Task<> UpdateService::performUpgrade(UpdateRelease release) {
    if (release.url.isEmpty()) {
        emitProgress(UpdateStage::failed, std::nullopt, QStringLiteral("empty download url"));
        co_return;
    }
    const QString version = release.version;
    emitProgress(UpdateStage::downloading, 0.0, UpdateFiles::startMessage(version));
    const QString installer = installerPathFor(release);

    // A named value, not a temporary inside the co_await (g++ 12 would destroy that twice).
    InstallerDownload request{.url = release.url,
                              .installerPath = installer,
                              .connectTimeout = downloadConnectTimeout,
                              .receiveTimeout = downloadReceiveTimeout,
                              .onProgress = [this, version](qint64 received, qint64 total) {
                                  if (const auto f = UpdateFiles::fraction(received, total))
                                      emitProgress(UpdateStage::downloading, *f,
                                                   UpdateFiles::downloadingMessage(version, *f));
                              }};
    QString digest;
    try {
        if (!isTrustedUrl(QUrl(release.url))) throw std::runtime_error("the download address is not https");
        digest = co_await downloadInstaller(client_, std::move(request));
    } catch (const std::exception &e) {
        // The error (an English exception text with the address) is for the log; the face says
        // what failed in the user's words, as the digest and installer failures do.
        Logger::e(kUpdateUpgradeTag, QStringLiteral("download failed"), errorText(e));
        cleanupFile(installer);
        emitProgress(UpdateStage::failed, std::nullopt, kDownloadFailed);
        co_return;
    }

    emitProgress(UpdateStage::verifying, std::nullopt, QStringLiteral("正在校验安装包完整性…"));
    // Hashed as it arrived; an empty digest in the manifest never matches.
    if (!UpdateFiles::digestMatches(digest, release.sha256)) {
        rejectInstaller(installer);
        co_return;
    }
    Logger::i(kUpdateUpgradeTag, QStringLiteral("sha256 verified OK"));

    emitProgress(UpdateStage::installing, std::nullopt, QStringLiteral("正在安装新版，请稍候…"));
    bool installed = false;
    try {
        installed = co_await silentInstall(installer, release.sha256);
    } catch (const InstallerDigestMismatch &) {
        // The file changed after its download: the same road as a mismatch found at once.
        rejectInstaller(installer);
        co_return;
    } catch (const std::exception &e) {
        Logger::e(kUpdateUpgradeTag, QStringLiteral("silent install error"), errorText(e));
        emitProgress(UpdateStage::failed, std::nullopt, errorText(e));
        co_return;
    }
    if (!installed) {
        // The installer stays in the update folder.
        emitProgress(UpdateStage::failed, std::nullopt, QStringLiteral("安装失败"));
        co_return;
    }
    relaunch();
}

QCoro::Task<bool> UpdateService::silentInstall(QString installerPath, QString sha256) {
    Logger::i(kUpdateUpgradeTag, QStringLiteral("silent install: %1").arg(installerPath));
    const QString dir = tmpDir();
    const QStringList arguments =
        UpdateFiles::installerArguments(dir + QLatin1Char('/') + UpdateFiles::kInstallLogName);
    const int code = co_await platform.runInstaller(installerPath, arguments, sha256);
    Logger::i(kUpdateUpgradeTag, QStringLiteral("installer exit code: %1").arg(code));
    co_return code == 0;
}

void UpdateService::relaunch() {
    const QString executable = platform.executablePath();
    Logger::i(kUpdateUpgradeTag, QStringLiteral("relaunching %1").arg(executable));
    // The new instance must find the lock free, or it would take itself for a second one and end.
    if (platform.releaseInstanceLock) platform.releaseInstanceLock();
    QString error;
    if (platform.startDetached(executable, &error)) {
        platform.exitProcess(0);
        return;
    }
    // The new version is installed but not running: say so and keep this one open.
    Logger::e(kUpdateUpgradeTag, QStringLiteral("relaunch failed"), error);
    emitProgress(UpdateStage::failed, std::nullopt, error);
}
