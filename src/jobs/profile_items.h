#pragma once
// The items of one profile, copied the same way by a backup (profile -> set) and a
// restore (set -> profile): the six standard folders, then the loose files.

#include "copy/copy_types.h"
#include "jobs/folder_copies.h"
#include "jobs/item_choice.h"
#include "jobs/job_tally.h"

#include <string>
#include <string_view>
#include <vector>

namespace vellmorn {

struct ProfileItemsCopy {
    std::string label;       // the profile's name in status lines and items
    std::string_view verb;   // "Backing up" or "Restoring"
    Exclusions excluded = {};
    LinkRule links = LinkRule::pass_over;
    const Ownership* ownership = nullptr;
    bool decrypt = false;           // CopyOptions::decrypt
    SetLinking* linking = nullptr;  // a backup's
    bool into_unfinished_set = false;  // a backup's: CopyOptions::into_unfinished_set
    const RecordedFiles* recorded = nullptr;  // a restore's: CopyOptions::recorded
    NewerDestination newer = NewerDestination::not_looked_at;  // a restore's: CopyOptions::newer
    const VolumeSnapshot* snapshot = nullptr;                   // a backup's: CopyOptions::snapshot

    CopyOptions options() const {
        return {.mode = CopyMode::general,
                .excluded = excluded,
                .links = links,
                .ownership = ownership,
                .decrypt = decrypt,
                .linking = linking,
                .into_unfinished_set = into_unfinished_set,
                .recorded = recorded,
                .newer = newer,
                .snapshot = snapshot};
    }
};

// Each of the six folders in order: one that exists is copied as the item "{label}:{folder}",
// one that does not or is left out is missing, with its note; one that a restore's set
// should hold (FolderCopy::recorded) and does not fails whole, as missing from the backup. Gives the folders copied: not
// those that could not be read at all.
std::vector<const FolderCopy*> copy_profile_folders(JobTally& tally, const ProfileItemsCopy& copy,
                                                    const std::vector<FolderCopy>& folders);

// Marks the folders the person did not choose as left out by choice: their items read
// "{label}:{folder} (your choice)".
inline constexpr std::string_view BY_CHOICE = " (your choice)";
void leave_out_by_choice(std::vector<FolderCopy>& folders, const ItemChoice& choice);
// Records the loose files as left out by choice.
void leave_out_loose_files(JobTally& tally, const ProfileItemsCopy& copy);

// The files (paths in the folder from, as file_names_in lists them), each copied from
// there into `to` under its own name, make up the item "{label}:Loose Files" (partial when
// one failed). When from holds nothing at all (present is false) the item is missing.
// Gives the names of the files copied or tried.
std::vector<std::string> copy_loose_files(JobTally& tally, const ProfileItemsCopy& copy, const std::vector<Path>& files,
                                          bool present, const CopyPlace& from, const CopyPlace& to);

}  // namespace vellmorn
