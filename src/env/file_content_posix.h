#pragma once
// Copying one open file's content and metadata into another on POSIX; the folder chain
// opens both ends.

#include "env/copy_control.h"
#include "env/folder_chain.h"
#include "env/path.h"
#include "env/path_on_demand.h"

#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace vellmorn::platform {

// An owned file descriptor.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&&) = delete;
    bool valid() const { return fd_ >= 0; }
    int get() const { return fd_; }
    // Hands the descriptor over to the caller, who closes it.
    int release() { return std::exchange(fd_, -1); }
    // Closes now and reports the result: a delayed write error can surface only here.
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// A file open for reading and what it was when it was opened.
struct SourceFile {
    FileDescriptor fd;
    struct stat info;
};

FileId id_of_stat(const struct stat& info);
FileFacts facts_of_stat(const struct stat& info);

// Whether the file or folder that gets an owner and permission bits was made by the copy
// (it is given all that differs) or was there already (it is given what differs only when
// the rule's modes are the source's own).
enum class Target { made, kept };

// Gives the file or folder open as fd, a copy of one described by source, the owner and
// permission bits that control's ownership rule gives it (without one, source's own),
// setting only what differs from current when that is known. A destination that refuses
// owners is written without them, and the rule hears of it. Raises OsError on any other
// failure.
void give_ownership(int fd, const struct stat& source, const struct stat* current, Target target,
                    const CopyControl& control, const PathOnDemand& dst);

// The permission bits to make a copy of source with: those it ends with (but for the
// set-ID bits, which a change of owner would clear) where no one can open it until it is
// complete (an unnamed file) or where it keeps the owner it is made with; else the owner's
// alone until the copy gives it its owner.
mode_t creation_mode(const struct stat& source, bool unnamed, const CopyControl& control);

// Copies the regular file open as in (src names it in errors) into the new, empty file out
// (dst): the content, keeping holes, then owner and permission bits (give_ownership) and
// times; tells control.told what it read of in and the identity of out. The caller closes
// out. Raises OsError when in is not a regular file, changed during the copy, or any step
// fails, and CopyCancelled when control asks to stop; tells control the bytes as they are
// written.
void copy_open_file(const SourceFile& in, FileDescriptor& out, const PathOnDemand& src, const PathOnDemand& dst,
                    const CopyControl& control);

// Whether the regular file open as existing (dst) already holds the bytes of the one open
// as in (src): read side by side, stopping at the first difference. When it does, gives it
// the owner and permission bits a copy would get and the times of src where they differ
// and tells control its size; nothing else is written. False as well when those cannot be
// set. Raises OsError when src cannot be read, and CopyCancelled when control asks to stop.
bool keep_identical_open_file(const SourceFile& in, const FileDescriptor& existing, const PathOnDemand& src,
                              const PathOnDemand& dst, const CopyControl& control);

}  // namespace vellmorn::platform
