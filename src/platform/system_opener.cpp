/*
 * Decides which opener answers: a test opener when one is set, otherwise a static system opener.
 * The system opener passes the path to ShellExecuteW on Windows, or to QDesktopServices as a
 * local-file URL elsewhere, and reports failure in `Result` instead of throwing.
 */
#include "platform/system_opener.h"

#include <QDesktopServices>
#include <QUrl>

#ifdef Q_OS_WIN
// windows.h first: shellapi.h depends on its declarations.
#include <windows.h>

#include <shellapi.h>
#endif

namespace {

class SystemDefaultOpener : public SystemOpener {
public:
    QCoro::Task<Result> openFile(QString path) override {
#ifdef Q_OS_WIN
        const auto code = reinterpret_cast<INT_PTR>(
            ShellExecuteW(nullptr, L"open", reinterpret_cast<LPCWSTR>(path.utf16()), nullptr, nullptr, SW_SHOWNORMAL));
        // ShellExecuteW reports success with a value above 32; 32 or less is an error code and
        // becomes `Result::code`.
        if (code > 32) co_return Result{};
        co_return Result{int(code), QStringLiteral("ShellExecute failed (%1)").arg(qint64(code))};
#else
        if (QDesktopServices::openUrl(QUrl::fromLocalFile(path))) co_return Result{};
        co_return Result{1, QStringLiteral("no program opens this file")};
#endif
    }
};

SystemOpener *&systemOpenerOverride_() {
    static SystemOpener *opener = nullptr;
    return opener;
}

}  // namespace

SystemOpener &SystemOpener::current() {
    static SystemDefaultOpener system;
    // The override is read on every call, so `setForTests(nullptr)` brings the system opener back
    // at once.
    return systemOpenerOverride_() ? *systemOpenerOverride_() : system;
}

void SystemOpener::setForTests(SystemOpener *opener) {
    systemOpenerOverride_() = opener;
}
