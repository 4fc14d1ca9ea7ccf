// The Win32 units of src/platform/win32/, run for real: scripts/test_windows builds this program
// with MinGW-w64 and runs it under Wine. The installer is held from its checks to its start: a
// replace in between fails.
//   win32_units_test --signed <a signed copy of this program> [--link <a folder link made outside>]
// It also runs as its own child: --exit-code N, --probe-mutex NAME, --expect-args ARGS...

#include "platform/win32/win32_error.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_installer.h"
#include "platform/win32/win32_mutex.h"
#include "platform/win32/win32_window.h"

#include <windows.h>

#include <shellapi.h>
#include <winioctl.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// Converts to UTF-8 for printf in two passes: the first call only asks for the byte count, and the
// second fills a string of exactly that size.
std::string utf8(const std::wstring &text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

// Formats a code as eight zero-padded hex digits, e.g. 2 becomes "0x00000002"; that is "0x", eight
// digits and the terminator, which fits in the 16 wide characters.
std::wstring hex(unsigned long code) {
    wchar_t buffer[16];
    std::swprintf(buffer, 16, L"0x%08lx", code);
    return buffer;
}

// Running totals over every check; main exits with 1 when failed is above zero.
int passed = 0;
int failed = 0;

// Prints one result line, such as "FAIL name: detail"; the ": " separator is printed only when a
// detail is given.
void check(bool ok, const std::wstring &name, const std::wstring &detail = {}) {
    ok ? ++passed : ++failed;
    std::printf("%s %s%s%s\n", ok ? "PASS" : "FAIL", utf8(name).c_str(), detail.empty() ? "" : ": ",
                utf8(detail).c_str());
}

// Creates or truncates the file with no sharing, and reports success only when every byte was
// written.
bool writeBytes(const std::wstring &path, const std::string &bytes) {
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
    CloseHandle(file);
    return ok;
}

// The file's bytes, or "<missing>".
std::string readBytes(const std::wstring &path) {
    // Any failure to open gives "<missing>", not only a missing file; the checks compare against
    // it to mean that nothing could be opened at the path.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "<missing>";
    std::string out;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0) out.append(buffer, got);
    CloseHandle(file);
    return out;
}

std::wstring selfPath() {
    // Room for MAX_PATH * 4 wide characters; the string is then cut to the length
    // GetModuleFileNameW reports.
    std::wstring path(MAX_PATH * 4, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), DWORD(path.size())));
    return path;
}

// This program started again with `arguments`; its exit code, or -1 when it did not run.
long runChild(const std::wstring &arguments) {
    // This program's own path goes through Win32::commandLineArgument, so a path with spaces
    // survives, but `arguments` is appended as given and must already be quoted; it is a mutable
    // copy because CreateProcessW may write into its command line.
    std::wstring line = Win32::commandLineArgument(selfPath()) + L" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return -1;
    // Waits with no timeout, so a child that hangs stalls the whole run.
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return long(code);
}

// The arguments that travel to the child through the command line, each one quoted on its own.
const std::vector<std::wstring> kWin32TestArguments = {L"plain",
                                                       L"two words",
                                                       L"",
                                                       L"say \"hi\"",
                                                       L"C:\\Program Files\\Mirel\\",
                                                       L"back\\\\slashes\\\\\"",
                                                       L"/LOG=C:\\Users\\张三\\update_install.log",
                                                       L"tab\there",
                                                       L"\\\\server\\share"};

// The child started with this line compares its argv against the same list in wmain, so any
// quoting mistake shows up as a nonzero exit code.
std::wstring quotedTestArguments() {
    std::wstring line = L"--expect-args";
    for (const std::wstring &arg : kWin32TestArguments) line += L" " + Win32::commandLineArgument(arg);
    return line;
}

