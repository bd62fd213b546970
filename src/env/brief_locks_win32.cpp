/*
 * Decides whether a failed file call deserves another try, waiting before it says yes, and asks
 * Restart Manager which programs hold a file. The loop is the caller's: it passes its attempt
 * number and the Win32 error, and stops at false. The replaceable sleeper is shared between
 * threads, so a mutex guards it.
 */
#include "env/brief_locks.h"

#include "env/text.h"

#include <windows.h>
#include <restartmanager.h>

#include <mutex>
#include <thread>
#include <vector>

namespace vellmorn::platform {

namespace {

// 25 + 50 + 100 + 200 ms: long enough for a scan of a new file, short enough that a
// file another program keeps open costs well under a second.
constexpr unsigned RETRIES = 4;
constexpr std::chrono::milliseconds FIRST_WAIT{25};

std::mutex sleeper_mutex;
LockSleeper sleeper;

void wait(std::chrono::milliseconds time) {
    // The sleeper is copied under the lock and called outside it, so a long wait holds up no other
    // thread and a sleeper may itself call set_lock_sleeper.
    LockSleeper current;
    {
        const std::lock_guard lock(sleeper_mutex);
        current = sleeper;
    }
    if (current) {
        current(time);
    } else {
        std::this_thread::sleep_for(time);
    }
}

class RestartSession {
public:
    RestartSession() {
        WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
        started_ = RmStartSession(&session_, 0, key) == ERROR_SUCCESS;
    }
    ~RestartSession() {
        if (started_) RmEndSession(session_);
    }
    // A copy would end the same session twice.
    RestartSession(const RestartSession&) = delete;
    RestartSession& operator=(const RestartSession&) = delete;
    bool started() const { return started_; }
    DWORD get() const { return session_; }

private:
    DWORD session_ = 0;
    bool started_ = false;
};

}  // namespace

void set_lock_sleeper(LockSleeper new_sleeper) {
    const std::lock_guard lock(sleeper_mutex);
    sleeper = std::move(new_sleeper);
}

bool wait_out_brief_lock(unsigned attempt, std::uint32_t error, bool own_file) {
    const bool held =
        error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || (own_file && error == ERROR_ACCESS_DENIED);
    if (!held || attempt >= RETRIES) return false;
    // Attempt 0 waits 25 ms and attempt 3 waits 25 * 8 = 200 ms; attempt 4 was turned away above
    // without a wait.
    wait(FIRST_WAIT * (1u << attempt));
    return true;
}

std::string programs_holding(const std::wstring& path) {
    const RestartSession session;
    if (!session.started()) return {};
    LPCWSTR files[] = {path.c_str()};
    if (RmRegisterResources(session.get(), 1, files, 0, nullptr, 0, nullptr) != ERROR_SUCCESS) return {};
    // Room for eight programs: with more, RmGetList returns ERROR_MORE_DATA and the answer is
    // empty.
    std::vector<RM_PROCESS_INFO> programs(8);
    UINT needed = 0;
    UINT count = static_cast<UINT>(programs.size());
    DWORD reasons = 0;
    if (RmGetList(session.get(), &needed, &count, programs.data(), &reasons) != ERROR_SUCCESS) return {};
    std::string names;
    for (UINT i = 0; i < count; ++i) {
        if (!names.empty()) names.append(", ");
        names.append(utf16_to_text(programs[i].strAppName));
    }
    return names;
}

}  // namespace vellmorn::platform
