/*
 * Compares a backup set with the profiles or the Chrome data it was taken from and words what was
 * found. The manifest's backup type picks the comparison; the files of both sides are counted
 * first, so that the total is known before the comparing starts to report files checked. The
 * caller's Comparison is passed by reference through the whole run and filled along the way, and
 * the outcome is built from it at the end. A run that fails midway can therefore leave partial
 * findings in it.
 */
#include "jobs/verify.h"

#include "backupset/manifest_reader.h"
#include "backupset/set_layout.h"
#include "copy/count.h"
#include "env/errors.h"
#include "env/folder_listing.h"
#include "env/fs_queries.h"
#include "env/known_folders.h"
#include "env/profile_folders.h"
#include "jobs/backup_exclusions.h"
#include "jobs/folder_copies.h"
#include "jobs/job_frame.h"
#include "jobs/job_tally.h"
#include "jobs/job_texts.h"
#include "jobs/profile_content.h"
#include "jobs/profile_records.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace vellmorn {

namespace {

// What the backup of a profile took: everything but what the person left out.
ItemChoice items_taken(const ProfileRecord& record) {
    // Starts from everything and takes away, so a left-out name that matches no known folder has
    // no effect.
    ItemChoice items = ItemChoice::everything();
    const auto& left_out = record.left_out_by_choice;
    std::erase_if(items.folders, [&](const std::string& folder) {
        return std::find(left_out.begin(), left_out.end(), folder) != left_out.end();
    });
    // Loose files have no folder of their own to name, so a reserved name in the same list stands
    // for them.
    items.loose_files = std::find(left_out.begin(), left_out.end(), LOOSE_FILES_NAME) == left_out.end();
    return items;
}

// One run of the comparison. It keeps references to the request, the events, the step and the
// result, so it must not outlive the call that made it.
class Verification {
public:
    // The exclusions are worked out once, from the set and the folder that holds it, and used for
    // counting and comparing alike, so both pass over the same files of the profile.
    Verification(const VerifyRequest& request, JobEvents& events, JobStep& step, Comparison& result)
        : request_(request), events_(events), step_(step), result_(result), excluded_(backup_exclusions(request.backup_set.parent_path(), request.backup_set).exclusions) {}

    void profiles(const ReadManifest& manifest) {
        step_.set("reading the profile records");
        // Folders and choices are looked up once per profile and used by both loops below; looking
        // them up again could give a comparison that does not fit the count.
        struct Compared {
            ProfileRecordPlace place;
            KnownFolders folders;
            ItemChoice items;  // what the backup took: the rest was left out by choice
        };
        std::vector<Compared> places;
        for (const ManifestField<ProfileRecord>& record : manifest.source_profiles.checked()) {
            ProfileRecordPlace place = record_place(set(), record.checked());
            // A record without a full profile path names no profile to compare with; the
            // current folder is not it.
            if (!is_full_path(place.target)) continue;
            KnownFolders folders = find_known_folders(place.target);
            // The choice is read from the manifest's record, which the moves leave whole.
            places.push_back({std::move(place), std::move(folders), items_taken(record.checked())});
        }

        step_.set("counting the files to verify");
        FileCount total;
        for (const auto& [place, folders, items] : places) {
            // Both sides go into the total: three files in the profile with their three copies in
            // the set make 6.
            total += count_profile_content_files(folders, request_.users_root, items, excluded_);
            total += count_profile_data_in_set(place.data, items);
        }
        // Reading is counted by files alone.
        total.bytes = 0;
        JobTally tally(events_, step_);
        // The total is known already, so the callable just hands it over.
        tally.count([&] { return total; });
        // The callback refers to tally, which is declared first and so outlives the run.
        ComparisonRun run(result_, [&tally] { tally.file_checked(); });

        for (const auto& [place, folders, items] : places) {
            for (const KnownFolder& folder : folders.folders) {
                // A backup leaves a folder in OneDrive to OneDrive.
                if (folder.in_onedrive || !items.takes(folder.name)) continue;
                const Path original = reading_place(folders, request_.users_root, folder).path();
                const Path copy = set_folders(place) / path_from_text(folder.name);
                // Absent on both sides is no difference. When just one side is absent, the pair
                // still goes on to be compared.
                if (!path_exists(original) && !path_exists(copy)) continue;
                status(tally, place.name + " - " + folder.name);
                run.compare_trees(original, copy, CopyMode::general, excluded_);
            }
            if (!items.loose_files) continue;
            status(tally, place.name + " - Loose Files");
            loose_files(run, place);
        }
    }

    void chrome() {
        const Path data = set() / path_from_text(CHROME_USER_DATA_DIR);
        // Only the set's side must exist; a missing source is not stopped here.
        if (!path_exists(data)) throw JobError("Chrome backup data was not found in the selected backup.");
        const Path source = request_.current_user_profile / path_from_text(CHROME_RELATIVE_PATH);

        step_.set("counting the files to verify");
        JobTally tally(events_, step_);
        tally.count([&] {
            // The exclusions apply to the source alone; the set's data is counted whole.
            FileCount total = count_files_in_path(source, CopyMode::chrome, excluded_);
            total += count_files_in_path(data, CopyMode::chrome);
            total.bytes = 0;  // reading is counted by files alone
            return total;
        });
        ComparisonRun run(result_, [&tally] { tally.file_checked(); });
        status(tally, "Chrome profile data");
        run.compare_trees(source, data, CopyMode::chrome, excluded_);
    }

private:
    const Path& set() const { return request_.backup_set; }
    static Path set_folders(const ProfileRecordPlace& place) {
        return place.data / path_from_text(PROFILE_FOLDERS_DIR);
    }

