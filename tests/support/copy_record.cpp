/*
 * Derives lists and counts from what a CopyRecord gathered, and runs a single copy_item with a
 * fresh record as its report.
 */
#include "support/copy_record.h"

namespace vellmorn::testing {

std::vector<std::string> CopyRecord::failed_sources() const {
    std::vector<std::string> sources;
    for (const FailedFile& failure : failures) sources.push_back(path_text(failure.source));
    return sources;
}

std::size_t CopyRecord::files_ended() const {
    std::size_t files = copied.size();
    // A failed folder adds nothing: 3 copied files, 1 failed file and 1 failed folder give 4.
    for (const FailedFile& failure : failures) files += failure.folder ? 0 : 1;
    return files;
}

CopyRecord copy_recorded(const CopyPlace& src, const CopyPlace& dst, const CopyOptions& options) {
    CopyRecord record;
    copy_item(src, dst, options, record);
    return record;
}

}  // namespace vellmorn::testing
