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
};

struct ListedSet {
    Path folder;
    SetKind kind = SetKind::unknown;
    std::string time = {};                   // "2025-03-07 14:05:09"; empty when neither manifest nor name tells
    std::vector<std::string> profiles = {};  // the names of the profiles it holds, as recorded
    SetState state = SetState::complete;
    std::string reason = {};  // why the manifest cannot be used, for an unreadable one

    std::string name() const { return path_name(folder); }
};

// The folders directly under backup_root (never a link) that hold a manifest or are named
// as a set, newest first: by the time the manifest records, else the one in the folder's
// name. Empty when the root does not exist; raises OsError when it cannot be listed.
std::vector<ListedSet> list_backup_sets(const Path& backup_root);

// "Current profile", "All profiles", "Chrome", "Unknown".
std::string_view kind_text(SetKind kind);
// "Complete", "Incomplete (no manifest)", or for an unreadable manifest what is wrong.
std::string state_text(const ListedSet& set);

}  // namespace vellmorn
