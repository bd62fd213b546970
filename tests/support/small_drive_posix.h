#pragma once
// A small real drive for tests of a full or too small destination: a tmpfs of the size
// given, mounted on a new folder for the test's lifetime. Only root can mount one; mounted()
// says whether it is there, and error() why not.

#include "env/path.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace vellmorn::testing {

class SmallDrive {
public:
    SmallDrive(const Path& folder, const char* size) : folder_(folder) {
        std::filesystem::create_directories(folder);
        if (geteuid() != 0) {
            error_ = "only root can mount a file system";
            return;
        }
        const std::string options = std::string("size=") + size;
        mounted_ = mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
        if (!mounted_) error_ = std::strerror(errno);
    }
    ~SmallDrive() {
        if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallDrive(const SmallDrive&) = delete;
    SmallDrive& operator=(const SmallDrive&) = delete;
    bool mounted() const { return mounted_; }
    const std::string& error() const { return error_; }

private:
    Path folder_;
    bool mounted_ = false;
    std::string error_;
};

}  // namespace vellmorn::testing
