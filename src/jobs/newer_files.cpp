#include "jobs/newer_files.h"

#include "backupset/manifest_reader.h"
#include "backupset/set_layout.h"
#include "copy/copy_engine.h"
#include "copy/copy_types.h"
#include "copy/rules.h"
#include "env/environment.h"
#include "env/errors.h"
#include "env/file_data.h"
#include "env/file_reading.h"
#include "env/folder_chain.h"
#include "env/fs_queries.h"
#include "env/known_folders.h"
#include "env/machine_profiles.h"
#include "env/profile_folders.h"
#include "jobs/folder_copies.h"
#include "jobs/profile_place.h"
#include "jobs/profile_records.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace vellmorn {

namespace {

using platform::FolderChain;

// Looks at the destination of every file of a set's folder, and adds those newer on this PC
// with other content to found until it holds limit of them.
class Search {
public:
    Search(CopyMode mode, std::size_t limit, NewerFiles& found) : mode_(mode), limit_(limit), found_(found) {}

    bool full() const { return found_.stopped; }

    // The files of from (and, with into_folders, of its folders at any depth) against those
    // of the same names in to. A place that cannot be opened holds nothing to look at: the
    // restore says what is wrong with it.
    void look(const CopyPlace& from, const CopyPlace& to, bool into_folders) {
        if (full()) return;
        try {
            const std::unique_ptr<FolderChain> source = open_place(from, false);
            const std::unique_ptr<FolderChain> destination = open_place(to, false);
            walk(*source, *destination, into_folders);
        } catch (const OsError&) {
            // Opening failed, or a folder was swapped while it was walked: the rest is passed over.
        }
    }

private:
    struct Level {
        std::vector<platform::FolderEntry> entries;
        std::size_t next = 0;
    };

    // Both chains move together, one level per folder; a folder with nothing of that name
    // at the destination is not entered, as nothing there can be newer. Iterative, so that
    // a deep tree does not deepen the call stack.
    void walk(FolderChain& from, FolderChain& to, bool into_folders) {
        std::vector<Level> levels;
        levels.push_back({from.list().value_or(std::vector<platform::FolderEntry>{})});
        while (!levels.empty() && !full()) {
            Level& level = levels.back();
            if (level.next == level.entries.size()) {
                levels.pop_back();
                if (!levels.empty()) {
                    from.leave();
                    to.leave();
                }
                continue;
            }
            // A copy: entering pushes a level, which may move this one.
            const platform::FolderEntry entry = level.entries[level.next++];
            const std::string name = native_name_text(entry.name);
            // A link in a set was not made by a backup: the restore fails it, and it leads nowhere here.
            if (entry.kind == platform::EntryKind::file) {
                if (!should_skip_file_name(name, mode_)) look_at_file(from, to, entry.name);
            } else if (entry.kind == platform::EntryKind::folder && into_folders &&
                       !should_skip_dir_name(name, mode_)) {
                if (std::optional<std::vector<platform::FolderEntry>> inside = enter(from, to, entry.name)) {
                    levels.push_back({std::move(*inside)});
                }
            }
        }
    }

    // Enters the folder name in both chains and lists it; nothing, with both chains where
    // they were, when the destination has no folder there or either cannot be entered.
    static std::optional<std::vector<platform::FolderEntry>> enter(FolderChain& from, FolderChain& to,
                                                                   const Path& name) {
        if (to.entry(name).state != platform::EntryState::folder) return std::nullopt;
        try {
            from.enter(name, false);
        } catch (const OsError&) {
            return std::nullopt;
        }
        // A folder met again below itself (a bind mount's loop) would never end.
        std::optional<std::vector<platform::FolderEntry>> entries;
        if (!from.above(from.id())) entries = from.list();
        if (entries) {
            try {
                to.enter(name, false);
                return entries;
            } catch (const OsError&) {
            }
        }
        from.leave();
        return std::nullopt;
    }

