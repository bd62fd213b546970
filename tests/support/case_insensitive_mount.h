#pragma once
// A folder where names that differ only in letter case are one name, as on a USB drive
// formatted exFAT: an exFAT image of the test's own on a loop device, mounted through
// FUSE (Debian's exfatprogs and exfat-fuse). It needs root, a loop device and /dev/fuse;
// where one is missing, why_not() says which. POSIX only.

#include "env/path.h"

#include <string>

namespace vellmorn::testing {

class CaseInsensitiveMount {
public:
    // Mounts at dir/mount, with the image beside it.
    explicit CaseInsensitiveMount(const Path& dir);
    ~CaseInsensitiveMount();
    CaseInsensitiveMount(const CaseInsensitiveMount&) = delete;
    CaseInsensitiveMount& operator=(const CaseInsensitiveMount&) = delete;

    bool mounted() const { return why_not_.empty(); }
    const std::string& why_not() const { return why_not_; }
    const Path& path() const { return mount_; }

private:
    Path mount_;
    std::string device_;
    std::string why_not_;
};

}  // namespace vellmorn::testing