// A junction at `link` to `target` (a full path), as mklink /J makes it.
bool makeJunction(const std::wstring &link, const std::wstring &target) {
    // The link has to exist as an empty directory before a mount-point reparse point can be set on
    // it.
    if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
    const std::wstring substitute = L"\\??\\" + target;
    const USHORT substituteBytes = USHORT(substitute.size() * sizeof(wchar_t));
    const USHORT printBytes = USHORT(target.size() * sizeof(wchar_t));
    // REPARSE_DATA_BUFFER's mount-point form: tag, sizes, then both names, each ending in a null.
    std::vector<BYTE> buffer(8 + 8 + substituteBytes + 2 + printBytes + 2, 0);
    auto put16 = [&](size_t at, USHORT value) { std::memcpy(&buffer[at], &value, 2); };
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    std::memcpy(&buffer[0], &tag, 4);
    // The data length counts everything after the 8-byte header, which is 36 in the example above.
    put16(4, USHORT(buffer.size() - 8));
    // The offsets count from the path buffer at byte 16: the substitute name is at 0, and the
    // print name follows it and its 2-byte null.
    put16(8, 0);
    put16(10, substituteBytes);
    put16(12, USHORT(substituteBytes + 2));
    put16(14, printBytes);
    std::memcpy(&buffer[16], substitute.data(), substituteBytes);
    std::memcpy(&buffer[16 + substituteBytes + 2], target.data(), printBytes);
    // FILE_FLAG_BACKUP_SEMANTICS lets CreateFileW open a directory, and
    // FILE_FLAG_OPEN_REPARSE_POINT opens the link itself rather than what it points to.
    const HANDLE dir = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    DWORD returned = 0;
    const bool ok =
        dir != INVALID_HANDLE_VALUE && DeviceIoControl(dir, FSCTL_SET_REPARSE_POINT, buffer.data(),
                                                       DWORD(buffer.size()), nullptr, 0, &returned, nullptr);
    if (dir != INVALID_HANDLE_VALUE) CloseHandle(dir);
    // On failure the empty directory is removed, so the name is not left behind as a plain folder.
    if (!ok) RemoveDirectoryW(link.c_str());
    return ok;
}

void replacingRename(const std::wstring &dir) {
    struct Case {
        const wchar_t *name;
        bool targetExists, sourceExists, targetInUse, succeeds;
        const char *targetAfter;
    };
    const Case cases[] = {
        {L"rename replaces an existing file", true, true, false, true, "new"},
        {L"rename creates a missing target", false, true, false, true, "new"},
        {L"rename of a missing file keeps the old one", true, false, false, false, "old"},
        {L"rename over a file in use keeps the old one", true, true, true, false, "old"},
    };
    // Each case gets its own pair of files; n is bumped only on the second name, so e.g. case 2
    // uses target2.json and target2.json.tmp.
    int n = 0;
    for (const Case &c : cases) {
        const std::wstring target = dir + L"\\target" + std::to_wstring(n) + L".json";
        const std::wstring source = dir + L"\\target" + std::to_wstring(n++) + L".json.tmp";
        if (c.targetExists) writeBytes(target, "old");
        if (c.sourceExists) writeBytes(source, "new");
        // Open without FILE_SHARE_DELETE, as a reader that holds the file does.
        const HANDLE reader = c.targetInUse ? CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                          OPEN_EXISTING, 0, nullptr)
                                            : INVALID_HANDLE_VALUE;
        const unsigned long code = Win32::replaceFile(source, target);
        // The reader is closed only after replaceFile returns, so the in-use case still holds the
        // target throughout the replace.
        if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
        const std::string after = readBytes(target);
        // A case passes only when both the success and the target's contents match; the contents
        // are widened byte by byte, which works for the ASCII written here.
        check((code == 0) == c.succeeds && after == c.targetAfter, c.name,
              L"code " + hex(code) + L", target holds " + std::wstring(after.begin(), after.end()));
        // Only after a success must the temporary file be gone; after a failure it may still be
        // there.
        if (code == 0) check(readBytes(source) == "<missing>", std::wstring(c.name) + L": the temporary file is gone");
    }
}

