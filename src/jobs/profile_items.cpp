#include "jobs/profile_items.h"

#include "copy/profile_folders.h"
#include "env/fs_queries.h"

namespace vellmorn {

std::vector<std::string> copy_profile_folders(JobTally& tally, const ProfileItemsCopy& copy) {
    std::vector<std::string> copied;
    for (const std::string_view folder_name : PROFILE_FOLDERS) {
        const std::string folder(folder_name);
        const std::string item = copy.label + ":" + folder;
        const Path source = copy.folders_from / path_from_text(folder);
        if (!path_exists(source)) {
            tally.missing(item);
            continue;
        }
        tally.copy_item(item, std::string(copy.verb) + " " + copy.label + " - " + folder + "...", source,
                        copy.folders_to / path_from_text(folder), CopyMode::general, copy.excluded);
        copied.push_back(folder);
    }
    return copied;
}

std::vector<std::string> copy_loose_files(JobTally& tally, const ProfileItemsCopy& copy,
                                          const std::vector<Path>& entries, const Path& to) {
    const std::string item = copy.label + ":Loose Files";
    if (entries.empty()) {
        tally.missing(item);
        return {};
    }
    std::vector<std::string> names;
    bool partial = false;
    WrittenFiles written;
    for (const Path& entry : entries) {
        if (!is_file(entry)) continue;
        const std::string name = path_name(entry);
        const std::string status = std::string(copy.verb) + " " + copy.label + " - " + name + "...";
        const Path destination = to / entry.filename();
        names.push_back(name);
        if (written.holds(destination)) {
            tally.fail_part(status, entry, destination);
            partial = true;
            continue;
        }
        partial = !tally.copy_part(status, entry, destination, CopyMode::general, copy.excluded) || partial;
        written.add(destination);
    }
    tally.done(item, partial);
    return names;
}

}  // namespace vellmorn
