/*
 * Lists the backup sets under a root folder, newest first, and puts their state into words. A
 * folder's name gives a first kind and time, its owners say who made it, and its manifest, when
 * there is one, then corrects the kind and settles the state. A set whose manifest cannot be read
 * stays in the list with the reason. The text functions work from the filled ListedSet alone.
 */
#include "backupset/set_listing.h"

#include "backupset/catalogue.h"
#include "backupset/manifest_reader.h"
#include "backupset/set_layout.h"
#include "env/folder_listing.h"
#include "env/fs_queries.h"
#include "env/owners.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

namespace vellmorn {

namespace {

// Chrome is the fall-through, so this relies on parse_set_folder_name returning one of its three
// prefixes; a prefix added there needs a case here.
SetKind kind_of_prefix(std::string_view prefix) {
    if (prefix == PROFILE_BACKUP_PREFIX) return SetKind::current_profile;
    if (prefix == ALL_PROFILES_BACKUP_PREFIX) return SetKind::all_profiles;
    return SetKind::chrome;
}

// "2025-03-07T14:05:09..." (a manifest's) or "2025-03-07_14-05-09" (a name's) as
// "2025-03-07 14:05:09"; nothing for a text of another shape.
std::optional<std::string> readable_time(std::string_view text) {
    // "0" stands for a digit and "-" for itself; the "?" places, 10, 13 and 16, are checked after
    // the loop. Only the shape counts, so month 99 would pass.
    constexpr std::string_view SHAPE = "0000-00-00?00?00?00";
    if (text.size() < SHAPE.size()) return std::nullopt;
    for (std::size_t i = 0; i < SHAPE.size(); ++i) {
        if (SHAPE[i] == '0' && std::isdigit(static_cast<unsigned char>(text[i])) == 0) return std::nullopt;
        if (SHAPE[i] == '-' && text[i] != '-') return std::nullopt;
    }
    // The three separators must belong to one form: "2025-03-07T14-05-09" mixes them and gives
    // nothing.
    const bool created = text[10] == 'T' && text[13] == ':' && text[16] == ':';
    const bool stamp = text[10] == '_' && text[13] == '-' && text[16] == '-';
    if (!created && !stamp) return std::nullopt;
    // Whatever follows the seconds, such as a fraction, is cut off here.
    std::string time(text.substr(0, SHAPE.size()));
    time[10] = ' ';
    time[13] = time[16] = ':';
    return time;
}

// What the manifest says of the set; unreadable, with why, when it says nothing usable.
void read_set_manifest(ListedSet& set) {
    ReadManifest manifest;
    try {
        manifest = read_manifest(set.folder);
    } catch (const ManifestError& error) {
        set.state = SetState::unreadable;
        set.reason = error.reason();
        return;
    }
    // Only a backup_type that is not a text ends here; an absent one reads as "" without an error
    // and reaches the last branch below.
    if (!manifest.backup_type.error.empty()) {
        set.state = SetState::unreadable;
        set.reason = manifest.backup_type.error;
        return;
    }
    const std::string& type = manifest.backup_type.value;
    if (type == PROFILE_BACKUP_TYPE) {
        // Replaces the kind taken from the folder's name, so a renamed set is still listed as what
        // it holds.
        set.kind = manifest.profile_scope.value == ProfileScope::all ? SetKind::all_profiles : SetKind::current_profile;
        for (const ManifestField<ProfileRecord>& record : manifest.source_profiles.value) {
            set.profiles.push_back(record.value.profile_name);
            // The name is listed even for a faulty record, but its folders are not looked for: its
            // path or data folder may be a default, and checking there would report losses that
            // did not happen.
            if (!record.error.empty()) continue;
            const Path folders = set.folder / profile_data_in_set(record.value) / path_from_text(PROFILE_FOLDERS_DIR);
            for (const std::string& folder : record.value.included_profile_folders) {
                // For a path ending in "John Smith" and no data_folder, this looks in
                // Profiles/John_Smith/ProfileFolders for each recorded folder.
                if (!path_exists(folders / path_from_text(folder))) {
                    set.missing.push_back(record.value.profile_name + ": " + folder);
                }
            }
        }
    } else if (type == CHROME_BACKUP_TYPE) {
        set.kind = SetKind::chrome;
        if (!manifest.user_profile.value.empty()) {
            set.profiles.push_back(path_name(path_from_text(manifest.user_profile.value)));
        }
        if (!path_exists(set.folder / path_from_text(CHROME_USER_DATA_DIR))) set.missing.emplace_back("Chrome data");
    } else {
        set.state = SetState::unreadable;
        set.reason = type.empty() ? "It names no kind of backup."
                                  : "It names a kind of backup this program does not make: " + type;
        // Returning here keeps the kind and time the folder's name gave.
        return;
    }
    // The time in the set's name is the one a person sees in the folder's name; the
    // manifest's, written a moment later, only for a folder renamed by hand.
    if (set.time.empty()) {
        if (const auto time = readable_time(manifest.created.value)) set.time = *time;
    }
    set.not_copied = std::move(manifest.not_copied);
    // Files the backup could not copy do not make a set damaged; only something recorded and now
    // gone does.
    if (!set.missing.empty()) set.state = SetState::damaged;
}

// Who made the set in folder, which holds a manifest or not (a set still being written).
SetMaker maker_of(const Path& folder, bool has_manifest) {
    const EntryOwner folder_owner = entry_owner(folder);
    const EntryOwner manifest_owner =
        has_manifest ? entry_owner(folder / path_from_text(MANIFEST_NAME)) : EntryOwner{.vouched = true, .other_account = ""};
    std::string other = folder_owner.other_account;
    if (other.empty()) other = manifest_owner.other_account;
    // Both owners must be vouched for, and when each names another account the folder's is the one
    // reported.
    return {.vouched = folder_owner.vouched && manifest_owner.vouched, .other_account = std::move(other)};
}

}  // namespace

std::vector<ListedSet> list_backup_sets(const Path& backup_root) {
    // A root that does not exist yet means no backups, not an error.
    if (!path_exists(backup_root)) return {};
    const platform::FolderChain root(backup_root, false);
    std::vector<ListedSet> sets;
    for (const platform::FolderEntry& entry : list_entries(root)) {
        if (entry.kind != platform::EntryKind::folder) continue;
        ListedSet set{.folder = backup_root / entry.name};
        const std::string folder_name = native_name_text(entry.name);
        const std::optional<SetFolderName> name = parse_set_folder_name(folder_name);
        const bool has_manifest = is_backup_set(set.folder);
        // Either sign is enough: a manifest keeps a set renamed by hand in the list, and a set's
        // name keeps one that has no manifest.
        if (!name && !has_manifest) continue;
        if (name) {
            set.kind = kind_of_prefix(name->prefix);
            // Must come before read_set_manifest, which takes the manifest's time only while this
            // one is empty.
            set.time = readable_time(name->stamp).value_or("");
        }
        const SetMaker maker = maker_of(set.folder, has_manifest);
        set.vouched = maker.vouched;
        set.made_by_other = maker.other_account;
        if (has_manifest) {
            read_set_manifest(set);
        } else {
            set.state = SetState::incomplete;
        }
        sets.push_back(std::move(set));
    }
    std::sort(sets.begin(), sets.end(), [](const ListedSet& a, const ListedSet& b) {
        // Times have a fixed width with the year first, so comparing them as text orders them by
        // date. An empty time is the smallest text and goes last.
        if (a.time != b.time) return a.time > b.time;
        return a.name() > b.name();
    });
    return sets;
}

SetMaker set_maker(const Path& folder) { return maker_of(folder, is_backup_set(folder)); }

std::string_view kind_text(SetKind kind) {
    // Indexed by the enum's value, so the texts must stay in the order of SetKind, with one for
    // each value.
    constexpr std::array<std::string_view, 4> TEXTS{"Current profile", "All profiles", "Chrome", "Unknown"};
    return TEXTS[static_cast<std::size_t>(kind)];
}

std::string state_text(const ListedSet& set) {
    std::string text;
    switch (set.state) {
        case SetState::complete:
            text = "Complete";
            // The count appears only for a complete set; for the others set_details_text still
            // lists the files.
            if (!set.not_copied.empty()) {
                text += ", " + std::to_string(set.not_copied.size()) +
                        (set.not_copied.size() == 1 ? " file not copied" : " files not copied");
            }
            break;
        case SetState::incomplete:
            text = "Incomplete (cannot be restored)";
            break;
        case SetState::unreadable:
            text = "Manifest unreadable: " + set.reason;
            break;
        case SetState::damaged:
            text = "Damaged (missing: ";
            for (std::size_t i = 0; i < set.missing.size(); ++i) text += (i == 0 ? "" : ", ") + set.missing[i];
            text += ")";
            break;
    }
    // Added whatever the state, as in "Incomplete (cannot be restored) (made by another account:
    // ...)".
    if (!set.made_by_other.empty()) text += " (made by another account: " + set.made_by_other + ")";
    return text;
}

// The folder's path comes first, then a section for each list that is not empty, one item to a
// line.
std::string set_details_text(const ListedSet& set) {
    std::string text = path_text(set.folder);
    if (!set.missing.empty()) {
        text += "\nLost since it was made:";
        for (const std::string& item : set.missing) text += "\n" + item;
    }
    if (!set.not_copied.empty()) {
        text += "\nNot copied when it was made, so not in this backup (" + std::to_string(set.not_copied.size()) + "):";
        for (const std::string& file : set.not_copied) text += "\n" + file;
    }
    return text;
}

}  // namespace vellmorn
