#include "jobs/previous_set.h"

#include "backupset/manifest_reader.h"
#include "copy/failure_reason.h"
#include "copy/set_linking.h"
#include "env/environment.h"
#include "env/owners.h"

#include <algorithm>

namespace vellmorn {

namespace {

// The profile paths a set's manifest records; nullopt when it cannot be read.
std::optional<std::vector<std::string>> recorded_profiles(const Path& set, SetKind kind) {
    ReadManifest manifest;
    try {
        manifest = read_manifest(set);
    } catch (const ManifestError&) {
        return std::nullopt;
    }
    if (kind == SetKind::chrome) return std::vector<std::string>{manifest.user_profile.value};
    std::vector<std::string> paths;
    for (const ManifestField<ProfileRecord>& record : manifest.source_profiles.value) {
        paths.push_back(record.value.profile_path);
    }
    return paths;
}

bool holds_them(const std::vector<std::string>& recorded, SetKind kind, const std::vector<std::string>& wanted) {
    const auto recorded_there = [&](const std::string& path) {
        return std::find(recorded.begin(), recorded.end(), path) != recorded.end();
    };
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
        if (elevated && (!set.vouched || !entry_owner(set.folder / path_from_text(FILE_RECORD_NAME)).vouched)) {
            continue;
        }
        const auto recorded = recorded_profiles(set.folder, kind);
        if (recorded && holds_them(*recorded, kind, profile_paths)) {
            return PreviousSet{set.folder, set.time.substr(0, 16)};
        }
    }
    return std::nullopt;
}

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

}  // namespace vellmorn
