/*
 * Turns a Win32 error code into the system's message, with trailing newlines and spaces cut,
 * followed by the code in hex; when the system has no text, the hex alone is returned.
 */
#include "platform/win32/win32_error.h"

#if defined(_WIN32)

#include <windows.h>

#include <cwchar>

namespace Win32 {

std::wstring errorText(unsigned long code) {
    wchar_t *buffer = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::wstring text = buffer ? std::wstring(buffer) : std::wstring();
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
    wchar_t hex[16];
    // unsigned long is 32 bits on Windows, so "0x", eight digits and the terminator fit in the 16
    // characters.
    std::swprintf(hex, 16, L"0x%08lx", code);
    return text.empty() ? std::wstring(hex) : text + L" (" + hex + L")";
}

}  // namespace Win32

#endif
