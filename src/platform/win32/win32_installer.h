#pragma once

#include <string>

namespace Win32 {

// 0 when the file carries a valid Authenticode signature chained to a trusted root, with every
// certificate of the chain but the root checked for revocation; else WinVerifyTrust's status.
long verifySignature(const std::wstring &path);

// One argument as the C runtime's command-line parser reads it back.
std::wstring commandLineArgument(const std::wstring &arg);

struct ProcessOutcome {
    bool started = false;
    unsigned long exitCode = 0;
    unsigned long error = 0;  // not started, or the wait failed
};

// Starts `file` through the shell, so that it may ask for elevation, with no window and no error
// dialog, and waits for it to end. Blocks: call it from a thread of its own.
ProcessOutcome runAndWait(const std::wstring &file, const std::wstring &parameters);

}  // namespace Win32
