/*
 * Checks a backup set against its own record and manifest, and sorts what it finds into the lists
 * of a SetCheck. The record is opened first, then the manifest's folders are looked for, then the
 * set's folder is walked and each file compared with what the record expects of it. Recorded files
 * that the walk did not meet are added as missing at the end, so that step depends on a walk that
 * was not cut short. The lists then become the job's summary and details. Findings are collected
 * rather than thrown, so one bad file does not end the check.
 */
#include "jobs/set_check.h"

#include "backupset/manifest_reader.h"
#include "backupset/set_layout.h"
#include "copy/failure_reason.h"
#include "copy/file_record.h"
#include "copy/recorded_files.h"
#include "env/errors.h"
#include "env/folder_chain.h"
#include "env/fs_queries.h"
#include "env/path_text.h"
#include "jobs/job_frame.h"
#include "jobs/job_tally.h"
#include "jobs/job_texts.h"
#include "jobs/profile_records.h"
#include "jobs/progress_text.h"
#include "jobs/restore_record.h"

#include <memory>
#include <optional>

namespace vellmorn {

namespace {

// Joins the parts of a path inside the set. The joined path is the key looked up in the record, so
// it has to be spelled the way the record spells it.
constexpr char SEPARATOR = NATIVE_PATH_STYLE == PathStyle::windows ? '\\' : '/';

// The bytes the checksums read, on their way to the bar.
class BytesToTally final : public CopyObserver {
public:
    explicit BytesToTally(JobTally& tally) : tally_(tally) {}
    void bytes_copied(std::uint64_t bytes) override { tally_.bytes_read(bytes); }

private:
    JobTally& tally_;
};

// Walks the set once, depth first, and files each entry under one of the result's lists or its
// counts. It holds references only, so the set, the record, the result, the tally and the control
// must outlive it.
class SetReading {
public:
    SetReading(const Path& set, const RecordedFiles* recorded, SetCheck& result, JobTally& tally,
               const CopyControl& control)
        : set_(set), recorded_(recorded), result_(result), tally_(tally), control_(control) {}

    // Reads every file below the set's folder but its manifest and record.
    void run() {
        platform::FolderChain top(set_, false);
        folder(top, "");
    }

private:
    // The chain stands at the folder being read, and relative is the same place as a path inside
    // the set, empty at the top. The two must move together: a successful enter is followed by the
    // recursion and then by leave.
    void folder(platform::FolderChain& chain, const std::string& relative) {
        const auto entries = chain.list();
        if (!entries) {
            result_.unreadable.push_back((relative.empty() ? path_text(set_) : relative) + ": could not be listed");
            return;
        }
        for (const platform::FolderEntry& entry : *entries) {
            // Asked before each entry, so that a stop also takes effect among links, folders and
            // files that are not in the record.
            control_.check_cancel();
            const std::string name = path_text(entry.name);
            // Only the top folder's manifest and record are passed over; files of the same names
            // deeper down are checked like the others.
            if (relative.empty() && (name == MANIFEST_NAME || name == FILE_RECORD_NAME)) continue;
            const std::string key = relative.empty() ? name : relative + SEPARATOR + name;
            switch (entry.kind) {
                case platform::EntryKind::folder:
                    try {
                        chain.enter(entry.name, false);
                    } catch (const OsError& error) {
                        result_.unreadable.push_back(key + ": " + failure_reason(error));
                        // Goes on with the next entry of the loop and so passes over leave, which
                        // would otherwise step out of a folder that was never entered.
                        continue;
                    }
                    folder(chain, key);
                    chain.leave();
                    break;
                case platform::EntryKind::file:
                    file(chain, entry.name, key);
                    break;
                case platform::EntryKind::link_to_folder:
                case platform::EntryKind::link_to_other:
                    // No backup writes a link into a set.
                    result_.unknown.push_back(key + " (a link)");
                    break;
            }
        }
    }

    void file(const platform::FolderChain& chain, const Path& name, const std::string& key) {
        // Looking a file up also marks it as met, which is what later separates the missing files
        // from the rest. Without a record nothing is expected, and each file found is listed as
        // unknown.
        const std::optional<RecordedFiles::Expected> expected =
            recorded_ != nullptr ? recorded_->meet(key) : std::nullopt;
        if (!expected) {
            result_.unknown.push_back(key);
            // Leaves before the tally counts the file, because the tally's total comes from the
            // record and this file is not part of it.
            return;
        }
        try {
            if (expected->checksum) {
                // The control carries the observer that passes the bytes read on to the tally, so
                // the bar moves while a large file is being read.
                if (platform::checksum_of_file(chain, name, control_) != *expected->checksum) {
                    result_.damaged.push_back(key);
                } else {
                    ++result_.files_checked;
                    result_.bytes_checked += expected->size;
                }
            } else {
                // Made before checksums: its size is all the record tells.
                const std::uint64_t size = chain.stored_file(name).size;
                // The contents are not read here, so the whole size is reported in one step to
                // keep pace with the byte total taken from the record.
                control_.report(size);
                if (size != expected->size) {
                    result_.damaged.push_back(key);
                } else {
                    ++result_.files_checked;
                    result_.bytes_checked += size;
                }
            }
        } catch (const OsError& error) {
            result_.unreadable.push_back(key + ": " + failure_reason(error));
        }
        // Reached by damaged and unreadable files too, since they are part of the record's total
        // as much as the good ones.
        tally_.file_checked();
    }

