#pragma once
// What the jobs say to a person, in one place: each job's status lines and dialog titles,
// the final dialog with the lines that count the files, the summary line, the lists behind
// "Show Details...", and the error dialog with its diagnostic details. The jobs and the
// frame decide when each text is shown; this module alone decides its words.

#include "copy/copy_types.h"
#include "jobs/copy_numbers.h"
#include "jobs/job_frame.h"

#include <chrono>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace vellmorn {

// The words one kind of job uses when its final dialog counts the files.
struct NumberWords {
    std::string_view written;         // "Copied", "Restored"
    std::string_view nothing_needed;  // "Nothing needed restoring"
    std::string_view failed;          // "could not be copied"
};

inline constexpr NumberWords BACKUP_WORDS{"Copied", "Nothing needed copying", "could not be copied"};
inline constexpr NumberWords RESTORE_WORDS{"Restored", "Nothing needed restoring", "could not be restored"};
inline constexpr NumberWords DELETION_WORDS{"Deleted", "Nothing needed deleting", "could not be deleted"};

// What a job says in the status line and in its final dialogs. Every job has its own table
// below, and each table names every text, so that no job shows another's words.
struct JobTexts {
    std::string_view preparing_status;  // the status line from the start
    std::string_view success_status;    // the status line after success; a backup's is followed by the set's path
    std::string_view info_title;        // the final dialog after success
    std::string_view info_head;         // its first line
    std::string_view failure_head;      // the status line after a failure, and the error dialog's first line
    std::string_view error_title;       // the error dialog
    std::string_view cancelled_status;  // the status line after a stop, also the first line of its dialog
    std::string_view cancelled_title;   // the dialog after a stop
    // The words the final dialog counts the files with. A job that copies nothing has none,
    // and its final dialog then gives no numbers.
    const NumberWords* numbers = nullptr;
};

extern const JobTexts PROFILE_BACKUP_TEXTS;
extern const JobTexts PROFILE_RESTORE_TEXTS;
extern const JobTexts CHROME_BACKUP_TEXTS;
extern const JobTexts CHROME_RESTORE_TEXTS;
// A verification writes nothing and always runs to its end, so its stop texts are empty.
extern const JobTexts VERIFY_TEXTS;
extern const JobTexts DELETION_TEXTS;
// Check Backup reads a set against its checksums; it writes nothing.
extern const JobTexts CHECK_TEXTS;

// "1 file", "20,011 files"; one and many name other things counted.
std::string files_text(std::uint64_t files, std::string_view one = "file", std::string_view many = "files");

// A backup that copied nothing says this first, in its status line, its final dialog and
// its details.
inline constexpr std::string_view NOTHING_COPIED = "Nothing was copied.";

// The error dialog says this first when the job stopped because the disk it wrote to is full.
inline constexpr std::string_view DESTINATION_FULL =
    "The destination is full: there is no space left on it. Free some space there, then run the job again.";

// The final dialog's text after a job finished. It opens with the head (or "... completed
// with problems:" and how many files failed), then come the numbers, where the job saved or
// restored, what became of the items (result_text) and the notes.
std::string finished_text(const JobTexts& texts, const JobOutcome& outcome, std::chrono::milliseconds duration);

// How long a job took, as "less than a second", "12 s", "1 min 12 s" or "2 h 5 min".
std::string duration_text(std::chrono::milliseconds duration);

// The line that says what was written, what was already in place and how long the job
// took: "Restored 12 files (3.1 MB) in 4 s. 980 files (1.2 GB) were already identical and
// were left as they were." When nothing was written and nothing failed either, it reads
// "Nothing needed restoring: all 980 files (1.2 GB) were already identical. Checked in 4 s."
std::string numbers_line(const CopyNumbers& numbers, std::chrono::milliseconds duration, const NumberWords& words);

// The line of a deletion, in one sentence: "Deleted 289 files, which freed 4.6 MB of the
// 474 MB they took (the rest is shared with other backups), in 2 s."
std::string freed_line(const CopyNumbers& numbers, std::uint64_t freed, std::chrono::milliseconds duration);

// The line of a backup that linked files from the set made at since ("2026-12-14 18:22"):
// "12,034 files unchanged since 2026-12-14 18:22 (linked), 41 copied (38 changed, 3 new),
// 85 MB written". It is empty when no file was linked.
std::string linked_line(const CopyNumbers& numbers, std::string_view since);

// The line that counts what failed: "301 files could not be copied." or "1 file and 2
// folders could not be restored.". It is empty when nothing failed.
std::string failures_line(const CopyNumbers& numbers, const NumberWords& words);

// The summary line: "Done: {done} | Not present: {missing} | Not copied: {failed}". It
// names every done item, but only the first 10 missing items and the first 5 failed files,
// each list followed by " (+n more)" when it was cut. Items left out on purpose follow the
// done part as "Left out: ..." when there are any.
std::string format_summary(const std::vector<std::string>& completed_items,
                           const std::vector<std::string>& skipped_missing,
                           const std::vector<std::string>& failed_files, const std::vector<std::string>& left_out = {});

// One list of the details behind "Show Details...": the line "{title} ({n}):", then the
// items, one a line.
std::string titled_list(std::string_view title, const std::vector<std::string>& items);

// The parts of a final dialog's details as one text, a blank line between two parts.
std::string paragraphs(const std::vector<std::string>& parts);

// Which end of a failed file a job names: the file a backup read, the file a restore wrote.
enum class FailedEnd { source, destination };

// The failed files grouped by why they failed. Each group is a titled list of paths headed
// by its reason, such as "Could not be copied: access denied (300):".
std::vector<std::string> failure_listings(std::string_view title, const std::vector<FailedFile>& failures,
                                          FailedEnd end);

// A line that names items after a title, as "Restored: a, b", or "Restored: None" when
// there is no item.
std::string item_line(std::string_view title, const std::vector<std::string>& items);

// The error dialog's text: the head, then DESTINATION_FULL when the job ran out of space,
// then the failure's own message.
std::string failure_text(std::string_view failure_head, const std::exception* error);

// The diagnostic report behind the error dialog's "Show Details...": the kind of failure
// and the job step in which it arose.
std::string failure_details(const std::exception* error, std::string_view step);

}  // namespace vellmorn
