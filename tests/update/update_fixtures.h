#pragma once

// The update suites' fixtures: a stand-in installer (a shell script served by the stand-in
// server), a stand-in "new instance", and a recorder of the upgrade's events and platform calls.

#include "test_env.h"

#include "platform/installer_runner.h"
#include "standin/update_state.h"
#include "update/update_models.h"
#include "update/update_service.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStringList>
#include <memory>

namespace updatefx {

inline QString sha256Hex(const QByteArray &bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

inline QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeScript(const QString &path, const QByteArray &body) {
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(body);
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// An installer that writes its arguments, one a line, to `argsFile` and exits with `code`.
inline QByteArray installerScript(const QString &argsFile, int code) {
    return QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\nexit %2\n").arg(argsFile).arg(code).toUtf8();
}

// A "new instance" that writes "free" or "held" to `out`, after the single-instance lock file.
inline QByteArray instanceScript(const QString &lockFile, const QString &out) {
    return QStringLiteral(
               "#!/bin/sh\nif flock -n '%1' true; then echo free > '%2.tmp'; else echo held > '%2.tmp'; fi\n"
               "mv '%2.tmp' '%2'\n")
        .arg(lockFile, out)
        .toUtf8();
}

// Serves `installer` from the stand-in and gives the release that points at it.
inline UpdateRelease serve(testenv::TestEnv &env, const QByteArray &installer,
                           const QString &version = QStringLiteral("1.0.7")) {
    auto &u = env.server().state<standin::UpdateState>();
    u.version = version;
    u.installer = installer;
    UpdateRelease r;
    r.version = version;
    r.build = 7;
    r.url = env.server().baseUrl().toString() + QStringLiteral("/updates/mirel/") + u.installerName();
    r.sha256 = sha256Hex(installer);
    return r;
}

// What an upgrade did: its events and the platform calls in their order.
struct Recorder {
    QList<UpdateProgress> events;
    QStringList calls;  // "install", "release", "start <program>", "exit <code>"
    QStringList installerArguments;
    QString installerDigest;  // the digest the platform checks again
    bool startSucceeds = true;
    QString executable;  // what relaunch starts

    void attach(UpdateService &service) {
        service.setProgressListener([this](const UpdateProgress &e) { events << e; });
        service.platform.runInstaller = [this](QString program, QStringList arguments,
                                               QString sha256) -> QCoro::Task<int> {
            calls << QStringLiteral("install");
            installerArguments = arguments;
            installerDigest = sha256;
            co_return co_await UpdateService::runCheckedInstaller(program, arguments, sha256);
        };
        service.platform.releaseInstanceLock = [this] { calls << QStringLiteral("release"); };
        service.platform.executablePath = [this] { return executable; };
        service.platform.startDetached = [this](const QString &program, QString *error) {
            calls << QStringLiteral("start ") + program;
            if (!startSucceeds) {
                *error = QStringLiteral("cannot start %1: no such file").arg(program);
                return false;
            }
            return InstallerRunner::startDetached(program, error);
        };
        service.platform.exitProcess = [this](int code) { calls << QStringLiteral("exit %1").arg(code); };
    }
    QList<UpdateStage> stages() const {
        QList<UpdateStage> out;
        for (const auto &e : events) out << e.stage;
        return out;
    }
    UpdateProgress last() const { return events.isEmpty() ? UpdateProgress{} : events.last(); }
};

}  // namespace updatefx
