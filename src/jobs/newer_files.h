#pragma once
// The files a restore would meet that were written on this PC since the backup: newer by
// their modification time and with other content. The restore keeps them unless told to
// replace them (ProfileRestoreRequest::replace_newer), so the window looks for them first
// and asks once what becomes of them. Only a look: nothing is written, not even times.

#include "env/path.h"
#include "jobs/jobs.h"

#include <cstddef>
#include <vector>

namespace vellmorn {

// A search stops after this many: a question names only a few, and a profile where far more
// changed since the backup says enough with "at least" that many.
inline constexpr std::size_t NEWER_FILES_LIMIT = 1000;

struct NewerFiles {
    std::vector<Path> paths;  // the destination files, in the order the restore meets them
    // The search ended at its limit: there may be more than paths holds.
    bool stopped = false;

    std::size_t count() const { return paths.size(); }
};

// The newer files of the profiles the restore writes, found the way it walks the set: each
// profile record of the manifest, its six folders into where they are now for the profile,
// its loose files into the profile folder. Never raises: what cannot be read or opened is
// passed over, and the restore itself says what is wrong with it.
NewerFiles find_newer_files(const ProfileRestoreRequest& request, std::size_t limit = NEWER_FILES_LIMIT);

// The same for a Chrome set: its Chrome data into the logged-in user's Chrome folder.
NewerFiles find_newer_files(const ChromeRestoreRequest& request, std::size_t limit = NEWER_FILES_LIMIT);

}  // namespace vellmorn
