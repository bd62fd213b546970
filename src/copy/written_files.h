#pragma once
// The files that one copy has written into one folder. On a case-insensitive file system
// (Windows, a Windows share) "Case.txt" and "case.txt" name one file: the later must not
// replace what the earlier wrote, so it fails instead.

#include "env/file_id.h"

#include <optional>
#include <unordered_set>

namespace vellmorn {

class WrittenFiles {
public:
    // Whether id is that of a file this copy has already written, under any name.
    // An unknown identity is never held.
    bool holds(const std::optional<FileId>& id) const { return id && id->known() && ids_.contains(*id); }
    void add(const std::optional<FileId>& id) {
        if (id && id->known()) ids_.insert(*id);
    }

private:
    std::unordered_set<FileId, FileIdHash> ids_;
};

}  // namespace vellmorn
