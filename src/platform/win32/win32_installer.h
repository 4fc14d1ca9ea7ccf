#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace Win32 {

// An installer held open from its checks to its start: opened for reading with only reading
// shared, so while it is held nobody can write to it, replace it, rename it or remove it. What is
// checked through the handle is what starts.
class HeldFile {
public:
    explicit HeldFile(const std::wstring &path);
    ~HeldFile();
    HeldFile(const HeldFile &) = delete;
    HeldFile &operator=(const HeldFile &) = delete;

    bool isOpen() const { return handle_ != nullptr; }
    unsigned long error() const { return error_; }  // why it did not open
    const std::wstring &path() const { return path_; }
    void *handle() const { return handle_; }
    // The whole file from its start, chunk by chunk, read through the handle; 0 or the read's error.
    unsigned long read(const std::function<void(const char *data, std::size_t size)> &sink) const;
    void close();

private:
    std::wstring path_;
    void *handle_ = nullptr;
    unsigned long error_ = 0;
};

// 0 when the held file carries a valid Authenticode signature chained to a trusted root, with
// every certificate of the chain but the root checked for revocation; else WinVerifyTrust's
// status. The file is read through its handle, never again by its name.
long verifySignature(const HeldFile &file);

// One argument as the C runtime's command-line parser reads it back.
std::wstring commandLineArgument(const std::wstring &arg);

struct ProcessOutcome {
    bool started = false;
    unsigned long exitCode = 0;
    unsigned long error = 0;  // not started, or the wait failed
};

// Starts the held file through the shell, so that it may ask for elevation, with no window and no
// error dialog, lets go of it once the process has started, and waits for the process to end.
// Blocks: call it from a thread of its own.
ProcessOutcome runAndWait(HeldFile &file, const std::wstring &parameters);

}  // namespace Win32
