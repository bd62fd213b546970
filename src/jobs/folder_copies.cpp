#include "jobs/folder_copies.h"

#include "env/environment.h"
#include "jobs/profile_place.h"

#include <iterator>
#include <optional>

namespace vellmorn {

namespace {

Path normalized(const Path& path) { return path_from_text(path_text(path)); }

// place reached from base without following anything below base; place lies inside base.
CopyPlace below(const Path& base, const Path& place) {
    const Path from = normalized(base);
    const Path to = normalized(place);
    const auto skip = std::distance(from.begin(), from.end());
    Path rest;
    auto part = to.begin();
    std::advance(part, skip);
    for (; part != to.end(); ++part) rest /= *part;
    return {from, rest};
}

// Where nothing below is followed for a place outside the profile: its drive's root, or on
// Windows the share of a network path (\\server\share: a server's root is no folder).
Path volume_top(const Path& place) {
    const std::string text = path_text(place);
    if (NATIVE_PATH_STYLE == PathStyle::windows && text.starts_with("\\\\")) {
        const std::size_t server_end = text.find('\\', 2);
        const std::size_t share_end = server_end == std::string::npos ? server_end : text.find('\\', server_end + 1);
        return path_from_text(text.substr(0, share_end));
    }
    return place.root_path();
}

// Whether the place is vouched for: the system named it for the user running the program,
// or the program runs as that user and the system's permissions hold.
bool followed(const KnownFolders& known) { return known.own_user || !runs_elevated(); }

CopyPlace usual_place(const KnownFolders& known, const KnownFolder& folder) {
    return profile_place(known.profile) / path_from_text(folder.name);
}

// A moved folder's place where a job may both read and write it: followed when vouched for,
// else reached from the users root when it lies in the profile; nothing for a place
// elsewhere that no one vouches for.
std::optional<CopyPlace> vouched_place(const KnownFolders& known, const KnownFolder& folder) {
    if (followed(known)) return CopyPlace(folder.place);
    if (lies_inside(folder.place, known.profile) && known.profile.has_parent_path()) {
        return below(known.profile.parent_path(), folder.place);
    }
    return std::nullopt;
}

}  // namespace

CopyPlace reading_place(const KnownFolders& known, const KnownFolder& folder) {
    if (folder.plain) return usual_place(known, folder);
    if (const auto place = vouched_place(known, folder)) return *place;
    return below(volume_top(folder.place), folder.place);
}

std::vector<FolderCopy> backup_folder_copies(const KnownFolders& known, const CopyPlace& set_folders) {
    std::vector<FolderCopy> copies;
    for (const KnownFolder& folder : known.folders) {
        FolderCopy copy{.name = folder.name,
                        .from = reading_place(known, folder),
                        .to = set_folders.inside(path_from_text(folder.name))};
        if (folder.in_onedrive) {
            copy.left_out = true;
            copy.note = onedrive_note(folder);
        } else if (!folder.plain) {
            copy.missing_note = folder.name + " of " + path_name(known.profile) + " is set to " +
                                path_text(folder.place) + ", which was not found: nothing of it was backed up.";
        }
        copies.push_back(std::move(copy));
    }
    return copies;
}

std::vector<FolderCopy> restore_folder_copies(const KnownFolders& known, const CopyPlace& set_folders) {
    std::vector<FolderCopy> copies;
    for (const KnownFolder& folder : known.folders) {
        FolderCopy copy{.name = folder.name,
                        .from = set_folders.inside(path_from_text(folder.name)),
                        .to = usual_place(known, folder)};
        if (!folder.plain) {
            if (const auto place = vouched_place(known, folder)) {
                copy.to = *place;
            } else {
                copy.note = folder.name + " of " + path_name(known.profile) + " is at " + path_text(folder.place) +
                            ", outside the profile folder: it was restored into " + path_text(copy.to.path()) +
                            ", as an elevated restore writes only inside the profile.";
            }
        }
        copies.push_back(std::move(copy));
    }
    return copies;
}

std::vector<std::string> restore_place_lines(const KnownFolders& known) {
    std::vector<std::string> lines;
    const std::vector<FolderCopy> copies = restore_folder_copies(known, CopyPlace(Path()));
    for (std::size_t i = 0; i < copies.size(); ++i) {
        if (!known.folders[i].plain) lines.push_back(copies[i].name + ": " + path_text(copies[i].to.path()));
    }
    return lines;
}

}  // namespace vellmorn
