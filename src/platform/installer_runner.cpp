#include "platform/installer_runner.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroThread>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <chrono>
#include <memory>

#if defined(Q_OS_WIN)
#include "platform/win32/win32_error.h"
#include "platform/win32/win32_installer.h"

#include <QCryptographicHash>
#endif

namespace {

#if defined(Q_OS_WIN)

QString installerErrorText(unsigned long code) {
    return QString::fromStdWString(Win32::errorText(code));
}

struct Outcome {
    int exitCode = -1;
    QString error;
    bool digestRefused = false;
};

// Holds the installer, checks its digest and its signature through the held handle, starts it and
// waits: all of it blocks, so it runs on a thread of its own.
Outcome runBlocking(const QString &program, const QStringList &arguments,
                    const std::function<bool(const QString &)> &digestAccepted) {
    Outcome outcome;
    const std::wstring path = QDir::toNativeSeparators(QFileInfo(program).absoluteFilePath()).toStdWString();
    Win32::HeldFile file(path);
    if (!file.isOpen()) {
        outcome.error = QStringLiteral("cannot open the installer: %1").arg(installerErrorText(file.error()));
        return outcome;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const unsigned long readError =
        file.read([&hash](const char *data, std::size_t size) { hash.addData(QByteArrayView(data, qsizetype(size))); });
    if (readError != 0) {
        outcome.error = QStringLiteral("cannot read the installer: %1").arg(installerErrorText(readError));
        return outcome;
    }
    // The update's own rule decides, the same as for the digest taken while downloading.
    const QString digest = QString::fromLatin1(hash.result().toHex());
    if (!digestAccepted || !digestAccepted(digest)) {
        outcome.digestRefused = true;
        outcome.error = QStringLiteral("installer digest does not match the manifest");
        return outcome;
    }
    if (const long status = Win32::verifySignature(file); status != 0) {
        outcome.error = QStringLiteral("installer signature does not verify: %1")
                            .arg(installerErrorText(static_cast<unsigned long>(status)));
        return outcome;
    }
    std::wstring params;
    for (const QString &a : arguments) {
        if (!params.empty()) params += L' ';
        params += Win32::commandLineArgument(a.toStdWString());
    }
    const Win32::ProcessOutcome run = Win32::runAndWait(file, params);
    if (!run.started)
        outcome.error = QStringLiteral("cannot start the installer: %1").arg(installerErrorText(run.error));
    else if (run.error != 0)
        outcome.error = QStringLiteral("waiting for the installer failed: %1").arg(installerErrorText(run.error));
    else
        outcome.exitCode = int(run.exitCode);
    return outcome;
}

#endif

// What has become of a process so far; every change is signalled.
class ProcessWatch : public QObject {
    Q_OBJECT
public:
    explicit ProcessWatch(QProcess *process) {
        connect(process, &QProcess::started, this, [this] { note(started); });
        connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart) note(failedToStart);
        });
        connect(process, &QProcess::finished, this, [this] { note(finished); });
    }
    bool started = false, failedToStart = false, finished = false;

Q_SIGNALS:
    void changed();

private:
    void note(bool &flag) {
        flag = true;
        Q_EMIT changed();
    }
};

}  // namespace

namespace InstallerRunner {

QCoro::Task<int> run(QString program, QStringList arguments, std::function<bool(const QString &)> digestAccepted) {
#if defined(Q_OS_WIN)
    auto outcome = std::make_shared<Outcome>();
    QThread *worker = QThread::create(
        [outcome, program, arguments, digestAccepted] { *outcome = runBlocking(program, arguments, digestAccepted); });
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
    co_await qCoro(worker).waitForFinished(std::chrono::milliseconds{-1});
    if (outcome->digestRefused) throw InstallerDigestMismatch(outcome->error.toStdString());
    if (!outcome->error.isEmpty()) throw InstallerError(outcome->error.toStdString());
    co_return outcome->exitCode;
#else
    // The digest was taken as the file was written into the user's own folder, which nobody else
    // can change: the file is started as it is.
    Q_UNUSED(digestAccepted);
    // A downloaded file carries no execute bit; the folder is the user's own.
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    // Owned by nobody and freed only here: should this process end first, the installer goes on
    // undisturbed (a QProcess that is destroyed kills its child).
    QProcess *process = new QProcess();
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    ProcessWatch watch(process);
    process->start();
    while (!watch.started && !watch.failedToStart) co_await qCoro(&watch, &ProcessWatch::changed);
    if (watch.failedToStart) {
        const QString why = process->errorString();
        process->deleteLater();
        throw InstallerError(QStringLiteral("cannot start the installer: %1").arg(why).toStdString());
    }
    while (!watch.finished) co_await qCoro(&watch, &ProcessWatch::changed);
    const bool crashed = process->exitStatus() == QProcess::CrashExit;
    const int code = process->exitCode();
    process->deleteLater();
    if (crashed) throw InstallerError("the installer crashed");
    co_return code;
#endif
}

bool startDetached(const QString &program, QString *error) {
    QProcess process;
    process.setProgram(program);
    process.setWorkingDirectory(QFileInfo(program).absolutePath());
    if (process.startDetached()) return true;
    if (error) *error = QStringLiteral("cannot start %1: %2").arg(program, process.errorString());
    return false;
}

}  // namespace InstallerRunner

#include "installer_runner.moc"
