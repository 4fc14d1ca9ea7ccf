#pragma once

#include <string>

namespace Win32 {

// Flushes `from` to the disk, then moves it over `to` in one replacing, write-through rename.
// 0 on success, else the error code; `to` is then as it was.
unsigned long replaceFile(const std::wstring &from, const std::wstring &to);

// Flushes `from` to the disk, then moves it to `to` in one write-through rename that fails when
// anything stands at `to`. 0 on success, else the error code.
unsigned long moveFileNew(const std::wstring &from, const std::wstring &to);
// Whether an error code of moveFileNew says that the name is taken.
bool isNameTaken(unsigned long code);

// True when `path` is a reparse point: a symbolic link, a junction or a mount point, which all
// lead somewhere else. False for a missing path.
bool isReparsePoint(const std::wstring &path);

}  // namespace Win32
