#pragma once

#include <string>

namespace Win32 {

struct NamedMutex {
    enum class State { held, taken, failed };
    State state = State::failed;
    void *handle = nullptr;   // set while held
    unsigned long error = 0;  // the system's code when not held
};

// Creates and owns the mutex `name` ("Global\..." spans the sessions). Taken when another
// holder has it, also when it belongs to another user and so cannot be opened at all.
NamedMutex acquireNamedMutex(const std::wstring &name);
// Harmless for a null handle.
void releaseNamedMutex(void *handle);

}  // namespace Win32
