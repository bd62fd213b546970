#pragma once
// Jobs run on detached worker threads that are never joined. The count of workers still
// running tells main() whether it may end the normal way or must leave at once.

#include <functional>

namespace vellmorn {

// Starts body on a detached thread; a failure escaping body goes to standard error.
void launch_worker(std::function<void()> body);

// Whether a worker started by launch_worker has not yet returned.
bool any_worker_running();

}  // namespace vellmorn
