#pragma once
// Antivirus programs and the search indexer open a new file for a moment after it is
// written, so renaming the program's own temporary file into place, or opening a file to
// read it, can fail once and work a moment later. The Windows platform files try such a
// call again a few times, waiting a little longer each time. Implemented in
// brief_locks_win32.cpp.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace vellmorn::platform {

using LockSleeper = std::function<void(std::chrono::milliseconds)>;

// How the tries wait: tests give one that counts the waits (and lets the file go) instead
// of sleeping. An empty one sleeps.
void set_lock_sleeper(LockSleeper sleeper);

// Whether a call that failed with the Win32 error on its try number attempt (from 0) is
// worth another try, having waited before saying so: a sharing or lock violation, or
// access denied when the file is the program's own temporary file (own_file), for the
// first few tries.
bool wait_out_brief_lock(unsigned attempt, std::uint32_t error, bool own_file);

// The programs that hold the file open, as Restart Manager names them ("Microsoft Word"),
// joined by ", "; empty when it cannot tell.
std::string programs_holding(const std::wstring& path);

}  // namespace vellmorn::platform
