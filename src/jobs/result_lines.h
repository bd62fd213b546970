#pragma once
// The lines of a final dialog that say what became of each item, in a person's words:
//
//   Backed up: Desktop, Documents (in part), loose files.
//   Not present: Music, Videos.
//   Not copied (1 file):
//   D:\Docs\notes.pst
//
// A job over several profiles gives each profile a line of its own under the heading. The
// summary line beside the window's progress bar keeps its short form (job_texts.h).

#include "jobs/job_tally.h"
#include "jobs/job_texts.h"

#include <string>
#include <string_view>
#include <vector>

namespace vellmorn {

struct ResultWords {
    std::string_view done;    // "Backed up", "Restored"
    std::string_view failed;  // "Not copied", "Not restored"
};

inline constexpr ResultWords BACKUP_RESULT_WORDS{"Backed up", "Not copied"};
inline constexpr ResultWords RESTORE_RESULT_WORDS{"Restored", "Not restored"};

// How many failed files the dialog names itself; its details list them all.
inline constexpr std::size_t FAILED_FILES_NAMED = 5;

// The items of a job as its tally named them, and the files that failed.
struct JobItems {
    const std::vector<std::string>& done;
    const std::vector<std::string>& left_out;
    const std::vector<std::string>& missing;
    const std::vector<FailedFile>& failed;
};

JobItems items_of(const JobTally& tally);

// result_lines says what the items came to. Failed files are named by the end the
// job reads (a backup) or writes (a restore), each on a line of its own, so that a path is
// never run into the words around it.
std::string result_lines(const JobItems& items, const ResultWords& words, FailedEnd end);

}  // namespace vellmorn
