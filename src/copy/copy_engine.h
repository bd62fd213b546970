#pragma once
// Copying a file or a folder tree under a copy mode: each file is written into a
// temporary file beside its destination and renamed into place when complete, never
// through a link, and a file that already holds the bytes is left as it is. A file whose
// copy fails with an operating-system error is reported with its reason and the copy goes
// on; a stop, a full destination and a destination folder that cannot be made end it.

#include "copy/copy_types.h"
#include "env/folder_chain.h"

#include <memory>

namespace vellmorn {

// Copies whatever src is to dst: a file (under the mode's file rule) or a folder tree,
// telling report of every file that it copies or that fails. Nothing is copied, and
// nothing reported, when src does not exist or is neither a file nor a folder; a link
// below src's followed part fails like a file.
//
// In a tree, every folder gets its copy, empty or not. A folder that cannot be listed
// fails whole; a destination folder that is a link (or lies below one), or whose place a
// file takes, is not written, and the files for it fail; so do the files of a folder whose
// name the destination takes for one already copied ("Dir" after "dir" on a FAT drive or
// on Windows). A file whose place a folder takes fails and the folder stays. A
// destination folder that cannot be made for any other reason raises
// OsError, running out of space raises it too, and a stop raises CopyCancelled, within
// the file being copied. Whichever ends the copy, it ends the same way (see
// copy_workers.h): no file starts after it, and the call returns only once no copy is
// under way, with no temporary file left behind.
void copy_item(const CopyPlace& src, const CopyPlace& dst, const CopyOptions& options, CopyReport& report);

// Opens place: its followed part as the system resolves it, then each name below it
// without following a link; create makes what is missing. Raises OsError.
std::unique_ptr<platform::FolderChain> open_place(const CopyPlace& place, bool create);

// Whether the existing folder at place takes names that differ only in letter case for
// one (see platform::names_fold_case); false when it cannot be opened.
bool destination_folds_case(const CopyPlace& place);

}  // namespace vellmorn
