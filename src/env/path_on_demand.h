#pragma once
// A path for messages, joined from a folder's path text and a name only when one is asked
// for: a Path keeps each of its names apart, so making one for every file of a tree
// thousands of folders deep would cost more memory than the rest of the copy, for messages
// that are almost never written.

#include "env/path.h"
#include "env/path_text.h"

namespace vellmorn {

// Refers to what it is made from: a parameter type, never kept.
class PathOnDemand {
public:
    PathOnDemand(const Path& path) : whole_(&path) {}  // NOLINT(google-explicit-constructor)
    PathOnDemand(const PathText& folder, const Path& name) : folder_(&folder), name_(&name) {}
    explicit PathOnDemand(const PathText& folder) : folder_(&folder) {}

    Path path() const {
        if (whole_ != nullptr) return *whole_;
        return name_ != nullptr ? *folder_ / *name_ : folder_->path();
    }

private:
    const Path* whole_ = nullptr;
    const PathText* folder_ = nullptr;
    const Path* name_ = nullptr;
};

}  // namespace vellmorn
