#pragma once
// What the backup and restore questions say before a job starts, as plain text: the set
// and who made it, where a restore writes each profile (and what it does not write), what
// a backup leaves out. The window asks the questions; what they say needs no window.

#include "backupset/catalogue.h"
#include "backupset/profile_scope.h"
#include "env/path.h"
#include "jobs/item_choice.h"
#include "jobs/jobs.h"

#include <string>
#include <vector>

namespace vellmorn {

// "Backup: <set>, made 2025-03-07 14:05:09", and who made it when another account did.
std::string backup_line(const Path& set, const std::string& created);

// Whether a restore to the recorded profiles writes into this one: elevated, only a profile
// folder of this machine (is_profile_of_this_machine).
bool is_written(const std::string& recorded, const Path& current_user_profile, const Path& users_root);

// A profile a restore writes to, followed by the places of its folders that are not their
// usual ones in it.
std::string target_with_places(const std::string& target, const Path& users_root);

// Whether a restore to the recorded profiles writes this one: it stops at a record it cannot
// read or that names no full path, which the current folder would complete.
bool is_restored(const RecordedProfile& profile);

// Where a restore to the recorded profiles writes, a line each: every profile with its moved
// folders up to a record it stops at, which is said, and the profiles after it.
std::vector<std::string> profile_target_lines(const std::vector<RecordedProfile>& profiles,
                                              const Path& current_user_profile, const Path& users_root);

// What a restore question names: the set, the time it was made, where it goes, and the files
// its backup could not copy, which it does not hold.
std::string restore_lines(const Path& set, const std::string& created, const std::vector<std::string>& targets,
                          const std::vector<std::string>& not_copied = {});

// The profiles a backup of scope takes; none when they cannot be listed (the backup itself
// reports a users root it cannot list, or that it cannot find).
std::vector<Path> profiles_backed_up(ProfileScope scope, const Path& current_user_profile, const Path& users_root);

// What a backup of the profiles would leave out because it lies inside what the backup
// takes: the backups in the location, the program itself.
std::string left_out_of_backup(const Path& backup_root, const std::vector<Path>& profiles);

// One thing a restore question offers to tick: a folder, or the loose files, of a profile
// the set holds, with its size.
struct RestoreItem {
    std::string data_folder;  // the profile's folder in the set's Profiles
    std::string name;         // one of the six folders, or LOOSE_FILES_NAME
    std::string label;        // "Documents (1.2 MB)"; "alice: Documents (1.2 MB)" for a set of several
};

// What the set holds of each profile its manifest records, in the record's order; nothing of
// a record that cannot be read.
std::vector<RestoreItem> restore_items(const Path& set);

// The items' labels, in their order, for the question's boxes.
std::vector<std::string> restore_item_labels(const std::vector<RestoreItem>& items);

// Whether the question offered items and none of them stayed ticked: nothing to restore.
bool nothing_ticked(const std::vector<RestoreItem>& items, const std::vector<bool>& ticked);

// Puts the items ticked into the request: each profile restores what was ticked of it.
// Nothing changes when every item was ticked.
void apply_ticked_items(const std::vector<RestoreItem>& items, const std::vector<bool>& ticked,
                        ProfileRestoreRequest& request);

// The backup question's line on what the person did not tick, "Left out (your choice):
// Music, Videos."; empty when every item is ticked.
std::string left_out_by_choice_line(const ItemChoice& items);

// Whether the recorded profile path names the logged-in profile: the same text, or on a
// system that ignores letter case the same folder.
bool is_logged_in_profile(const std::string& recorded, const Path& current);

}  // namespace vellmorn
