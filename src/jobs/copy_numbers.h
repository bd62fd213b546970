#pragma once
// How much a job copied, counted as it goes. The tally keeps these counters, a finished job
// hands them to its frame, and the final dialog puts them into words (job_texts.h).

#include <cstdint>

namespace vellmorn {

struct CopyNumbers {
    std::uint64_t files_written = 0;
    std::uint64_t bytes_written = 0;
    // Files whose destination already held the same bytes: a restore leaves them as they are.
    std::uint64_t files_identical = 0;
    std::uint64_t bytes_identical = 0;
    std::uint64_t files_failed = 0;
    std::uint64_t folders_failed = 0;  // that could not be read: what they hold was left out
    // Files of a backup linked to the previous set's copies, unchanged since it was made.
    std::uint64_t files_linked = 0;
    std::uint64_t bytes_linked = 0;
    // Of the files written into such a backup, why each was copied rather than linked.
    std::uint64_t copied_changed = 0;
    std::uint64_t copied_new = 0;
    std::uint64_t copied_gone_from_previous = 0;
    std::uint64_t copied_unlinkable = 0;
    std::uint64_t copied_damaged_in_previous = 0;
    std::uint64_t copied_change_times_unkept = 0;

    bool failed() const { return files_failed + folders_failed > 0; }
};

}  // namespace vellmorn
