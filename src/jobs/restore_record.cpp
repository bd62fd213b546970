#include "jobs/restore_record.h"

#include "copy/failure_reason.h"
#include "env/errors.h"
#include "jobs/job_texts.h"

namespace vellmorn {

std::unique_ptr<RecordedFiles> record_for_restore(const Path& set, JobTally& tally) {
    try {
        auto recorded = std::make_unique<RecordedFiles>(set);
        if (recorded->damaged()) {
            tally.note("The backup's record of its files is damaged: files it names after the damage were restored "
                       "unchecked. Check Backup in Backups... tells what else is wrong.");
        }
        return recorded;
    } catch (const OsError& error) {
        tally.note("The backup's record of its files could not be read (" + failure_reason(error) +
                   "): its files were restored without being checked against their checksums.");
        return nullptr;
    }
}

void fail_unmet_files(JobTally& tally, const RecordedFiles& recorded, const Path& set, const Path& prefix,
                      const Path& destination, const std::string& label) {
    std::vector<std::string> unmet;
    try {
        unmet = recorded.unmet(set, record_key(prefix));
    } catch (const OsError& error) {
        // The record was there at the start: the set went while it was read.
        tally.fail_part(doing("Restoring", label),
                        {.source = set / prefix, .destination = destination, .cause = failure_cause(error)});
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
