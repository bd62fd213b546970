#include "env/listing_seam.h"

#include <atomic>
#include <map>
#include <mutex>

namespace vellmorn::platform {

namespace {

std::mutex additions_mutex;
std::map<Path, ListedAddition> additions;
// Every entry a listing meets asks for its addition; while a test has added none, this flag
// lets the listing go on without taking the lock.
std::atomic<bool> any_addition{false};

}  // namespace

void add_to_listing(const Path& name, ListedAddition addition) {
    const std::lock_guard lock(additions_mutex);
    additions[name] = addition;
    any_addition = true;
}

void clear_listing_additions() {
    const std::lock_guard lock(additions_mutex);
    additions.clear();
    any_addition = false;
}

ListedAddition listing_addition(const Path& name) {
    if (!any_addition) return {};
    const std::lock_guard lock(additions_mutex);
    const auto found = additions.find(name);
    return found == additions.end() ? ListedAddition{} : found->second;
}

}  // namespace vellmorn::platform
