#pragma once
// Every backup set in a backup location as a person looks through them: its kind, when it
// was made, the profiles it holds, and whether it is whole, including the sets a stopped
// or killed backup left without a manifest.

#include "env/path.h"

#include <string>
#include <string_view>
#include <vector>

namespace vellmorn {

// In this order: kind_text and the driver's names follow it.
enum class SetKind { current_profile, all_profiles, chrome, unknown };

// In this order: the driver's names follow it.
enum class SetState {
    complete,    // its manifest reads as a kind of backup this program makes
    incomplete,  // no manifest: a backup stopped, killed or failed while writing it
    unreadable,  // a manifest that cannot be read, or names no kind of backup
    damaged,     // it lacks a folder its manifest says it holds (ListedSet::missing)
};

struct ListedSet {
    Path folder = {};
    SetKind kind = SetKind::unknown;
    std::string time = {};                   // "2025-03-07 14:05:09"; empty when neither manifest nor name tells
    std::vector<std::string> profiles = {};  // the names of the profiles it holds, as recorded
    SetState state = SetState::complete;
    std::string reason = {};  // why the manifest cannot be used, for an unreadable one
    // Of a damaged set: what it lacks, as "alice: Documents" (or "Chrome data"). Only its
    // folders are looked at here; Check Backup reads its files.
    std::vector<std::string> missing = {};
    // The files its backup could not copy, which it therefore does not hold (as the
    // manifest lists them, where they were read).
    std::vector<std::string> not_copied = {};
    // Whether its folder and manifest belong to the account running the program or to
    // root/the administrators: only such a set is a default or a starting point for an
    // elevated job, since anyone may write into some backup locations (a shared folder).
    bool vouched = true;
    // The account that made it when that is neither of those nor the signed-in user.
    std::string made_by_other = {};

    std::string name() const { return path_name(folder); }
};

// The folders directly under backup_root (never a link) that hold a manifest or are named
// as a set, newest first: by the time the manifest records, else the one in the folder's
// name. Empty when the root does not exist; raises OsError when it cannot be listed.
std::vector<ListedSet> list_backup_sets(const Path& backup_root);

// Who made the set in folder: vouched for when its folder and its manifest belong to the
// account running the program or to root/the administrators (ListedSet).
struct SetMaker {
    bool vouched = false;
    std::string other_account;  // as ListedSet::made_by_other
};
SetMaker set_maker(const Path& folder);

// "Current profile", "All profiles", "Chrome", "Unknown".
std::string_view kind_text(SetKind kind);
// "Complete", "Complete, 1 file not copied", "Incomplete (cannot be restored)", "Damaged (missing:
// alice: Documents)", or for an unreadable manifest what is wrong;
// followed by " (made by another account: NAME)" for a set another account made.
std::string state_text(const ListedSet& set);

// What the Backups dialog says under its list of the one set selected: its folder, then
// what it lacks (the files its backup could not copy, a folder lost since), one a line.
std::string set_details_text(const ListedSet& set);

}  // namespace vellmorn
