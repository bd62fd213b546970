/*
 * Builds the texts and tick boxes shown before a backup or restore starts, and carries the ticks
 * back into the restore request. The target lines walk the recorded profiles in order and follow
 * the same stopping rule that is_restored states. For the boxes, restore_items reads the set's
 * manifest and measures what is there, and its result must reach nothing_ticked and
 * apply_ticked_items in the same order as the ticks, because the two lists are matched by index.
 * Most read errors become an empty or shorter text here, leaving the job itself to report them.
 */
#include "jobs/job_questions.h"

#include "backupset/set_listing.h"
#include "jobs/progress_text.h"
#include "backupset/set_layout.h"
#include "env/fs_queries.h"
#include "env/folder_listing.h"
#include "copy/count.h"
#include "backupset/manifest_reader.h"
#include "env/environment.h"
#include "env/errors.h"
#include "env/file_id.h"
#include "env/known_folders.h"
#include "env/machine_profiles.h"
#include "env/profile_folders.h"
#include "jobs/backup_exclusions.h"
#include "jobs/folder_copies.h"
#include "jobs/restore_record.h"
#include "jobs/profile_records.h"

#include <algorithm>

namespace vellmorn {

namespace {

// "2025-03-07T14:05:09.123456" as "2025-03-07 14:05:09".
std::string readable_time(std::string created) {
    // A time without a fraction passes through whole, with just its T replaced, and an empty one
    // stays empty.
    if (const auto fraction = created.find('.'); fraction != std::string::npos) created.erase(fraction);
    std::replace(created.begin(), created.end(), 'T', ' ');
    return created;
}

}  // namespace

std::string backup_line(const Path& set, const std::string& created) {
    std::string line = "Backup: " + path_name(set);
    if (!created.empty()) line += ", made " + readable_time(created);
    // Anyone may write into some backup locations: a set someone else made says so.
    if (const SetMaker maker = set_maker(set); !maker.other_account.empty()) {
        line += " (made by another account: " + maker.other_account + ")";
    }
    return line;
}

bool is_written(const std::string& recorded, const Path& current_user_profile, const Path& users_root) {
    // The profile check applies to elevated runs. Without elevation this is true for whatever path
    // was recorded.
    return !runs_elevated() || is_profile_of_this_machine(path_from_text(recorded), current_user_profile, users_root);
}

std::string target_with_places(const std::string& target, const Path& users_root) {
    std::string text = target;
    // Places go on lines of their own, indented by four spaces, so in a list of several targets
    // they read as belonging to the profile above them.
    for (const std::string& line : restore_place_lines(find_known_folders(path_from_text(target)), users_root)) {
        text += "\n    " + line;
    }
    return text;
}

bool is_restored(const RecordedProfile& profile) {
    return profile.readable && is_full_path(path_from_text(profile.path));
}

std::vector<std::string> profile_target_lines(const std::vector<RecordedProfile>& profiles,
                                              const Path& current_user_profile, const Path& users_root) {
    std::vector<std::string> lines;
    bool stopped = false;
    for (const RecordedProfile& profile : profiles) {
        // This test comes first, so a profile after the stopping point gets this line even if its
        // own record is unreadable too. A record without a path is shown by its name.
        if (stopped) {
            lines.push_back((profile.path.empty() ? profile.name : profile.path) +
                            ": not restored, as the restore stops before it.");
        } else if (!profile.readable) {
            lines.push_back(profile.name +
                            ": not restored, as its record in this backup cannot be read; the restore "
                            "stops there.");
        } else if (!is_restored(profile)) {
            lines.push_back(profile.name + ": not restored, as this backup records no full profile folder for it (\"" +
                            profile.path + "\"); the restore stops there.");
        } else if (!is_written(profile.path, current_user_profile, users_root)) {
            lines.push_back(profile.path + ": not restored, as it is not a profile folder of this PC.");
        } else {
            lines.push_back(target_with_places(profile.path, users_root));
        }
        // Updated after the line is chosen, so the profile that stops the restore gets its own
        // reason. A profile foreign to this PC does not stop it. With a foreign, an unreadable and
        // a good record in that order, the lines say: not a profile folder of this PC, record
        // cannot be read, restore stops before it.
        stopped = stopped || !is_restored(profile);
    }
    return lines;
}

std::string restore_lines(const Path& set, const std::string& created, const std::vector<std::string>& targets,
                          const std::vector<std::string>& not_copied) {
    std::string lines = backup_line(set, created) + "\nRestore to:";
    if (targets.empty()) lines += " no profile is recorded in this backup.";
    for (const std::string& target : targets) lines.append("\n").append(target);
    if (const std::string note = not_copied_note(not_copied); !note.empty()) lines.append("\n\n").append(note);
    return lines;
}


std::vector<Path> profiles_backed_up(ProfileScope scope, const Path& current_user_profile, const Path& users_root) {
    // Any scope other than all means just the current profile, and then users_root is not read. An
    // empty result, from a root that cannot be listed or found, makes left_out_of_backup return an
    // empty text.
    if (scope != ProfileScope::all) return {current_user_profile};
    try {
        return get_all_user_profiles(users_root);
    } catch (const OsError&) {
        return {};
    } catch (const UnknownUsersRootError&) {
        return {};
    }
}

std::string left_out_of_backup(const Path& backup_root, const std::vector<Path>& profiles) {
    if (profiles.empty()) return "";
    std::vector<KnownFolders> folders;
    for (const Path& profile : profiles) folders.push_back(find_known_folders(profile));
    return left_out_note(backup_exclusions(backup_root, std::nullopt), folders);
}

bool is_logged_in_profile(const std::string& recorded, const Path& current) {
    if (recorded == path_text(current)) return true;
    const auto recorded_id = file_id(path_from_text(recorded));
    return recorded_id && recorded_id == file_id(current);
}

std::string left_out_by_choice_line(const ItemChoice& items) {
    const std::string names = item_names(items, false);
    return names.empty() ? "" : "Left out (your choice): " + names + ".";
}

std::vector<RestoreItem> restore_items(const Path& set) {
    std::vector<RestoreItem> items;
    // The places are gathered before any item is made, because their number decides whether labels
    // carry the profile's name.
    std::vector<ProfileRecordPlace> places;
    try {
        const ReadManifest manifest = read_manifest(set);
        for (const ManifestField<ProfileRecord>& record : manifest.source_profiles.checked()) {
            // Stops at the first bad record instead of skipping it, so profiles after it are not
            // offered either, in line with a restore that stops there.
            if (!record.error.empty()) break;
            places.push_back(record_place(set, record.checked()));
        }
    } catch (const std::exception&) {
        // The restore itself says what is wrong with the manifest.
        return items;
    }
    for (const ProfileRecordPlace& place : places) {
        // With one profile the label is "Documents (1.2 MB)". With two or more it starts with the
        // owner, as in "alice: Documents (1.2 MB)".
        const std::string owner = places.size() > 1 ? place.name + ": " : "";
        const std::string data = path_text(place.data.filename());
        // The size is worked out by counting the files in the set, so building the items takes
        // longer for a large backup. The name field keeps the plain folder name that
        // apply_ticked_items needs, while the label is for display.
        const auto add = [&](const std::string& name, const std::string& shown, const Path& in_set) {
            std::string size;
            try {
                size = " (" + size_text(count_files_in_path(in_set).bytes) + ")";
            } catch (const std::exception&) {
                // Unread, it shows without a size; the restore reports what it cannot read.
            }
            items.push_back({.data_folder = data, .name = name, .label = owner + shown + size});
        };
        for (const std::string_view folder : PROFILE_FOLDERS) {
            const Path in_set = place.data / path_from_text(PROFILE_FOLDERS_DIR) / path_from_text(folder);
            if (is_folder(in_set)) add(std::string(folder), std::string(folder), in_set);
        }
        const Path loose = place.data / path_from_text(LOOSE_PROFILE_FILES_DIR);
        // An existing but empty folder of loose files gets no box. The folder test must come
        // first, so that a missing folder is not listed.
        if (is_folder(loose) && !list_folder(loose).empty()) add(std::string(LOOSE_FILES_NAME), "Loose files", loose);
    }
    return items;
}

std::vector<std::string> restore_item_labels(const std::vector<RestoreItem>& items) {
    std::vector<std::string> labels;
    for (const RestoreItem& item : items) labels.push_back(item.label);
    return labels;
}

bool nothing_ticked(const std::vector<RestoreItem>& items, const std::vector<bool>& ticked) {
    // The first test tells a set that offered no items from one where the person cleared them.
    // With items but an empty ticked list, none_of is true and the answer is yes.
    return !items.empty() && std::none_of(ticked.begin(), ticked.end(), [](bool tick) { return tick; });
}

void apply_ticked_items(const std::vector<RestoreItem>& items, const std::vector<bool>& ticked,
                        ProfileRestoreRequest& request) {
    // All ticked leaves the request as it came, without entries per profile. An empty ticked list
    // also takes this way out, as all_of is true for it.
    if (std::all_of(ticked.begin(), ticked.end(), [](bool tick) { return tick; })) return;
    for (std::size_t i = 0; i < items.size() && i < ticked.size(); ++i) {
        auto profile = std::find_if(request.profile_items.begin(), request.profile_items.end(),
                                    [&](const auto& entry) { return entry.first == items[i].data_folder; });
        // The entry is made before the tick is looked at, so a profile with no ticks is still
        // listed, with no folders and no loose files. If alice keeps Documents and bob keeps
        // nothing, the request holds alice with Documents and bob with an empty choice.
        if (profile == request.profile_items.end()) {
            profile = request.profile_items.insert(request.profile_items.end(),
                                                   {items[i].data_folder, {.folders = {}, .loose_files = false}});
        }
        if (!ticked[i]) continue;
        if (items[i].name == LOOSE_FILES_NAME) {
            profile->second.loose_files = true;
        } else {
            profile->second.folders.push_back(items[i].name);
        }
    }
}

}  // namespace vellmorn
