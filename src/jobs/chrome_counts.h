#pragma once
// The totals that size the progress bar of the two Chrome-only jobs.

#include "copy/count.h"
#include "env/path.h"

namespace vellmorn {

FileCount count_total_chrome_backup_files(const Path& current_user_profile,
                                          const Exclusions& excluded = {},
                                          const CancelFlag* cancel = nullptr);
FileCount count_total_chrome_restore_files(const Path& backup_set, const CancelFlag* cancel = nullptr);

}  // namespace vellmorn
