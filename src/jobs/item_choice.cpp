/*
 * Converts a choice of profile items to and from text. A choice holds folder names in the exact
 * spelling of PROFILE_FOLDERS, because takes compares letter for letter; parse_item_choice
 * restores that spelling and the order from loosely typed input. What item_choice_text writes
 * therefore parses back to the same choice, except for an empty one, which parsing refuses.
 */
#include "jobs/item_choice.h"

#include "env/profile_folders.h"
#include "env/text.h"

#include <algorithm>

namespace vellmorn {

ItemChoice ItemChoice::everything() {
    ItemChoice choice;
    for (const std::string_view folder : PROFILE_FOLDERS) choice.folders.emplace_back(folder);
    return choice;
}

bool ItemChoice::takes(std::string_view folder) const {
    return std::find(folders.begin(), folders.end(), folder) != folders.end();
}

std::string item_names(const ItemChoice& choice, bool taken) {
    std::string names;
    for (const std::string_view folder : PROFILE_FOLDERS) {
        // Comparing with taken lets one loop build either list: with only Desktop chosen, false
        // names the other folders.
        if (choice.takes(folder) == taken) names.append(names.empty() ? "" : ", ").append(folder);
    }
    if (choice.loose_files == taken) names.append(names.empty() ? "" : ", ").append("loose files");
    return names;
}

std::string item_choice_text(const ItemChoice& choice) {
    std::string text;
    for (const std::string& folder : choice.folders) text.append(text.empty() ? "" : ",").append(folder);
    if (choice.loose_files) text.append(text.empty() ? "" : ",").append(LOOSE_FILES_NAME);
    return text;
}

std::optional<ItemChoice> parse_item_choice(std::string_view list, std::string* unknown) {
    ItemChoice choice{.folders = {}, .loose_files = false};
    std::vector<std::string> named;
    std::size_t start = 0;
    // An empty list, or the end after a trailing comma, still gets a pass; substr accepts a start
    // equal to the size, and the empty name is dropped.
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(',', start), list.size());
        std::string name(list.substr(start, end - start));
        name.erase(0, name.find_first_not_of(' '));
        // For a name of blanks the line above has erased everything; npos + 1 wraps to 0 here,
        // which is valid on an empty string.
        name.erase(name.find_last_not_of(' ') + 1);
        if (!name.empty()) named.push_back(name);
        start = end + 1;
    }
    for (std::string& name : named) {
        const std::string lower = lower_text(name);
        const bool known = lower == lower_text(LOOSE_FILES_NAME) ||
                           std::any_of(PROFILE_FOLDERS.begin(), PROFILE_FOLDERS.end(),
                                       [&](std::string_view folder) { return lower_text(folder) == lower; });
        if (!known) {
            if (unknown != nullptr) *unknown = name;
            return std::nullopt;
        }
        // Lowered only once known, so unknown reports a name as it was typed, while the lookups
        // below can ignore case.
        name = lower;
    }
    // In the folders' order, each once, whatever the order named.
    for (const std::string_view folder : PROFILE_FOLDERS) {
        if (std::find(named.begin(), named.end(), lower_text(folder)) != named.end()) {
            choice.folders.emplace_back(folder);
        }
    }
    choice.loose_files = std::find(named.begin(), named.end(), lower_text(LOOSE_FILES_NAME)) != named.end();
    if (choice.is_nothing()) {
        if (unknown != nullptr) unknown->clear();
        return std::nullopt;
    }
    return choice;
}

}  // namespace vellmorn