    const Path& set_;
    const RecordedFiles* recorded_;
    SetCheck& result_;
    JobTally& tally_;
    const CopyControl& control_;
};

// The folders the manifest says the set holds and it lacks, as paths inside the set.
void check_manifest(const Path& set, SetCheck& result) {
    ReadManifest manifest;
    try {
        manifest = read_manifest(set);
    } catch (const ManifestError& error) {
        result.problems.push_back("The backup's manifest could not be read (" + error.reason() +
                                  "): the backup is incomplete.");
        // The problem noted is enough to keep the set from counting as whole; the files are still
        // read and compared afterwards.
        return;
    }
    // Taken over before the kinds of backup part ways below, so that both report it.
    result.not_copied = manifest.not_copied;
    if (manifest.backup_type.value == CHROME_BACKUP_TYPE) {
        if (!path_exists(set / path_from_text(CHROME_USER_DATA_DIR))) {
            result.missing.emplace_back(std::string(CHROME_USER_DATA_DIR) + " (folder)");
        }
        return;
    }
    for (const ManifestField<ProfileRecord>& record : manifest.source_profiles.value) {
        // A profile record that carries an error is passed over, so no folder is looked for on the
        // strength of it.
        if (!record.error.empty()) continue;
        const ProfileRecordPlace place = record_place(set, record.value);
        for (const std::string& folder : record.value.included_profile_folders) {
            // Built from the set's own layout, so that the path reported is relative to the set.
            // The walk reports only what it finds, so an absent folder has to be asked for by
            // name.
            const Path relative = path_from_text(PROFILES_DIR) / place.data.filename() /
                                  path_from_text(PROFILE_FOLDERS_DIR) / path_from_text(folder);
            if (!path_exists(set / relative)) result.missing.push_back(path_text(relative) + " (folder)");
        }
    }
}

// Puts what concerns the whole set before the lists of single paths, and leaves out a heading that
// would have nothing below it.
std::vector<std::string> with_heads(const SetCheck& result) {
    std::vector<std::string> parts = result.problems;
    if (const std::string note = not_copied_note(result.not_copied); !note.empty()) parts.push_back(note);
    if (result.without_checksums) {
        parts.emplace_back(
            "This backup was made by an earlier version without checksums: its files were checked for their presence "
            "and size only.");
    }
    for (const auto& [title, items] :
         {std::pair{"Damaged: no longer as the backup wrote them", &result.damaged},
          std::pair{"Missing from the backup", &result.missing},
          std::pair{"In the backup, but not written by it", &result.unknown},
          std::pair{"Could not be read", &result.unreadable}}) {
        if (!items->empty()) parts.push_back(titled_list(title, *items));
    }
    return parts;
}

JobOutcome check_outcome(const SetCheck& result) {
    const std::string counts = files_text(result.files_checked) + " (" + size_text(result.bytes_checked) + ") as the backup wrote them";
    std::string summary;
    // Files that could not be copied when the backup was made do not enter into whole(), so the
    // set can be called whole and still be said to lack them.
    if (result.whole()) {
        summary = "The backup is whole: " + counts;
        summary += result.not_copied.empty() ? "."
                                             : "; it does not hold " + files_text(result.not_copied.size()) +
                                                   " that could not be copied when it was made.";
    } else {
        // Problems with the set as a whole have no number in this line; the details name them.
        summary = "The backup is damaged: " + counts + "; " + std::to_string(result.damaged.size()) + " damaged, " +
                  std::to_string(result.missing.size()) + " missing, " + std::to_string(result.unknown.size()) +
                  " not written by it, " + std::to_string(result.unreadable.size()) + " unreadable.";
    }
    return {.summary_text = summary,
            .result_text = summary,
            .backup_set = std::nullopt,
            .details = paragraphs(with_heads(result)),
            .files_failed = !result.whole(),
            .nothing_copied = false};
}

}  // namespace

bool run_check_backup(const Path& set, JobEvents& events, SetCheck& result, const CancelFlag* cancel) {
    return run_job_frame(CHECK_TEXTS, events, [&](JobStep& step) {
        // Clears what an earlier check may have left in the caller's object, since everything
        // below only adds to it.
        result = {};
        if (!is_folder(set)) throw JobError("The backup folder was not found: " + path_text(set));
        step.set("reading the backup's record");
        // Stays null when the record cannot be read; the totals, the walk and the search for
        // missing files each allow for that.
        std::unique_ptr<RecordedFiles> recorded;
        try {
            recorded = std::make_unique<RecordedFiles>(set);
            result.without_checksums = recorded->version() == RecordVersion::without_checksums;
            if (recorded->damaged()) {
                result.problems.emplace_back("The backup's record of its files is damaged: files after the damage "
                                             "count as not written by it.");
            }
        } catch (const OsError& error) {
            result.problems.push_back("The backup's record of its files could not be read (" + failure_reason(error) +
                                      "): nothing can be checked against it.");
        }
        step.set("reading the backup manifest");
        check_manifest(set, result);

        JobTally tally(events, step, cancel);
        tally.count([&] {
            return FileCount{.files = recorded ? recorded->count() : 0, .bytes = recorded ? recorded->bytes() : 0};
        });
        BytesToTally bytes(tally);
        const CopyControl control{.cancel = cancel, .observer = &bytes};
        step.set("reading the backup's files");
        tally.update_status("Checking " + path_name(set) + "...");
        try {
            SetReading(set, recorded.get(), result, tally, control).run();
        } catch (const CopyCancelled&) {
            // Returning here skips the search for missing files, which would otherwise list those
            // the walk had not yet reached. The result keeps what was found up to the stop.
            JobOutcome stopped;
            stopped.stop_report = "Checked " + files_text(result.files_checked) + " before the stop.";
            stopped.cancelled = true;
            return stopped;
        }
        if (recorded) {
            for (const std::string& path : recorded->unmet(set, "")) result.missing.push_back(path);
        }
        tally.post_final_progress();
        return check_outcome(result);
    });
}

}  // namespace vellmorn
