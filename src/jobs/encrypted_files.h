#pragma once
// Whether profiles hold encrypted (EFS) files, asked before a backup to a drive that cannot
// keep them encrypted: only then does the backup question ask what becomes of them.

#include "env/path.h"

#include <chrono>
#include <vector>

namespace vellmorn {

enum class EncryptedFiles {
    none,     // every folder was searched and no file is encrypted
    some,     // at least one file is
    unknown,  // the search ran out of time first
};

// How long the window waits for the answer before it asks anyway.
inline constexpr std::chrono::milliseconds ENCRYPTED_SEARCH_TIME{1500};

// Searches the folders below each of tops, links never followed, until an encrypted file
// is found or the time is up. A folder that cannot be read is passed over: the backup
// itself lists what it cannot read.
EncryptedFiles find_encrypted_files(const std::vector<Path>& tops, std::chrono::steady_clock::duration time);

}  // namespace vellmorn
