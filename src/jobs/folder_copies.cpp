#include "jobs/folder_copies.h"

#include "env/environment.h"
#include "env/fs_queries.h"
#include "jobs/profile_place.h"

#include <optional>

namespace vellmorn {

namespace {

// Whether the place is vouched for: the system named it for the user running the program,
// or the program runs as that user and the system's permissions hold.
bool followed(const KnownFolders& known) { return known.own_user || !runs_elevated(); }

CopyPlace usual_place(const KnownFolders& known, const Path& users_root, const KnownFolder& folder) {
    return profile_place(users_root, known.profile) / path_from_text(folder.name);
}

// A moved folder's place where a job may both read and write it: followed when vouched for,
// else reached without following a link (from the users root when it lies in the profile,
// else from the top of its drive); nothing for a place outside the profile that is not the
// profile's user's.
std::optional<CopyPlace> vouched_place(const KnownFolders& known, const Path& users_root, const KnownFolder& folder) {
    if (folder.disowned) return std::nullopt;
    if (followed(known)) return CopyPlace(folder.place);
    return unfollowed_place(users_root, known.profile, folder.place);
}

}  // namespace

CopyPlace reading_place(const KnownFolders& known, const Path& users_root, const KnownFolder& folder) {
    if (folder.plain) return usual_place(known, users_root, folder);
    if (const auto place = vouched_place(known, users_root, folder)) return *place;
    return usual_place(known, users_root, folder);
}

std::vector<FolderCopy> backup_folder_copies(const KnownFolders& known, const Path& users_root,
                                             const CopyPlace& set_folders) {
    std::vector<FolderCopy> copies;
    for (const KnownFolder& folder : known.folders) {
        FolderCopy copy{.name = folder.name,
                        .from = reading_place(known, users_root, folder),
                        .to = set_folders.inside(path_from_text(folder.name))};
        if (folder.in_onedrive) {
            copy.left_out = true;
            copy.note = onedrive_note(folder);
        } else if (folder.disowned) {
            copy.note = disowned_text(known, folder) + ": not backed up";
            copy.note_warns = true;
            if (is_folder(copy.from.path())) copy.note += "; " + path_text(copy.from.path()) + " was backed up instead";
            copy.note += ".";
        } else if (!folder.plain) {
            copy.missing_note = folder.name + " of " + path_name(known.profile) + " is set to " +
                                path_text(folder.place) + ", which was not found: nothing of it was backed up.";
        }
        copies.push_back(std::move(copy));
    }
    return copies;
}

std::vector<FolderCopy> restore_folder_copies(const KnownFolders& known, const Path& users_root,
                                              const CopyPlace& set_folders) {
    std::vector<FolderCopy> copies;
    for (const KnownFolder& folder : known.folders) {
        FolderCopy copy{.name = folder.name,
                        .from = set_folders.inside(path_from_text(folder.name)),
                        .to = usual_place(known, users_root, folder)};
        if (!folder.plain) {
            if (const auto place = vouched_place(known, users_root, folder)) {
                copy.to = *place;
            } else {
                copy.note =
                    disowned_text(known, folder) + ": it was restored into " + path_text(copy.to.path()) + " instead.";
            }
        }
        copies.push_back(std::move(copy));
    }
    return copies;
}

std::vector<std::string> restore_place_lines(const KnownFolders& known, const Path& users_root) {
    std::vector<std::string> lines;
    const std::vector<FolderCopy> copies = restore_folder_copies(known, users_root, CopyPlace(Path()));
    for (std::size_t i = 0; i < copies.size(); ++i) {
        if (known.folders[i].plain) continue;
        std::string line = copies[i].name + ": " + path_text(copies[i].to.path());
        // OneDrive uploads what lands in its folders: the person may not want the whole backup there.
        if (known.folders[i].in_onedrive && copies[i].to.path() == known.folders[i].place) {
            line += " (kept by OneDrive: what is restored there is uploaded to OneDrive)";
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace vellmorn
