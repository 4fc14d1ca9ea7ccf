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
// windows.h first, in a block of its own.
#include <windows.h>

#include <objbase.h>
#include <shellapi.h>
#include <softpub.h>
#include <wintrust.h>
#endif

namespace {

#if defined(Q_OS_WIN)

QString lastErrorText(DWORD code) {
    wchar_t *buffer = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    QString text = buffer ? QString::fromWCharArray(buffer).trimmed() : QString();
    if (buffer) LocalFree(buffer);
    return QStringLiteral("%1 (0x%2)").arg(text).arg(qulonglong(code), 8, 16, QLatin1Char('0'));
}

// Empty when the file carries a valid Authenticode signature chained to a trusted root.
QString signatureProblem(const std::wstring &path) {
    WINTRUST_FILE_INFO file{};
    file.cbStruct = sizeof(file);
    file.pcwszFilePath = path.c_str();
    WINTRUST_DATA data{};
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    if (status == ERROR_SUCCESS) return {};
    return QStringLiteral("installer signature does not verify: %1").arg(lastErrorText(DWORD(status)));
}

// One argument as the C runtime's command-line parser reads it back.
QString quoted(const QString &arg) {
    if (!arg.isEmpty() && !arg.contains(QLatin1Char(' ')) && !arg.contains(QLatin1Char('\t')) &&
        !arg.contains(QLatin1Char('"')))
        return arg;
    QString out = QStringLiteral("\"");
    int backslashes = 0;
    for (const QChar c : arg) {
        if (c == QLatin1Char('\\')) {
            ++backslashes;
            continue;
        }
        if (c == QLatin1Char('"'))
            out += QString(backslashes * 2 + 1, QLatin1Char('\\'));
        else
            out += QString(backslashes, QLatin1Char('\\'));
        backslashes = 0;
        out += c;
    }
    out += QString(backslashes * 2, QLatin1Char('\\'));
    return out + QLatin1Char('"');
}

struct Outcome {
    int exitCode = -1;
    QString error;
};

// Verifies, starts and waits: all of it blocks, so it runs on a thread of its own.
Outcome runBlocking(const QString &program, const QStringList &arguments) {
    Outcome outcome;
    const std::wstring file = QDir::toNativeSeparators(QFileInfo(program).absoluteFilePath()).toStdWString();
    if (const QString problem = signatureProblem(file); !problem.isEmpty()) {
        outcome.error = problem;
        return outcome;
    }
    QStringList parts;
    for (const QString &a : arguments) parts << quoted(a);
    const std::wstring params = parts.join(QLatin1Char(' ')).toStdWString();
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpFile = file.c_str();
    info.lpParameters = params.c_str();
    info.nShow = SW_HIDE;
    if (!ShellExecuteExW(&info) || !info.hProcess) {
        outcome.error = QStringLiteral("cannot start the installer: %1").arg(lastErrorText(GetLastError()));
    } else {
        DWORD code = 0;
        if (WaitForSingleObject(info.hProcess, INFINITE) != WAIT_OBJECT_0 || !GetExitCodeProcess(info.hProcess, &code))
            outcome.error = QStringLiteral("waiting for the installer failed: %1").arg(lastErrorText(GetLastError()));
        else
            outcome.exitCode = int(code);
        CloseHandle(info.hProcess);
    }
    if (SUCCEEDED(com)) CoUninitialize();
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

QCoro::Task<int> run(QString program, QStringList arguments) {
#if defined(Q_OS_WIN)
    auto outcome = std::make_shared<Outcome>();
    QThread *worker = QThread::create([outcome, program, arguments] { *outcome = runBlocking(program, arguments); });
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
    co_await qCoro(worker).waitForFinished(std::chrono::milliseconds{-1});
    if (!outcome->error.isEmpty()) throw InstallerError(outcome->error.toStdString());
    co_return outcome->exitCode;
#else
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
