#pragma once
// Permission failures must be real even though CI runs as root, who may read anything:
// run the code under test in a child process that has dropped to the "nobody" user.

#include <functional>

namespace vellmorn::testing {

// Runs body in a forked child without root's privileges and returns its exit status
// (body's return value), or -1 when the child could not run. POSIX only.
int run_unprivileged(const std::function<int()>& body);

}  // namespace vellmorn::testing
