/*
 * Copies a folder tree by letting walk_tree drive a visitor that creates the destination folders
 * and copies files into them. Files go to the folder entered last, so a folder must be entered
 * before its files are reported. A locked file does not stop the walk but makes the result false.
 */
#include "copy/copy_engine.h"
#include "copy/copy_file.h"
#include "copy/walk.h"
#include "env/environment.h"
#include "env/fs_queries.h"

namespace vellmorn {

namespace {

class TreeCopy final : public TreeVisitor {
public:
    TreeCopy(const Path& dst, const ProgressCallback& progress_callback, LockedFiles* locked_files)
        : dst_(dst), progress_callback_(progress_callback), locked_files_(locked_files) {}

    // Every visited folder gets its copy, empty or not; a failure here ends the tree copy.
    void enter_folder(const Path&, const Path& relative) override {
        // The root comes with an empty relative path and maps to dst_ itself; a/b maps to
        // dst_/a/b.
        destination_ = relative.empty() ? dst_ : dst_ / relative;
        ensure_folder(destination_);
    }

    void file(const Path& folder, const Path& name, bool taken) override {
        if (!taken) {
            if (progress_callback_) progress_callback_(1);
            return;
        }
        // One locked file clears complete for good, as no later success sets it again.
        if (!copy_one_file(folder / name, destination_ / name, progress_callback_, locked_files_, false)) complete = false;
    }

    bool complete = true;

private:
    const Path& dst_;
    const ProgressCallback& progress_callback_;
    LockedFiles* locked_files_;
    Path destination_;
};

}  // namespace

bool copy_tree_with_progress(const Path& src, const Path& dst, const ProgressCallback& progress_callback,
                             LockedFiles* locked_files, CopyMode mode, const ExcludedFolder& excluded) {
    // A missing source counts as a complete copy, and no destination folder is made.
    if (!path_exists(src)) return true;
    TreeCopy copy(dst, progress_callback, locked_files);
    walk_tree(src, mode, excluded, copy);
    return copy.complete;
}

}  // namespace vellmorn
