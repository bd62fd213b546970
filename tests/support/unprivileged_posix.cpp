/*
 * Forks, gives up root in the child, runs the body there and hands its return value back as the
 * exit status. The child leaves through _exit, so the parent's exit handlers and static
 * destructors do not run twice.
 */
#include "support/unprivileged.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace vellmorn::testing {

int run_unprivileged(const std::function<int()>& body) {
    // Output still buffered at the fork would be written by both processes.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (getuid() == 0) {
            const gid_t nogroup = 65534;
            const uid_t nobody = 65534;
            // Groups go first: once the user id is dropped, the process may no longer change them.
            if (setgroups(0, nullptr) != 0 || setresgid(nogroup, nogroup, nogroup) != 0 ||
                setresuid(nobody, nobody, nobody) != 0) {
                _exit(120);
            }
        }
        int result = 121;
        try {
            result = body();
        } catch (...) {
            result = 122;
        }
        std::fflush(nullptr);
        _exit(result);
    }
    int status = 0;
    // A child ended by a signal has no exit status and gives -1.
    if (waitpid(child, &status, 0) < 0 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace vellmorn::testing
