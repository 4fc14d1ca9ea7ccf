#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

// The installer could not be run: not started, not signed, or it crashed.
class InstallerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The installer's digest, read where the file is held until its start, was refused: the file
// changed after its download.
class InstallerDigestMismatch : public InstallerError {
public:
    using InstallerError::InstallerError;
};

// Runs a downloaded installer and starts programs for the self-update, never blocking the UI
// thread. On Windows the installer is held open without write or delete sharing from its checks
// to its start: it runs only when `digestAccepted` takes its SHA-256 (lower-case hex, read through
// that handle) and its Authenticode signature verifies, and it is started through the shell so
// that it may ask for elevation. Elsewhere the file runs as given from the user's own folder (the
// tests give a script).
namespace InstallerRunner {

// The installer's exit code once it has ended; throws InstallerDigestMismatch when the digest is
// refused, InstallerError when it cannot be run otherwise. `digestAccepted` runs on another thread.
QCoro::Task<int> run(QString program, QStringList arguments, std::function<bool(const QString &)> digestAccepted);

// Starts a program without waiting for it; false with the reason when it did not start.
bool startDetached(const QString &program, QString *error);

}  // namespace InstallerRunner
