#pragma once
// How much a job copied, and the lines of its final dialog that say so: "Copied 20,011
// files (582 MB) in 1 min 12 s.", and how many files could not be copied.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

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

    bool failed() const { return files_failed + folders_failed > 0; }
};

// The words of one kind of job for its numbers.
struct NumberWords {
    std::string_view written;         // "Copied", "Restored"
    std::string_view nothing_needed;  // "Nothing needed restoring"
    std::string_view failed;          // "could not be copied"
};

inline constexpr NumberWords BACKUP_WORDS{"Copied", "Nothing needed copying", "could not be copied"};
inline constexpr NumberWords RESTORE_WORDS{"Restored", "Nothing needed restoring", "could not be restored"};

// "less than a second", "12 s", "1 min 12 s", "2 h 5 min".
std::string duration_text(std::chrono::milliseconds duration);

// What was written and what was already in place, and how long the job took:
// "Restored 12 files (3.1 MB) in 4 s. 980 files (1.2 GB) were already identical and were
// left as they were." or "Nothing needed restoring: all 980 files (1.2 GB) were already
// identical. Checked in 4 s." (only when nothing failed either).
std::string numbers_line(const CopyNumbers& numbers, std::chrono::milliseconds duration, const NumberWords& words);

// A backup that linked files from the set made at since ("2026-12-14 18:22"): "12,034 files
// unchanged since 2026-12-14 18:22 (linked), 41 copied (38 changed, 3 new), 85 MB written";
// empty when none was linked.
std::string linked_line(const CopyNumbers& numbers, std::string_view since);

// "301 files could not be copied.", "1 file and 2 folders could not be restored."; empty
// when nothing failed.
std::string failures_line(const CopyNumbers& numbers, const NumberWords& words);

}  // namespace vellmorn
