#pragma once
// A file is copied into a temporary file beside its destination and renamed over it
// when complete, so that an interrupted copy never leaves a truncated destination.

#include "env/folder_chain.h"
#include "env/path.h"

#include <string_view>

namespace vellmorn {

// A fresh name for the temporary file of the destination file name:
// ".<name>.vellmorn-partial-<tag>", with a long name cut short so that the result stays a
// valid name. The tag is random characters sealed with a check only this program makes.
Path partial_file_name(const Path& name);

// Whether a file name (text form) is such a name, its seal included: a temporary file that
// a killed copy left behind, never user data. A user's file that only looks like one is
// not.
bool is_partial_file_name(std::string_view name);

// Removes such leftovers among the files of the current folder of folder, quietly: what
// cannot be removed stays.
void remove_partial_files(const platform::FolderChain& folder);

}  // namespace vellmorn
