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
    // Whether id is that of a file this copy has already written, under any name.
    bool holds(const std::optional<FileId>& id) const { return id && ids_.contains(*id); }
    void add(const std::optional<FileId>& id) {
        if (id) ids_.insert(*id);
    }

private:
    std::unordered_set<FileId, FileIdHash> ids_;
};

// Where a copy reads or writes. followed is opened as the system resolves it: the caller
// vouches for every link in it (a folder that the user chose, or moved to another drive
// with a link). below is reached from there one name at a time without following any link,
// and so is everything a copy meets inside. A plain path is followed as a whole.
struct CopyPlace {
    Path followed;
    Path below;

    CopyPlace(Path path) : followed(std::move(path)) {}  // NOLINT(google-explicit-constructor)
    CopyPlace(Path followed_part, Path below_part)
        : followed(std::move(followed_part)), below(std::move(below_part)) {}

    Path path() const { return below.empty() ? followed : followed / below; }

    // The place of name inside this one: still followed while nothing lies below.
    CopyPlace operator/(const Path& name) const {
        return below.empty() ? CopyPlace(followed / name) : CopyPlace(followed, below / name);
    }
    // The place of name inside this one, never followed.
    CopyPlace inside(const Path& name) const { return {followed, below / name}; }
};

// What a copy does with a link it meets inside a tree or below a place: passes over it (a
// profile may hold links; they are not its data), or fails it like a locked file (a backup
// set never holds one, so a link there was planted).
enum class LinkRule { pass_over, fail };

// The error a file that would replace another file of the same copy fails with.
std::error_code name_collision_error();

// True for every operating-system error (std::system_error and what derives from it)
// but running out of space (is_out_of_space), which ends the copy.
bool is_locked_file_error(const std::exception& error);

// Copies one file, replacing dst atomically. Returns false (after recording src and
// reporting one step) when an operating-system error stopped it; raises anything else,
// running out of space and a stop asked for through control included, leaving no
// temporary file behind. control hears of the bytes and of the file's end. The file's own
// name at dst is never followed: a link there is not written through.
bool copy_file_with_progress(const CopyPlace& src, const CopyPlace& dst, const ProgressCallback& progress_callback = {},
                             FailedFiles* locked_files = nullptr, const CopyControl& control = {});

// Copies a folder tree under mode. Returns false when at least one file failed. A
// destination folder that cannot be created raises OsError; one that is a link (or lies
// below one) is not written through: the files for it fail. A stop raises CopyCancelled
// before the next file, or within the file being copied.
bool copy_tree_with_progress(const CopyPlace& src, const CopyPlace& dst, const ProgressCallback& progress_callback = {},
                             FailedFiles* locked_files = nullptr, CopyMode mode = CopyMode::general,
                             const ExcludedFolder& excluded = std::nullopt, LinkRule links = LinkRule::pass_over,
                             const CopyControl& control = {});

// Copies whatever src is: a file (under the mode's file rule) or a folder tree. nullopt
// when src does not exist or is neither a file nor a folder; a link below src's followed
// part fails like a locked file.
std::optional<bool> safe_copy_item(const CopyPlace& src, const CopyPlace& dst,
                                   const ProgressCallback& progress_callback = {}, FailedFiles* locked_files = nullptr,
                                   CopyMode mode = CopyMode::general, const ExcludedFolder& excluded = std::nullopt,
                                   LinkRule links = LinkRule::pass_over, const CopyControl& control = {});

}  // namespace vellmorn