void reparsePoints(const std::wstring &dir, const std::wstring &outsideLink) {
    const std::wstring folder = dir + L"\\plain_folder";
    const std::wstring file = dir + L"\\plain_file";
    CreateDirectoryW(folder.c_str(), nullptr);
    writeBytes(file, "x");
    // Plain objects and a missing path are checked first, so the junction check below means
    // something.
    check(!Win32::isReparsePoint(folder), L"a plain folder is no reparse point");
    check(!Win32::isReparsePoint(file), L"a plain file is no reparse point");
    check(!Win32::isReparsePoint(dir + L"\\missing"), L"a missing path is no reparse point");
    const std::wstring junction = dir + L"\\mirel_update";
    // The junction at mirel_update points at plain_folder, which was made above.
    if (makeJunction(junction, folder)) {
        check(Win32::isReparsePoint(junction), L"a junction is a reparse point");
    } else {
        // Wine cannot make a junction: a folder link made outside stands in; Wine shows it as one.
        std::printf("note: no junction here (%s); checking the given link\n",
                    utf8(Win32::errorText(GetLastError())).c_str());
        // When no junction can be made and no --link was given, this check fails with a detail
        // that says so.
        check(!outsideLink.empty() && Win32::isReparsePoint(outsideLink), L"a folder link is a reparse point",
              outsideLink.empty() ? L"no --link given" : outsideLink);
    }
}

void namedMutex() {
    // The name includes the process id, so runs going on side by side use different mutexes.
    const std::wstring name = L"Global\\com.mirel.win32test_" + std::to_wstring(GetCurrentProcessId());
    const std::wstring probe = L"--probe-mutex " + name;
    Win32::NamedMutex first = Win32::acquireNamedMutex(name);
    check(first.state == Win32::NamedMutex::State::held && first.handle, L"the first holder holds the mutex",
          L"error " + hex(first.error));
    // A second acquire in the same process must report taken, with no handle and
    // ERROR_ALREADY_EXISTS, so only the first handle holds it.
    const Win32::NamedMutex second = Win32::acquireNamedMutex(name);
    check(second.state == Win32::NamedMutex::State::taken && !second.handle && second.error == ERROR_ALREADY_EXISTS,
          L"a second holder in the process sees it taken");
    // A child started with --probe-mutex exits with 1 when it finds the mutex taken (see wmain).
    check(runChild(probe) == 1, L"a second process sees it taken");
    Win32::releaseNamedMutex(first.handle);
    // A null handle is released too, as a caller would after a failed acquire; only the first
    // handle is actually released here.
    Win32::releaseNamedMutex(nullptr);
    check(runChild(probe) == 0, L"once released another process holds it");
    Win32::NamedMutex again = Win32::acquireNamedMutex(name);
    check(again.state == Win32::NamedMutex::State::held, L"once released it can be held again");
    Win32::releaseNamedMutex(again.handle);
}

// A window of this program stands for the running instance's; shown as `show` (SW_HIDE: not).
HWND makeWindow(const wchar_t *title, int show) {
    // The class is registered once per process through the static initializer; if that fails,
    // every call returns null.
    static const wchar_t *const kClass = L"MirelTestWindow";
    static const bool registered = [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kClass;
        return RegisterClassW(&windowClass) != 0;
    }();
    if (!registered) return nullptr;
    const HWND window = CreateWindowExW(0, kClass, title, WS_OVERLAPPEDWINDOW, 0, 0, 320, 200, nullptr, nullptr,
                                        GetModuleHandleW(nullptr), nullptr);
    // Without WS_VISIBLE the window is created hidden, so SW_HIDE just skips ShowWindow.
    if (window && show != SW_HIDE) ShowWindow(window, show);
    return window;
}

