#pragma once
// Comparing originals with their copies, file by file and by content, under the rules a
// copy of them follows: the files the copy would take from the originals, and the files
// the copies hold. Reads only; writes and creates nothing.

#include "copy/copy_types.h"
#include "env/file_data.h"
#include "env/folder_chain.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace vellmorn {

// What a comparison found. Every path is the text form of the original's place, where
// the file is or was; a file that could not be read is listed only among the unreadable,
// with the system's message and its path.
struct Comparison {
    std::size_t identical = 0;
    std::vector<std::string> differ;
    std::vector<std::string> only_in_original;  // never copied, or new since the copy
    std::vector<std::string> only_in_copy;      // gone from the originals
    std::vector<std::string> unreadable;
};

class ComparisonRun {
public:
    // file_checked is called once for every file that a walk of either side takes; so the
    // total is the count of both sides.
    ComparisonRun(Comparison& result, std::function<void()> file_checked);

    // The folder tree at original against the one at copy under mode (a side that is not a
    // folder holds nothing): first every file that a copy of original would take, then
    // every file of copy that original lacks. A folder that
    // cannot be listed is listed among the unreadable. The excluded folder is left out of
    // the originals.
    void compare_trees(const Path& original, const Path& copy, CopyMode mode, const Exclusions& excluded);

    // The file name of original_folder against the file of that name in copy_folder, both
    // there, each read from its open folder.
    void compare_files(const platform::FolderChain& original_folder, const platform::FolderChain& copy_folder,
                       const Path& name);
    // A file that was never copied.
    void original_only(const Path& original);
    // The file name of copy_folder read in full, whose original (its place given) is gone.
    void copy_only(const Path& original_place, const platform::FolderChain& copy_folder, const Path& name);
    // A copy whose original was compared with it already: only counts as met.
    void copy_met();

private:
    // Walks the tree at top; a top that cannot be opened is listed among the unreadable.
    void walk(const Path& top, CopyMode mode, const Exclusions& excluded, class TreeVisitor& visitor);
    // Runs a read, listing an operating-system failure among the unreadable.
    template <typename Read>
    void reading(const Read& read);

    Comparison& result_;
    std::function<void()> file_checked_;
    // One for the whole run, so that its buffers are made once.
    platform::ByteComparer comparer_;
};

}  // namespace vellmorn
