#pragma once
// Small real trees and look-ups shared by the job tests.

#include "backupset/json_reader.h"
#include "backupset/json_value.h"
#include "backupset/set_layout.h"
#include "copy/file_record.h"
#include "env/folder_chain.h"
#include "env/path.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vellmorn::testing {

// How many names the file has on its volume (std::filesystem says 1 for any file on
// Windows).
inline std::uint64_t names_of(const Path& file) {
    return platform::FolderChain(file.parent_path(), false).stored_file(file.filename()).names;
}

// The only backup set folder directly under root (empty path when there is none or more).
inline Path only_set(const Path& root) {
    Path found;
    int count = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(root, ec)) {
        if (entry.is_directory()) {
            found = entry.path();
            ++count;
        }
    }
    return count == 1 ? found : Path();
}

// Rewrites the record of set as an earlier version wrote it, before checksums (version 1):
// the same facts of each file, without its checksum.
inline void write_record_without_checksums(const Path& set) {
    std::string earlier = "vellmorn file record 1\n";
    {
        const platform::FolderChain folder(set, false);
        read_file_record(folder, std::uint64_t{1} << 20, [&](const RecordedFile& file) {
            const platform::FileFacts& f = *file.source;
            for (const auto number : {std::int64_t(f.size), f.modified, f.changed, std::int64_t(f.id.volume),
                                      std::int64_t(f.id.index), std::int64_t(f.permissions), std::int64_t(f.owner),
                                      std::int64_t(f.group), std::int64_t(file.copy_index)}) {
                earlier += std::to_string(number) + " ";
            }
            earlier.append(file.path);
            earlier += '\0';
        });
    }
    write_file(set / path_from_text(FILE_RECORD_NAME), earlier);
}

// The manifest a backup wrote, as the JSON it holds.
inline JsonValue written_manifest(const Path& set) {
    return parse_json(read_file(set / path_from_text(MANIFEST_NAME)));
}

inline std::vector<std::string> strings_of(const JsonValue& array) {
    std::vector<std::string> out;
    for (const auto& item : array.as_array()) out.push_back(item.as_string());
    return out;
}

// Every file under root as its relative path text with "/" separators, sorted.
inline std::vector<std::string> files_under(const Path& root) {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::string text = path_text(entry.path().lexically_relative(root));
        std::replace(text.begin(), text.end(), '\\', '/');
        out.push_back(text);
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace vellmorn::testing