void windowRaise() {
    // Run before any test window exists, so there is nothing to find.
    check(!Win32::raiseWindowTitled(L"Mirel: no such window"), L"without a window of that title nothing is raised");
    const HWND hidden = makeWindow(L"Mirel: hidden window", SW_HIDE);
    check(hidden != nullptr, L"a window is made (Wine: its display-less driver)", L"error " + hex(GetLastError()));
    if (!hidden) return;
    check(Win32::raiseMessage() != 0, L"the raise message is registered");
    check(Win32::raiseWindowTitled(L"Mirel: hidden window"), L"a hidden window is found by its title");
    bool asked = false;
    MSG msg;
    while (PeekMessageW(&msg, hidden, 0, 0, PM_REMOVE)) asked = asked || Win32::isRaiseMessage(&msg);
    // The window must stay hidden: the raise only sends the message and leaves the showing to the
    // window's own code.
    check(asked && !IsWindowVisible(hidden),
          L"a hidden window is sent the raise message, left for its toolkit to show");
    // Shown minimised without activation; raiseWindowTitled must then restore it and leave it
    // visible.
    const HWND minimised = makeWindow(L"Mirel: minimised window", SW_SHOWMINNOACTIVE);
    check(minimised && IsIconic(minimised), L"a minimised window to raise");
    check(Win32::raiseWindowTitled(L"Mirel: minimised window") && !IsIconic(minimised) && IsWindowVisible(minimised),
          L"a minimised window is restored");
    DestroyWindow(minimised);
    DestroyWindow(hidden);
}

bool copyWithFlippedByte(const std::wstring &from, const std::wstring &to, size_t at) {
    std::string bytes = readBytes(from);
    if (bytes.size() <= at) return false;
    // XOR with 0x5a changes every byte value, so the copy always differs from the original at
    // `at`; a file no longer than `at` gives false.
    bytes[at] = char(bytes[at] ^ 0x5a);
    return writeBytes(to, bytes);
}

// The HeldFile is closed when it goes out of scope on return, so the file is free again
// afterwards.
long heldSignature(const std::wstring &path) {
    const Win32::HeldFile file(path);
    return Win32::verifySignature(file);
}

// Only the trust in the throw-away signer may fail (a real system trusts no such root; Wine's
// check reads the digest alone), never the signature itself.
bool onlyUntrusted(long status) {
    // Zero means fully verified; the other codes are trust failures of the signer, not of the
    // digest.
    return status == 0 || status == long(CERT_E_UNTRUSTEDROOT) || status == long(CERT_E_CHAINING) ||
           status == long(TRUST_E_EXPLICIT_DISTRUST) || status == long(CERT_E_UNTRUSTEDTESTROOT);
}

void signatures(const std::wstring &dir, const std::wstring &signedCopy) {
    // The running program is expected to carry no signature, only the copy passed with --signed.
    const long unsignedStatus = heldSignature(selfPath());
    check(unsignedStatus == long(TRUST_E_NOSIGNATURE), L"an unsigned file fails the signature check",
          L"status " + hex(static_cast<unsigned long>(unsignedStatus)));
    const Win32::HeldFile missing(dir + L"\\missing.exe");
    check(!missing.isOpen() && missing.error() == ERROR_FILE_NOT_FOUND, L"a missing file is not held",
          L"error " + hex(missing.error()));
    check(Win32::verifySignature(missing) != 0, L"a missing file fails the signature check");
    if (signedCopy.empty()) {
        check(false, L"a signed copy is given", L"no --signed given");
        return;
    }
    const long status = heldSignature(signedCopy);
    check(onlyUntrusted(status), L"a signed file's signature is read",
          L"status " + hex(static_cast<unsigned long>(status)));
    // A byte at the start of the code.
    const std::wstring tampered = dir + L"\\tampered.exe";
    // If the tampered copy cannot be written, the status stays 0 and the check fails.
    const long tamperedStatus = copyWithFlippedByte(signedCopy, tampered, 0x600) ? heldSignature(tampered) : 0;
    check(tamperedStatus == long(TRUST_E_BAD_DIGEST), L"a tampered signed file fails the signature check",
          L"status " + hex(static_cast<unsigned long>(tamperedStatus)));
}

