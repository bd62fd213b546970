#pragma once
// The items of a profile a person chooses to back up or restore: any of the six folders,
// and the loose files of the profile's root. A backup records what it left out by choice
// as not included; a restore leaves the items not chosen as they are.

#include "backupset/manifest.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellmorn {

struct ItemChoice {
    // Folder names of PROFILE_FOLDERS, in their order.
    std::vector<std::string> folders;
    bool loose_files = true;

    // Every folder and the loose files.
    static ItemChoice everything();
    bool takes(std::string_view folder) const;
    bool is_everything() const { return loose_files && folders.size() == everything().folders.size(); }
    bool is_nothing() const { return !loose_files && folders.empty(); }
};

// The items the choice takes (taken), or those it leaves out, as a person reads them, in the
// folders' order: "Desktop, Documents, loose files"; empty for none.
std::string item_names(const ItemChoice& choice, bool taken);

// The choice as a list of names, "Desktop,Documents,LooseFiles", in the folders' order.
std::string item_choice_text(const ItemChoice& choice);

// The choice a list of names gives, letter case ignored. nullopt when a name is none of the
// six folders nor LooseFiles, or the list names nothing; unknown then holds the first
// name not known (empty for an empty list).
std::optional<ItemChoice> parse_item_choice(std::string_view list, std::string* unknown = nullptr);

}  // namespace vellmorn
