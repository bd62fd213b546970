/*
 * Decides which place to use for each standard folder of a profile, and which flags that place
 * carries. find_known_folders first settles whether the profile is the running user's, since that
 * picks the source of the record and whether ownership is checked. Each folder starts at its usual
 * place inside the profile, and a recorded place replaces it only after passing the checks. A
 * record that cannot be read becomes a sentence in unread rather than an exception. The functions
 * at the end turn the result into text for people.
 */
#include "env/known_folders.h"

#include "env/environment.h"
#include "env/file_id.h"
#include "env/folder_record.h"
#include "env/owners.h"
#include "env/profile_folders.h"
#include "env/text.h"

#include <algorithm>

namespace vellmorn {

namespace {

// Whole components are compared, so "D:\Docs\..\Other" is caught while a folder named "a..b"
// passes.
bool has_parent_step(const Path& path) {
    for (const Path& part : path) {
        if (part == "..") return true;
    }
    return false;
}

// OneDrive names its folder "OneDrive", or "OneDrive - Company" for a work account.
bool is_onedrive_name(const std::string& name) {
    const std::string lower = lower_text(name);
    // The prefix includes " - ", so "OneDriveOld" matches neither form and counts as an ordinary
    // folder.
    return lower == "onedrive" || lower.starts_with("onedrive - ");
}

bool in_onedrive(const Path& place, const std::vector<Path>& roots) {
    if (std::any_of(roots.begin(), roots.end(), [&](const Path& root) { return lies_inside(place, root); })) {
        return true;
    }
    // The names are tested even when no recorded root matches: "E:\OneDrive\Music" counts as
    // OneDrive with an empty roots list.
    for (const Path& part : place.relative_path()) {
        if (is_onedrive_name(path_text(part))) return true;
    }
    return false;
}

bool is_running_users_profile(const Path& profile) {
    Path own;
    try {
        own = get_current_user_profile();
    } catch (const UnknownProfileError&) {
        return false;
    }
    if (path_text(own) == path_text(profile)) return true;
    const auto id = file_id(profile);
    // The first test keeps two missing ids from comparing equal, which would take another profile
    // for the running user's.
    return id && id == file_id(own);
}

// The record of the profile; nullopt when it keeps none. unread hears why it could not be read.
std::optional<platform::FolderRecord> folder_record(const Path& profile, bool own_user,
                                                    std::vector<std::string>& unread) {
    try {
        if (own_user) return platform::own_folder_record(profile);
        return platform::profile_folder_record(profile);
    } catch (const std::exception& error) {
        // One failure drops the whole record, so every folder falls back to its usual place; a
        // profile that simply keeps no record adds no sentence.
        unread.push_back("Where the folders of " + path_name(profile) + " are could not be read (" + error.what() +
                         "): the folders inside " + path_text(profile) + " were used.");
        return std::nullopt;
    }
}

}  // namespace

KnownFolders find_known_folders(const Path& profile) {
    KnownFolders known{.profile = profile, .own_user = is_running_users_profile(profile), .folders = {}, .unread = {}};
    const std::optional<platform::FolderRecord> record = folder_record(profile, known.own_user, known.unread);
    for (std::size_t i = 0; i < PROFILE_FOLDERS.size(); ++i) {
        const std::string name(PROFILE_FOLDERS[i]);
        KnownFolder folder{.name = name, .place = profile / path_from_text(name)};
        if (record) {
            const platform::RecordedFolder& recorded = record->folders[i];
            std::string why = recorded.unreadable;
            // A reason that came with the record wins; the place itself is tested only when there
            // is none.
            if (why.empty() && recorded.place && (!is_full_path(*recorded.place) || has_parent_step(*recorded.place))) {
                why.assign(1, '"').append(path_text(*recorded.place)).append("\" is no full path of a folder");
            }
            if (!why.empty()) {
                known.unread.push_back("Where " + name + " of " + path_name(profile) + " is could not be read (" + why +
                                       "): " + path_text(folder.place) + " was used.");
            } else if (recorded.place && !same_place(*recorded.place, profile) &&
                       !same_place(*recorded.place, folder.place)) {
                // A folder set to the profile itself is turned off: it has no place of its own.
                folder.place = *recorded.place;
                folder.plain = false;
                // Both flags use the place just set. The ownership query comes last, so it runs
                // only for another user's folder outside the profile, such as D:\Docs for
                // C:\Users\john.
                folder.in_onedrive = in_onedrive(folder.place, record->onedrive_roots);
                // Another account's settings: what it names outside the profile must be its own.
                folder.disowned = !known.own_user && !lies_inside(folder.place, profile) &&
                                  !belongs_to_profile_user(profile, folder.place);
            }
        }
        known.folders.push_back(std::move(folder));
    }
    return known;
}

std::vector<std::string> moved_folder_lines(const KnownFolders& folders) {
    std::vector<std::string> lines;
    for (const KnownFolder& folder : folders.folders) {
        if (folder.plain) continue;
        // A folder that is both disowned and in OneDrive is reported as disowned.
        const char* aside = folder.disowned      ? " (its account does not own it: not used)"
                            : folder.in_onedrive ? " (in OneDrive: not backed up)"
                                                 : "";
        lines.push_back(folder.name + ": " + path_text(folder.place) + aside);
    }
    return lines;
}

std::string onedrive_note(const KnownFolder& folder) {
    return folder.name + " is in OneDrive (" + path_text(folder.place) + "): not backed up";
}

std::string disowned_text(const KnownFolders& known, const KnownFolder& folder) {
    return folder.name + " of " + path_name(known.profile) + " points to " + path_text(folder.place) +
           ", which its account does not own";
}

}  // namespace vellmorn
