/*
 * Wraps MoveFileExW for durable renames. Both moves first flush the source through a handle opened
 * by its path, then rename with write-through. Each returns 0 or the Win32 error code, and a
 * failed flush stops the move before any rename.
 */
#include "platform/win32/win32_files.h"

#if defined(_WIN32)

#include <windows.h>

namespace {

// FlushFileBuffers writes out the file's cached data whichever handle wrote it, so a handle of
// our own serves after the writer has closed the file.
DWORD flushFileByPath(const std::wstring &path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A source that cannot be opened for writing fails here, so no rename is tried.
    if (file == INVALID_HANDLE_VALUE) return GetLastError();
    const DWORD result = FlushFileBuffers(file) ? ERROR_SUCCESS : GetLastError();
    CloseHandle(file);
    return result;
}

}  // namespace

namespace Win32 {

unsigned long replaceFile(const std::wstring &from, const std::wstring &to) {
    if (const DWORD flushed = flushFileByPath(from); flushed != ERROR_SUCCESS) return flushed;
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return ERROR_SUCCESS;
    return GetLastError();
}

unsigned long moveFileNew(const std::wstring &from, const std::wstring &to) {
    if (const DWORD flushed = flushFileByPath(from); flushed != ERROR_SUCCESS) return flushed;
    // Without MOVEFILE_REPLACE_EXISTING the rename fails when the target exists; isNameTaken
    // recognises the codes that result.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return ERROR_SUCCESS;
    return GetLastError();
}

bool isNameTaken(unsigned long code) {
    return code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS;
}

bool isReparsePoint(const std::wstring &path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the reparse bit included, so a missing path must
    // be ruled out first.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace Win32

#endif
