#pragma once
// The totals that size the progress bar of the two Chrome-only jobs (at least 1).

#include "copy/copy_engine.h"
#include "env/path.h"

#include <cstddef>

namespace vellmorn {

std::size_t count_total_chrome_backup_files(const Path& current_user_profile,
                                             const ExcludedFolder& excluded = std::nullopt);
std::size_t count_total_chrome_restore_files(const Path& backup_set);

}  // namespace vellmorn
