/*
 * Opens the set's record before a restore copies anything, and afterwards turns the files the
 * record names but the restore never met into failures in the tally. The restore hands the same
 * RecordedFiles to its copies and asks it for unmet files only once those copies have run, so the
 * order matters. A set whose record cannot be opened is still restored, with a note or warning in
 * the tally.
 */
#include "jobs/restore_record.h"

#include "copy/failure_reason.h"
#include "env/errors.h"
#include "jobs/job_texts.h"
#include "jobs/progress_text.h"

#include <algorithm>

namespace vellmorn {

namespace {

// Said of a set that an earlier version made: without a record, or with one without checksums.
constexpr const char* UNCHECKED_NOTE =
    "This backup was made by an earlier version and keeps no checksums of its files: they were restored without "
    "being checked.";

}  // namespace

std::unique_ptr<RecordedFiles> record_for_restore(const Path& set, JobTally& tally) {
    try {
        auto recorded = std::make_unique<RecordedFiles>(set);
        if (recorded->version() == RecordVersion::without_checksums) {
            tally.note(UNCHECKED_NOTE);
        }
        // A damaged record is still returned, so what could be read of it goes on serving the
        // checks.
        if (recorded->damaged()) {
            tally.warn("The backup's record of its files is damaged: files it names after the damage were restored "
                       "unchecked. Check Backup in Backups... tells what else is wrong.");
        }
        return recorded;
    } catch (const OsError& error) {
        // A set made before sets kept a record has none: nothing is wrong with it.
        if (is_missing(error.code())) {
            tally.note(UNCHECKED_NOTE);
        } else {
            tally.warn("The backup's record of its files could not be read (" + failure_reason(error) +
                       "): its files were restored without being checked against their checksums.");
        }
        // Null makes the restore go on without checks, and its callers then skip fail_unmet_files.
        return nullptr;
    }
}

std::string not_copied_note(const std::vector<std::string>& not_copied) {
    if (not_copied.empty()) return "";
    constexpr std::size_t SHOWN = 5;
    std::string note = "This backup does not hold " + files_text(not_copied.size()) + " that could not be copied " +
                       "when it was made:";
    // With seven entries, five are listed and the last line reads "(and 2 more)".
    for (std::size_t i = 0; i < std::min(SHOWN, not_copied.size()); ++i) note += "\n" + not_copied[i];
    if (not_copied.size() > SHOWN) note += "\n(and " + count_text(not_copied.size() - SHOWN) + " more)";
    return note;
}

// Call it only when the job was not stopped: files a cancelled copy never reached would be unmet
// too, and be reported as missing from the backup.
void fail_unmet_files(JobTally& tally, const RecordedFiles& recorded, const Path& set, const Path& prefix,
                      const Path& destination, const std::string& label) {
    std::vector<std::string> unmet;
    try {
        unmet = recorded.unmet(set, record_key(prefix));
    } catch (const OsError& error) {
        // The record was there at the start: the set went while it was read.
        tally.fail_part(doing("Restoring", label),
                        {.source = set / prefix, .destination = destination, .cause = failure_cause(error)});
        // Without the list no single file can be named, so one failure stands for the whole
        // prefix.
        return;
    }
    const std::size_t prefix_size = record_key(prefix).size() + 1;
    for (const std::string& path : unmet) {
        const Path relative = path_from_text(path.substr(prefix_size));
        tally.fail_part(doing("Restoring", label), {.source = set / path_from_text(path),
                                                    .destination = destination / relative,
                                                    .cause = {.error = missing_from_backup_error()}});
    }
}

}  // namespace vellmorn
