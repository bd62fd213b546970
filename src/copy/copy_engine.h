#pragma once
// Copying files and folder trees under a copy mode. One progress step is reported for
// every file entry met; files whose copy fails with an operating-system error are
// recorded in the caller's list and the copy goes on.

#include "copy/rules.h"
#include "env/copy_control.h"
#include "env/file_id.h"
#include "env/path.h"

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_set>
#include <vector>

namespace vellmorn {

// Called once per file entry met, with the number of steps (always 1).
using ProgressCallback = std::function<void(int)>;

// Text forms of the source paths whose copy failed, in order of failure. Any
// operating-system error but running out of space puts a file here (in use, denied,
// vanished); people see the list as "Locked/In Use" and manifests keep it as locked_files.
using FailedFiles = std::vector<std::string>;

// A folder that no walk enters (the backup set being written); compared by identity.
using ExcludedFolder = std::optional<FileId>;

// The files that one copy has written into one folder. On a case-insensitive file system
// (Windows, a Windows share) "Case.txt" and "case.txt" name one file: the later must not
// replace what the earlier wrote, so it fails instead.
class WrittenFiles {
public:
    // Whether target is a file that this copy has already written, under any name.
    bool holds(const Path& target) const;
    void add(const Path& target);

private:
    std::unordered_set<FileId, FileIdHash> ids_;
};

// The error a file that would replace another file of the same copy fails with.
std::error_code name_collision_error();

// True for every operating-system error (std::system_error and what derives from it)
// but running out of space (is_out_of_space), which ends the copy.
bool is_locked_file_error(const std::exception& error);

// Copies one file, replacing dst atomically. Returns false (after recording src and
// reporting one step) when an operating-system error stopped it; raises anything else,
// running out of space and a stop asked for through control included, leaving no
// temporary file behind. control hears of the bytes and of the file's end.
bool copy_file_with_progress(const Path& src, const Path& dst, const ProgressCallback& progress_callback = {},
                             FailedFiles* locked_files = nullptr, const CopyControl& control = {});

// Copies a folder tree under mode. Returns false when at least one file failed. A
// destination folder that cannot be created raises OsError; a stop raises CopyCancelled
// before the next file, or within the file being copied.
bool copy_tree_with_progress(const Path& src, const Path& dst, const ProgressCallback& progress_callback = {},
                             FailedFiles* locked_files = nullptr, CopyMode mode = CopyMode::general,
                             const ExcludedFolder& excluded = std::nullopt, const CopyControl& control = {});

// Copies whatever src is: a file (under the mode's file rule) or a folder tree.
// nullopt when src does not exist or is neither a file nor a folder.
std::optional<bool> safe_copy_item(const Path& src, const Path& dst, const ProgressCallback& progress_callback = {},
                                   FailedFiles* locked_files = nullptr, CopyMode mode = CopyMode::general,
                                   const ExcludedFolder& excluded = std::nullopt, const CopyControl& control = {});

}  // namespace vellmorn
