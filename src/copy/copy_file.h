#pragma once
// The copy of one file with its progress step and locked-file accounting, shared by the
// single-file copy and the tree copy.

#include "copy/copy_engine.h"

namespace vellmorn {

// As copy_file_with_progress; with create_parent false the destination's folder is taken
// to exist already (the tree copy has just created it).
bool copy_one_file(const Path& src, const Path& dst, const ProgressCallback& progress_callback,
                   LockedFiles* locked_files, bool create_parent);

}  // namespace vellmorn
