/*
 * Creates and takes a named system mutex, sorting the outcome into held, taken or failed, and
 * releases it again.
 */
#include "platform/win32/win32_mutex.h"

#if defined(_WIN32)

#include <windows.h>

namespace Win32 {

NamedMutex acquireNamedMutex(const std::wstring &name) {
    NamedMutex mutex;
    const HANDLE handle = CreateMutexW(nullptr, TRUE, name.c_str());
    // Read at once: CreateMutexW reports ERROR_ALREADY_EXISTS while still returning a handle to
    // the existing mutex, which this call does not own, so that handle is closed.
    const DWORD error = GetLastError();
    if (!handle) {
        mutex.state = error == ERROR_ACCESS_DENIED ? NamedMutex::State::taken : NamedMutex::State::failed;
        mutex.error = error;
    } else if (error == ERROR_ALREADY_EXISTS) {
        CloseHandle(handle);
        mutex.state = NamedMutex::State::taken;
        mutex.error = error;
    } else {
        mutex.state = NamedMutex::State::held;
        mutex.handle = handle;
    }
    return mutex;
}

void releaseNamedMutex(void *handle) {
    if (!handle) return;
    ReleaseMutex(handle);
    CloseHandle(handle);
}

}  // namespace Win32

#endif
