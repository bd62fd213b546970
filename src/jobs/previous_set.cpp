/*
 * Finds the earlier backup set that a new one can link its unchanged files to, and words the notes
 * for when linking was refused or cut short. A candidate passes cheap checks on its listing first,
 * then the owner checks when elevated, and only then is its manifest read and its recorded
 * profiles compared with the wanted ones. The note functions only build text and change nothing on
 * disk.
 */
#include "jobs/previous_set.h"

#include "backupset/manifest_reader.h"
#include "copy/failure_reason.h"
#include "copy/set_linking.h"
#include "env/environment.h"
#include "env/owners.h"
#include "jobs/progress_text.h"

#include <algorithm>

namespace vellmorn {

namespace {

// The profile paths a set's manifest records; nullopt when it cannot be read.
std::optional<std::vector<std::string>> recorded_profiles(const Path& set, SetKind kind) {
    ReadManifest manifest;
    try {
        manifest = read_manifest(set);
    } catch (const ManifestError&) {
        // Kept apart from an empty list, so that one unreadable manifest only rules out its own
        // set and the search goes on.
        return std::nullopt;
    }
    // A Chrome set has its single profile in user_profile, while the other kinds list theirs in
    // source_profiles.
    if (kind == SetKind::chrome) return std::vector<std::string>{manifest.user_profile.value};
    std::vector<std::string> paths;
    for (const ManifestField<ProfileRecord>& record : manifest.source_profiles.value) {
        paths.push_back(record.value.profile_path);
    }
    return paths;
}

// Whether a set with these recorded profiles can serve a backup of the wanted ones. Paths are
// compared as exact text, in no particular order.
bool holds_them(const std::vector<std::string>& recorded, SetKind kind, const std::vector<std::string>& wanted) {
    const auto recorded_there = [&](const std::string& path) {
        return std::find(recorded.begin(), recorded.end(), path) != recorded.end();
    };
    // For every profile, one path in common is enough, so accounts may come and go between
    // backups: recorded A and B serves wanted B and C. Other kinds need the same profiles, so
    // recorded A and B does not serve wanted A alone. The empty test is needed because all_of is
    // true for an empty list.
    if (kind == SetKind::all_profiles) return std::any_of(wanted.begin(), wanted.end(), recorded_there);
    return !wanted.empty() && recorded.size() == wanted.size() &&
           std::all_of(wanted.begin(), wanted.end(), recorded_there);
}

}  // namespace

std::optional<PreviousSet> find_previous_set(const Path& backup_root, SetKind kind,
                                             const std::vector<std::string>& profile_paths) {
    // Elevated, a set another account could have written vouches for nothing: its record
    // would let that account decide what the new set holds.
    const bool elevated = runs_elevated();
    for (const ListedSet& set : list_backup_sets(backup_root)) {
        if (set.state != SetState::complete || set.kind != kind) continue;
        // The file record is checked apart from the set, since a file can have another owner than
        // the folder it is in.
        if (elevated && (!set.vouched || !entry_owner(set.folder / path_from_text(FILE_RECORD_NAME)).vouched)) {
            continue;
        }
        const auto recorded = recorded_profiles(set.folder, kind);
        if (recorded && holds_them(*recorded, kind, profile_paths)) {
            // Cuts the seconds: "2025-03-07 14:05:09" becomes "2025-03-07 14:05".
            return PreviousSet{set.folder, set.time.substr(0, 16)};
        }
    }
    return std::nullopt;
}

// Any refusal other than other_account is put down to the drive.
std::string links_refused_note(const Path& backup_root, platform::LinkRefusal why) {
    const std::string head = "Unchanged files were copied again, not linked to the previous backup: ";
    if (why == platform::LinkRefusal::other_account) {
        return head + "the system refuses to link files that another account made there (" + path_text(backup_root) +
               ").";
    }
    return head + "the drive of " + path_text(backup_root) + " cannot link them.";
}

std::string previous_record_note(const OsError& error) {
    return "The record of the previous backup's files could not be read (" + failure_reason(error) + ": " +
           path_text(error.path()) + "): every file was copied again.";
}

// The notes are independent of each other, so several can appear together; the result is empty
// when none applies.
std::vector<std::string> linking_notes(const SetLinking& linking, std::uint64_t damaged_copies) {
    std::vector<std::string> notes;
    if (linking.previous_without_checksums()) {
        notes.emplace_back(
            "The previous backup was made by an earlier version without checksums of its files: every file was "
            "copied again, and the next backup links from this one.");
    }
    if (const std::optional<std::string> file_system = linking.copied_for_change_times()) {
        // An empty name or one starting with "0x" is no name a person would know, so the note then
        // speaks of an unknown file system. "FAT32" would give "Files on the FAT32 drive".
        const bool known = !file_system->empty() && file_system->rfind("0x", 0) != 0;
        notes.push_back("Files on " + (known ? "the " + *file_system + " drive" : std::string("a drive whose file system this program does not know")) +
                        " were copied, not linked: its file system does not keep the time of a file's last change, "
                        "so a changed file could look unchanged.");
    }
    if (damaged_copies > 0) {
        notes.push_back(count_text(damaged_copies) + (damaged_copies == 1 ? " file" : " files") +
                        " of the previous backup no longer matched the checksums it recorded, and " +
                        (damaged_copies == 1 ? "was" : "were") +
                        " copied again: that backup is damaged. Check Backup in Backups... lists what it lost.");
    }
    return notes;
}

}  // namespace vellmorn
