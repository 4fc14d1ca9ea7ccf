/*
 * Registers a session-wide window message and uses either it or the foreground calls to bring
 * another process's window to the front.
 */
#include "platform/win32/win32_window.h"

#if defined(_WIN32)

#include <windows.h>

namespace Win32 {

unsigned raiseMessage() {
    // Registered once per process and cached; every process that registers the same name gets the
    // same number.
    static const UINT message = RegisterWindowMessageW(L"Mirel.RaiseWindow");
    return message;
}

bool isRaiseMessage(const void *nativeMessage) {
    const auto *msg = static_cast<const MSG *>(nativeMessage);
    return msg && raiseMessage() != 0 && msg->message == raiseMessage();
}

bool raiseWindowTitled(const std::wstring &title) {
    const HWND window = FindWindowW(nullptr, title.c_str());
    if (!window) return false;
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    // The user started this process, so it holds the foreground and may hand it on.
    if (owner) AllowSetForegroundWindow(owner);
    // A hidden window is only posted the message; false when the message cannot be registered or
    // the post fails.
    if (!IsWindowVisible(window)) return raiseMessage() != 0 && PostMessageW(window, raiseMessage(), 0, 0) != 0;
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
    return true;
}

}  // namespace Win32

#endif