    void status(JobTally& tally, const std::string& what) {
        const Stage stage = doing("Verifying", what);
        // Both texts come from one Stage, so the step on record and the status shown name the same
        // work.
        step_.set(stage.step);
        tally.update_status(stage.status);
    }

    // loose_files compares the profile's loose files with the set's, matched by name, each
    // read through its open folder.
    void loose_files(ComparisonRun& run, const ProfileRecordPlace& place) {
        const Path loose_dir = place.data / path_from_text(LOOSE_PROFILE_FILES_DIR);
        const std::vector<Path> originals = get_loose_profile_files(place.target);
        const std::vector<Path> copies = loose_files_in_set(place.data);
        std::unique_ptr<platform::FolderChain> profile_folder;
        std::unique_ptr<platform::FolderChain> copy_folder;
        try {
            // A folder is opened only when its side has files, so an empty side cannot raise an
            // error here. A pointer may stay null, but the loops use it only for a file listed on
            // its side.
            if (!originals.empty()) profile_folder = std::make_unique<platform::FolderChain>(place.target, false);
            if (!copies.empty()) copy_folder = std::make_unique<platform::FolderChain>(loose_dir, false);
        } catch (const OsError& error) {
            // One entry stands for all loose files of this profile; the other profiles are still
            // compared.
            result_.unreadable.push_back(error.what());
            return;
        }
        // Matches by file name alone, as the folders of the two sides differ.
        const auto named = [](const std::vector<Path>& files, const Path& name) {
            return std::any_of(files.begin(), files.end(), [&](const Path& file) { return file.filename() == name; });
        };
        // With a.txt and b.ini in the profile and a.txt and c.cfg in the set, this loop compares
        // a.txt and reports b.ini; the next one notes a.txt as met, without a second comparison,
        // and reports c.cfg.
        for (const Path& original : originals) {
            if (named(copies, original.filename())) {
                run.compare_files(*profile_folder, *copy_folder, original.filename());
            } else {
                run.original_only(original);
            }
        }
        for (const Path& copy : copies) {
            if (named(originals, copy.filename())) {
                run.copy_met();
            } else {
                // Given the path it would have in the profile, while its content is reached
                // through the set's folder.
                run.copy_only(place.target / copy.filename(), *copy_folder, copy.filename());
            }
        }
    }

    const VerifyRequest& request_;
    JobEvents& events_;
    JobStep& step_;
    Comparison& result_;
    Exclusions excluded_;
};

// Files found only in the set are shown in the summary and details but do not mark the job as
// having failed files.
JobOutcome verify_outcome(const Comparison& result) {
    const std::string summary = "Identical: " + std::to_string(result.identical) +
                                " | Differ: " + std::to_string(result.differ.size()) +
                                " | Not in backup: " + std::to_string(result.only_in_original.size()) +
                                " | Not in profile: " + std::to_string(result.only_in_copy.size()) +
                                " | Could not be read: " + std::to_string(result.unreadable.size());
    std::vector<std::string> parts;
    // Pointers keep the lists from being copied; empty ones get no heading.
    for (const auto& [title, items] : {std::pair{"Differ", &result.differ},
                                       std::pair{"In the profile, not in the backup", &result.only_in_original},
                                       std::pair{"In the backup, not in the profile", &result.only_in_copy},
                                       std::pair{"Could not be read", &result.unreadable}}) {
        if (!items->empty()) parts.push_back(titled_list(title, *items));
    }
    return {.summary_text = summary,
            .result_text = summary,
            .backup_set = std::nullopt,
            .details = paragraphs(parts),
            .files_failed = !covers_profile(result),
            .nothing_copied = false};
}

}  // namespace

// only_in_copy does not count: a file since deleted from the profile takes nothing away from what
// the set holds.
bool covers_profile(const Comparison& comparison) {
    return comparison.differ.empty() && comparison.only_in_original.empty() && comparison.unreadable.empty();
}

bool run_verify_backup(const VerifyRequest& request, JobEvents& events, Comparison& result) {
    return run_job_frame(VERIFY_TEXTS, events, [&](JobStep& step) {
        // Cleared first, so that findings of an earlier run in the same object are not added to.
        result = {};
        step.set("reading the backup manifest");
        const ReadManifest manifest = read_manifest(request.backup_set);
        const std::string& type = manifest.backup_type.checked();
        Verification verification(request, events, step, result);
        if (type == PROFILE_BACKUP_TYPE) {
            verification.profiles(manifest);
        } else if (type == CHROME_BACKUP_TYPE) {
            verification.chrome();
        } else {
            throw JobError("The selected backup is neither a profile backup nor a Chrome-only backup.");
        }
        return verify_outcome(result);
    });
}

}  // namespace vellmorn