    void look_at_file(const FolderChain& from, const FolderChain& to, const Path& name) {
        try {
            const std::optional<platform::FileFacts> destination = platform::file_facts(to, name);
            if (!destination) return;
            const std::optional<platform::FileFacts> source = platform::file_facts(from, name);
            // Only the times are read for most files, as the restore tells a newer destination:
            // the content is compared only where they say the destination was written since.
            if (!source || !platform::modified_after(*destination, *source)) return;
            if (destination->size == source->size && same_bytes(from, to, name, source->size)) return;
        } catch (const OsError&) {
            // The backup's file cannot be read: the restore fails it, and keeps nothing.
            return;
        }
        found_.paths.push_back(to.path() / name);
        if (found_.paths.size() >= limit_) found_.stopped = true;
    }

    // Whether both files hold the same bytes. A destination that cannot be read differs, as
    // the restore finds it (and keeps it, being newer).
    static bool same_bytes(const FolderChain& from, const FolderChain& to, const Path& name, std::uint64_t size) {
        const ReadOnlyFile source(from, name);
        std::optional<ReadOnlyFile> destination;
        try {
            destination.emplace(to, name);
        } catch (const OsError&) {
            return false;
        }
        return platform::ByteComparer::for_file_of(size).same_bytes(
            source.reader(), destination->reader(), {.size = size, .unreadable_second_differs = true});
    }

    CopyMode mode_;
    std::size_t limit_;
    NewerFiles& found_;
};

}  // namespace

NewerFiles find_newer_files(const ProfileRestoreRequest& request, std::size_t limit) {
    NewerFiles found;
    // A restore into a folder of the person's choice writes into no profile, and one of parts
    // keeps what is newer as every restore does, saying so at its end.
    if (limit == 0 || request.into_folder || !request.parts.empty()) return found;
    Search search(CopyMode::general, limit, found);
    const Path& set = request.backup_set;
    // What the restore stops at (a manifest it cannot read, a broken record) ends the search
    // there too, with what was found before it.
    try {
        const ReadManifest manifest = read_manifest(set);
        const auto& records = manifest.source_profiles.checked();
        const bool onto_current = request.target == RestoreTarget::current;
        if (onto_current && !may_restore_onto_current_profile(manifest.profile_scope.checked(), records.size())) {
            return found;
        }
        for (const ManifestField<ProfileRecord>& record : records) {
            const ProfileRecordPlace place = record_place(set, record.checked());
            if (!onto_current && !is_full_path(place.target)) break;
            const Path& target = onto_current ? request.current_user_profile : place.target;
            // The profiles the restore passes over (profile_restore.cpp) have nothing written.
            if (!onto_current && request.users_root.empty() && !path_exists(target) && !has_account_profile(target)) {
                continue;
            }
            if (!onto_current && runs_elevated() &&
                !is_profile_of_this_machine(target, request.current_user_profile, request.users_root)) {
                continue;
            }
            if (link_on_the_way(request.users_root, target)) continue;
            const Path data = path_from_text(PROFILES_DIR) / place.data.filename();
            const KnownFolders folders = find_known_folders(target);
            const ItemChoice& items = request.items_of(place.data.filename());
            for (const FolderCopy& folder : restore_folder_copies(
                     folders, request.users_root, set_place(set, data / path_from_text(PROFILE_FOLDERS_DIR)))) {
                if (items.takes(folder.name)) search.look(folder.from, folder.to, true);
            }
            // Loose files go into the profile folder itself, nothing of their folders with them.
            if (items.loose_files) {
                search.look(set_place(set, data / path_from_text(LOOSE_PROFILE_FILES_DIR)),
                            profile_place(request.users_root, target), false);
            }
            if (search.full()) break;
        }
    } catch (const ManifestError&) {
    } catch (const ManifestFieldError&) {
    } catch (const OsError&) {
    }
    return found;
}

NewerFiles find_newer_files(const ChromeRestoreRequest& request, std::size_t limit) {
    NewerFiles found;
    if (limit == 0) return found;
    Search search(CopyMode::chrome, limit, found);
    // Into the logged-in user's Chrome folder, reached as the restore reaches it.
    search.look(set_place(request.backup_set, path_from_text(CHROME_USER_DATA_DIR)),
                profile_place({}, request.current_user_profile).inside(path_from_text(CHROME_RELATIVE_PATH)), true);
    return found;
}

}  // namespace vellmorn
