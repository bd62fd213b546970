#pragma once
// The names one copy gives the entries of one destination folder. Where the file system
// takes names that differ only in letter case for one, "Dir" and "dir" of a source would
// become one folder and the second would merge into the first: such a second name is
// refused, and what the first wrote stays.

#include "env/path.h"

#include <memory>
#include <string>
#include <unordered_map>

namespace vellmorn {

class NameClaims {
public:
    explicit NameClaims(bool fold_case) : fold_case_(fold_case) {}

    // False when another name already claimed here differs from name only in letter case.
    bool claim(const Path& name);

private:
    bool fold_case_;
    // By the name in lower case; made at the first claim, as most folders of a deep tree
    // hold nothing but the next folder down.
    std::unique_ptr<std::unordered_map<std::string, Path>> claimed_;
};

}  // namespace vellmorn
