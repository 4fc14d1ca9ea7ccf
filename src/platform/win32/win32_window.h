#pragma once

#include <string>

namespace Win32 {

// Brings the top-level window titled `title` forward for a second start: a minimised one is
// restored, a shown one is put in front, and one hidden in the tray is sent the raise message,
// which its own toolkit answers by showing it (shown from outside, the toolkit would still count
// it hidden and could not hide it again). Its process may take the foreground either way. False
// when no such window exists.
bool raiseWindowTitled(const std::wstring &title);
// The raise message: one number for every process of the session; 0 when it cannot be had.
unsigned raiseMessage();
// Whether a native message (a MSG) is the raise message.
bool isRaiseMessage(const void *nativeMessage);

}  // namespace Win32
