#pragma once
// A copy report for tests: it keeps everything a copy tells.

#include "copy/copy_engine.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vellmorn::testing {

// What a copy reported, in order.
class CopyRecord final : public CopyReport {
public:
    void bytes_copied(std::uint64_t count) override { bytes += count; }
    void file_copied(const PathOnDemand& source, const FileInPlace& in_place) override {
        copied.push_back(path_text(source.path()));
        placed.push_back(in_place);
    }
    void file_failed(const FailedFile& failure) override { failures.push_back(failure); }

    // The text forms of the failed sources.
    std::vector<std::string> failed_sources() const;
    // Files that ended, copied or failed (folders that failed are not files).
    std::size_t files_ended() const;

    std::uint64_t bytes = 0;
    std::vector<std::string> copied;
    std::vector<FileInPlace> placed;  // of each copied file, in the same order
    std::vector<FailedFile> failures;
};

// Copies src to dst under options and gives what the copy reported.
CopyRecord copy_recorded(const CopyPlace& src, const CopyPlace& dst, const CopyOptions& options = {});

}  // namespace vellmorn::testing
