#include "platform/win32/win32_installer.h"

#if defined(_WIN32)

// windows.h first: the other Windows headers depend on its declarations.
#include <windows.h>

#include <objbase.h>
#include <shellapi.h>
#include <softpub.h>
#include <wintrust.h>

namespace Win32 {

HeldFile::HeldFile(const std::wstring &path) : path_(path) {
    // Neither write nor delete shared: a replace, a rename or a removal fails while this is open.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        error_ = GetLastError();
    else
        handle_ = file;
}

HeldFile::~HeldFile() {
    close();
}

void HeldFile::close() {
    if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
}

unsigned long HeldFile::read(const std::function<void(const char *, std::size_t)> &sink) const {
    if (!handle_) return error_ ? error_ : ERROR_INVALID_HANDLE;
    const HANDLE file = static_cast<HANDLE>(handle_);
    if (!SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_BEGIN)) return GetLastError();
    char buffer[64 * 1024];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, buffer, sizeof(buffer), &got, nullptr)) return GetLastError();
        if (got == 0) return ERROR_SUCCESS;
        sink(buffer, got);
    }
}

long verifySignature(const HeldFile &held) {
    if (!held.isOpen()) return long(HRESULT_FROM_WIN32(held.error() ? held.error() : ERROR_INVALID_HANDLE));
    const HANDLE handle = static_cast<HANDLE>(held.handle());
    // The check reads from wherever the handle stands; the digest read left it at the end.
    if (!SetFilePointerEx(handle, LARGE_INTEGER{}, nullptr, FILE_BEGIN))
        return long(HRESULT_FROM_WIN32(GetLastError()));
    WINTRUST_FILE_INFO file{};
    file.cbStruct = sizeof(file);
    file.pcwszFilePath = held.path().c_str();  // wanted beside the handle, which is what is read
    file.hFile = handle;
    WINTRUST_DATA data{};
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
    data.dwProvFlags = WTD_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return status;
}

std::wstring commandLineArgument(const std::wstring &arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count only before a quote: there each one is doubled and the quote escaped.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L'"';
}

ProcessOutcome runAndWait(HeldFile &file, const std::wstring &parameters) {
    ProcessOutcome outcome;
    if (!file.isOpen()) {
        outcome.error = file.error() ? file.error() : ERROR_INVALID_HANDLE;
        return outcome;
    }
    // The shell's verbs may run through COM; it wants a single-threaded apartment.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpFile = file.path().c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_HIDE;
    // The name still leads to the held file: sharing only reading, it cannot have been replaced.
    const bool started = ShellExecuteExW(&info) && info.hProcess;
    const DWORD startError = started ? ERROR_SUCCESS : GetLastError();
    file.close();
    if (!started) {
        outcome.error = startError == ERROR_SUCCESS ? ERROR_INVALID_HANDLE : startError;
    } else {
        outcome.started = true;
        DWORD code = 0;
        if (WaitForSingleObject(info.hProcess, INFINITE) != WAIT_OBJECT_0 || !GetExitCodeProcess(info.hProcess, &code))
            outcome.error = GetLastError();
        else
            outcome.exitCode = code;
        CloseHandle(info.hProcess);
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return outcome;
}

}  // namespace Win32

#endif
