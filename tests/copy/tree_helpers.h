#pragma once
// Small helpers for the copy engine's tests: a listing of a tree that can be compared with
// the expected one.

#include "env/path.h"
#include "support/copy_record.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace vellmorn::testing {

// Every entry below root as a relative path with "/" separators; folders end in "/".
// Symbolic links are listed, never followed.
std::set<std::string> tree_listing(const Path& root);

// The total size of the files directly in a folder; files that vanish meanwhile count 0.
std::uintmax_t bytes_in_folder(const Path& folder);

// What a copy from src reported failed: each source as a "/"-separated path relative to src,
// with its reason.
std::map<std::string, std::string> failed_below(const CopyRecord& record, const Path& src);

// The entries of one folder whose name starts with ".<name>.vellmorn-partial-".
std::set<std::string> partial_files_of(const Path& folder, const std::string& name);

}  // namespace vellmorn::testing