unsigned long replaceBy(const std::wstring &from, const std::wstring &to) {
    // Like replaceFile, this returns 0 on success and the Win32 error otherwise.
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : GetLastError();
}

// From its checks to its start the installer cannot be swapped: the digest and the signature are
// read through the held handle, and every way of putting another file at its name fails until the
// process has started.
void heldInstaller(const std::wstring &dir, const std::wstring &signedCopy) {
    // The signature checks have already reported a missing --signed.
    if (signedCopy.empty()) return;  // told by the signature checks
    const std::wstring installer = dir + L"\\MIREL-Setup.exe";
    const std::wstring swap = dir + L"\\swap.exe";
    const std::string original = readBytes(signedCopy);
    // Each call rewrites swap.exe with a copy that differs from the original, so every replace
    // attempt has a changed file to move in.
    const auto placeSwap = [&] { return copyWithFlippedByte(signedCopy, swap, 0x600); };

    // Not held, the file at the name can be swapped after a check by name.
    writeBytes(installer, original);
    check(placeSwap() && replaceBy(swap, installer) == 0 && readBytes(installer) != original,
          L"an installer that is not held can be replaced");
    // The original bytes are put back before the installer is held.
    writeBytes(installer, original);

    // From here the installer stays held until runAndWait starts it.
    Win32::HeldFile held(installer);
    check(held.isOpen(), L"the installer is held", L"error " + hex(held.error()));
    std::string read;
    // The bytes come through a callback, maybe in several pieces; put together, they must equal
    // the file as it was written.
    const unsigned long readError = held.read([&read](const char *data, std::size_t size) { read.append(data, size); });
    check(readError == 0 && read == original, L"the digest reads the held file's bytes", L"error " + hex(readError));
    const long status = Win32::verifySignature(held);
    check(onlyUntrusted(status), L"the held file's signature is read",
          L"status " + hex(static_cast<unsigned long>(status)));

    // Between the check and the start.
    const unsigned long replaced = placeSwap() ? replaceBy(swap, installer) : 0;
    check(replaced != 0, L"a replace between the check and the start fails", L"error " + hex(replaced));
    const std::wstring moved = dir + L"\\moved.exe";
    check(!MoveFileExW(installer.c_str(), moved.c_str(), 0), L"a rename between the check and the start fails");
    check(!DeleteFileW(installer.c_str()), L"a removal between the check and the start fails");
    // Asking for every share mode means that only the held handle's sharing can make this open
    // fail.
    const HANDLE writer =
        CreateFileW(installer.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    check(writer == INVALID_HANDLE_VALUE, L"a write between the check and the start fails");
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
    check(readBytes(installer) == original, L"the checked file is still at its name");

    // The held file is the signed copy of this program, so with --exit-code 7 wmain returns 7 at
    // once.
    const Win32::ProcessOutcome run = Win32::runAndWait(held, L"--exit-code 7");
    check(run.started && run.error == 0 && run.exitCode == 7, L"the held installer starts",
          L"exit " + std::to_wstring(run.exitCode) + L", error " + hex(run.error));
    check(!held.isOpen(), L"it is let go once it has started");
    // swap.exe is still there from the failed replace, so it can now be moved in.
    check(replaceBy(swap, installer) == 0, L"once let go it can be replaced again");
}

void installerStart(const std::wstring &dir) {
    // Runs this program through the same held-file path as the installer.
    Win32::HeldFile self(selfPath());
    const Win32::ProcessOutcome exited = Win32::runAndWait(self, L"--exit-code 7");
    check(exited.started && exited.error == 0 && exited.exitCode == 7,
          L"the shell starts a program and gives its exit code",
          L"exit " + std::to_wstring(exited.exitCode) + L", error " + hex(exited.error));
    Win32::HeldFile again(selfPath());
    // The child exits with 0 when every argument matches, 1 on a wrong count, or the mismatching
    // argv index otherwise.
    const Win32::ProcessOutcome echoed = Win32::runAndWait(again, quotedTestArguments());
    check(echoed.started && echoed.exitCode == 0, L"every argument arrives as it was given",
          L"exit " + std::to_wstring(echoed.exitCode));
    Win32::HeldFile missing(dir + L"\\missing.exe");
    const Win32::ProcessOutcome notRun = Win32::runAndWait(missing, L"");
    check(!notRun.started && notRun.error == ERROR_FILE_NOT_FOUND, L"a missing program is not started",
          L"error " + hex(notRun.error));
}

void errorTexts() {
    // The known text must end in " (0x00000002)", in the same format hex uses.
    const std::wstring known = Win32::errorText(ERROR_FILE_NOT_FOUND);
    const std::wstring suffix = L" (0x00000002)";
    check(known.size() > suffix.size() && known.compare(known.size() - suffix.size(), suffix.size(), suffix) == 0,
          L"an error's text ends in its code", known);
    check(Win32::errorText(0xe0001234) == L"0xe0001234", L"an unknown error is its code alone",
          Win32::errorText(0xe0001234));
}

void removeTree(const std::wstring &dir) {
    WIN32_FIND_DATAW entry;
    const HANDLE find = FindFirstFileW((dir + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring path = dir + L"\\" + name;
            // A directory that is a reparse point is removed itself rather than entered, so the
            // junction's target is not emptied through the link; the target is removed through its
            // own entry.
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                removeTree(path);
            else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveDirectoryW(path.c_str());
            else
                DeleteFileW(path.c_str());
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    RemoveDirectoryW(dir.c_str());
}

}  // namespace

int wmain(int argc, wchar_t **argv) {
    // The child modes come first, so a child never runs the tests.
    if (argc == 3 && std::wcscmp(argv[1], L"--exit-code") == 0) return int(std::wcstol(argv[2], nullptr, 10));
    if (argc == 3 && std::wcscmp(argv[1], L"--probe-mutex") == 0) {
        const Win32::NamedMutex mutex = Win32::acquireNamedMutex(argv[2]);
        Win32::releaseNamedMutex(mutex.handle);
        return mutex.state == Win32::NamedMutex::State::held    ? 0
               : mutex.state == Win32::NamedMutex::State::taken ? 1
                                                                : 2;
    }
    if (argc >= 2 && std::wcscmp(argv[1], L"--expect-args") == 0) {
        // A wrong count returns 1; a mismatch at index i returns i + 2, e.g. 4 for the third
        // argument, so it never clashes with 0 or 1.
        if (size_t(argc - 2) != kWin32TestArguments.size()) return 1;
        for (size_t i = 0; i < kWin32TestArguments.size(); ++i)
            if (kWin32TestArguments[i] != argv[i + 2]) return int(i + 2);
        return 0;
    }
    std::wstring signedCopy, outsideLink;
    // Options are read in pairs; a last word with no value is ignored, and an unknown word is
    // skipped along with the word after it.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::wcscmp(argv[i], L"--signed") == 0) signedCopy = argv[i + 1];
        if (std::wcscmp(argv[i], L"--link") == 0) outsideLink = argv[i + 1];
    }
    std::wstring temp(MAX_PATH + 1, L'\0');
    // GetTempPathW's result ends in a backslash, so the folder name is appended directly.
    temp.resize(GetTempPathW(DWORD(temp.size()), temp.data()));
    // A folder per process id, removed again at the end by removeTree.
    const std::wstring dir = temp + L"mirel-win32-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(dir.c_str(), nullptr);

    replacingRename(dir);
    reparsePoints(dir, outsideLink);
    namedMutex();
    windowRaise();
    signatures(dir, signedCopy);
    heldInstaller(dir, signedCopy);
    installerStart(dir);
    errorTexts();

    removeTree(dir);
    std::printf("win32: %d passed, %d failed\n", passed, failed);
    // The exit code is 1 if any check failed.
    return failed == 0 ? 0 : 1;
}
