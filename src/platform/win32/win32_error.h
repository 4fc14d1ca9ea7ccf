#pragma once

#include <string>

// The Win32 calls of the client live in the units of this folder: plain C++ over wide strings,
// no Qt, so a test program built with MinGW runs them under Wine. Each .cpp is empty elsewhere.
namespace Win32 {

// The system's text for an error code, then the code: "<text> (0x00000005)".
std::wstring errorText(unsigned long code);

}  // namespace Win32
