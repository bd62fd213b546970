/*
 * Builds and takes down the mount by running command line tools through the shell. The constructor
 * makes the image, attaches it to a loop device and mounts that device, and the first step that
 * fails sets why_not_ and ends the work. The destructor undoes whatever the two members say is
 * still in place.
 */
#include "support/case_insensitive_mount.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace vellmorn::testing {

namespace {

// "'text'" for the shell.
std::string quoted(const Path& path) {
    // Inside single quotes the shell treats only the quote itself as special, so each one closes
    // the text, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    std::string text = "'";
    for (const char c : path.native()) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
}

bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// The first line a command prints; empty when it fails.
std::string first_line(const std::string& command) {
    // The deleter is pclose, so every return below also closes the pipe and waits for the command.
    const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>/dev/null").c_str(), "r"), pclose);
    if (!pipe) return "";
    char line[256] = {};
    if (std::fgets(line, sizeof line, pipe.get()) == nullptr) return "";
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

}  // namespace

CaseInsensitiveMount::CaseInsensitiveMount(const Path& dir) : mount_(dir / "mount") {
    const Path image = dir / "exfat.img";
    std::filesystem::create_directories(mount_);
    if (!run("truncate -s 64M " + quoted(image) + " && mkfs.exfat " + quoted(image))) {
        why_not_ = "no exFAT image could be made (mkfs.exfat from exfatprogs)";
        return;
    }
    // With --show, losetup prints the device it picked, which is needed for mounting and for
    // detaching later.
    device_ = first_line("losetup --find --show " + quoted(image));
    if (device_.empty()) {
        why_not_ = "no loop device (losetup needs root and a loop device)";
        return;
    }
    if (!run("mount.exfat-fuse " + device_ + " " + quoted(mount_))) {
        why_not_ = "the exFAT image could not be mounted through FUSE (mount.exfat-fuse, /dev/fuse)";
        // Detached here and then forgotten, so the destructor does not detach it a second time.
        run("losetup --detach " + device_);
        device_.clear();
    }
}

CaseInsensitiveMount::~CaseInsensitiveMount() {
    // Unmounting comes first, because the file system still uses the loop device until then.
    if (mounted()) run("umount " + quoted(mount_));
    if (!device_.empty()) run("losetup --detach " + device_);
}

}  // namespace vellmorn::testing
