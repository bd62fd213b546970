#include "env/file_content_posix.h"

#include "env/errors.h"
#include "env/ownership.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace vellmorn::platform {

namespace {

// What one kernel copy call is asked for: small enough that a large file reports its
// progress and hears a stop several times a second, large enough to cost nothing.
constexpr std::size_t KERNEL_CHUNK = std::size_t{8} << 20;

// Errors after which copy_file_range cannot help but a plain read and write still may
// (another file system, no kernel support, a file system that refuses it).
bool needs_plain_copy(int error) {
    return error == EXDEV || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP || error == EINVAL ||
           error == EBADF || error == EPERM || error == ETXTBSY;
}

void write_all(int out, const char* data, std::size_t size, const PathOnDemand& dst) {
    while (size > 0) {
        const ssize_t written = write(out, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            throw_last_os_error("Could not write file", dst);
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void copy_by_reading(int in, int out, const PathOnDemand& src, const PathOnDemand& dst, const CopyControl& control) {
    std::vector<char> buffer(std::size_t{1} << 17);
    for (;;) {
        const ssize_t got = read(in, buffer.data(), buffer.size());
        if (got == 0) return;
        if (got < 0) {
            if (errno == EINTR) continue;
            throw_last_os_error("Could not read file", src);
        }
        write_all(out, buffer.data(), static_cast<std::size_t>(got), dst);
        control.copied(static_cast<std::uint64_t>(got));
    }
}

// Copies from the current offsets of both files, in the kernel where it can.
void copy_content(int in, int out, const struct stat& info, const PathOnDemand& src, const PathOnDemand& dst,
                  const CopyControl& control) {
    off_t copied = 0;
    for (;;) {
        const ssize_t done = copy_file_range(in, nullptr, out, nullptr, KERNEL_CHUNK, 0);
        if (done > 0) {
            copied += done;
            control.copied(static_cast<std::uint64_t>(done));
            // No call more to hear the end: a file that grew meanwhile fails the check after the copy.
            if (copied >= info.st_size) return;
            continue;
        }
        if (done == 0) {
            // Some file systems (procfs-like ones) report an empty copy for content they
            // cannot copy in the kernel.
            if (copied == 0 && info.st_size > 0) break;
            return;
        }
        if (errno == EINTR) continue;
        if (needs_plain_copy(errno)) break;
        throw_last_os_error("Could not copy file", src);
    }
    copy_by_reading(in, out, src, dst, control);
}

// Copies the bytes from offset up to end from in to the same place in out, in the kernel
// where it can; stops early when in ends sooner.
void copy_range(int in, int out, off_t offset, off_t end, const PathOnDemand& src, const PathOnDemand& dst,
                const CopyControl& control) {
    off_t in_offset = offset;
    off_t out_offset = offset;
    while (in_offset < end) {
        const auto wanted = static_cast<std::size_t>(std::min<off_t>(end - in_offset, KERNEL_CHUNK));
        const ssize_t done = copy_file_range(in, &in_offset, out, &out_offset, wanted, 0);
        if (done > 0) {
            control.copied(static_cast<std::uint64_t>(done));
            continue;
        }
        if (done == 0) return;
        if (errno == EINTR) continue;
        if (needs_plain_copy(errno)) break;
        throw_last_os_error("Could not copy file", src);
    }
    if (in_offset < end && lseek(out, in_offset, SEEK_SET) < 0) throw_last_os_error("Could not write file", dst);
    std::vector<char> buffer(std::size_t{1} << 17);
    while (in_offset < end) {
        const auto wanted = static_cast<std::size_t>(std::min<off_t>(end - in_offset, buffer.size()));
        const ssize_t got = pread(in, buffer.data(), wanted, in_offset);
        if (got == 0) return;
        if (got < 0) {
            if (errno == EINTR) continue;
            throw_last_os_error("Could not read file", src);
        }
        write_all(out, buffer.data(), static_cast<std::size_t>(got), dst);
        control.copied(static_cast<std::uint64_t>(got));
        in_offset += got;
    }
}

// Copies only the data ranges of a file with holes and gives the copy the same length, so
// that the holes stay holes. False, having written nothing, when the file system cannot
// tell data from holes.
bool copy_data_ranges(int in, int out, const PathOnDemand& src, const PathOnDemand& dst, const CopyControl& control) {
    off_t offset = 0;
    for (;;) {
        const off_t data = lseek(in, offset, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO) break;  // nothing but a hole after offset
            if (offset == 0 && (errno == EINVAL || errno == EOPNOTSUPP)) return false;
            throw_last_os_error("Could not read file", src);
        }
        const off_t hole = lseek(in, data, SEEK_HOLE);
        if (hole < 0) throw_last_os_error("Could not read file", src);
        // A hole passed over is work done as much as bytes copied: the file's length was counted.
        control.copied(static_cast<std::uint64_t>(data - offset));
        copy_range(in, out, data, hole, src, dst, control);
        offset = hole;
    }
    const off_t length = lseek(in, 0, SEEK_END);
    if (length < 0) throw_last_os_error("Could not read file", src);
    if (length > offset) control.copied(static_cast<std::uint64_t>(length - offset));
    if (ftruncate(out, length) != 0) throw_last_os_error("Could not write file", dst);
    return true;
}

// A file takes fewer blocks than its length only when it has holes (or is compressed, which
// the range copy handles as well).
bool may_have_holes(const struct stat& info) { return info.st_blocks * 512 < info.st_size; }

void copy_metadata(int out, const struct stat& info, const struct stat& current, const PathOnDemand& dst,
                   const CopyControl& control) {
    give_ownership(out, info, &current, Target::made, control, dst);
    const timespec times[2] = {info.st_atim, info.st_mtim};
    if (futimens(out, times) != 0) throw_last_os_error("Could not set times of file", dst);
}

// Reads from offset until buffer is full or the file ends; gives the bytes read.
std::size_t read_at(int fd, char* buffer, std::size_t size, off_t offset, const PathOnDemand& path) {
    std::size_t filled = 0;
    while (filled < size) {
        const ssize_t got = pread(fd, buffer + filled, size - filled, offset + static_cast<off_t>(filled));
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            throw_last_os_error("Could not read file", path);
        }
        filled += static_cast<std::size_t>(got);
    }
    return filled;
}

// Whether both files, each of size bytes, hold the same bytes, read side by side up to the
// first difference; no read more to hear where they end. A destination that cannot be read
// counts as different: replacing it says what is wrong.
bool same_bytes(int a, int b, off_t size, const PathOnDemand& a_path, const PathOnDemand& b_path,
                const CopyControl& control) {
    constexpr off_t CHUNK = off_t{1} << 17;
    // As large as a chunk or the file, and never filled before it is read into: filling two
    // chunks for each small file took more time than comparing it.
    const auto buffer_size = static_cast<std::size_t>(std::max<off_t>(std::min(size, CHUNK), 1));
    const auto a_buffer = std::make_unique_for_overwrite<char[]>(buffer_size);
    const auto b_buffer = std::make_unique_for_overwrite<char[]>(buffer_size);
    for (off_t offset = 0; offset < size; offset += CHUNK) {
        control.check_cancel();
        const auto wanted = static_cast<std::size_t>(std::min(size - offset, CHUNK));
        // A file that ended sooner than its size said changed meanwhile: a copy finds out.
        if (read_at(a, a_buffer.get(), wanted, offset, a_path) != wanted) return false;
        std::size_t b_got = 0;
        try {
            b_got = read_at(b, b_buffer.get(), wanted, offset, b_path);
        } catch (const OsError&) {
            return false;
        }
        if (b_got != wanted || std::memcmp(a_buffer.get(), b_buffer.get(), wanted) != 0) return false;
    }
    return true;
}

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Whether a file read before and after is as it was: its change time moves with any write,
// even one that puts the modification time back.
bool unchanged(const struct stat& before, const struct stat& after) {
    return before.st_size == after.st_size && same_time(before.st_mtim, after.st_mtim) &&
           same_time(before.st_ctim, after.st_ctim);
}

// Gives the file open as fd the owner and permission bits the rule gives a copy of source,
// and source's times, where they differ from current's.
void update_metadata(int fd, const struct stat& source, const struct stat& current, const PathOnDemand& dst,
                     const CopyControl& control) {
    give_ownership(fd, source, &current, Target::kept, control, dst);
    if (!same_time(source.st_atim, current.st_atim) || !same_time(source.st_mtim, current.st_mtim)) {
        const timespec times[2] = {source.st_atim, source.st_mtim};
        if (futimens(fd, times) != 0) throw_last_os_error("Could not set times of file", dst);
    }
}

}  // namespace

FileId id_of_stat(const struct stat& info) {
    return FileId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

FileFacts facts_of_stat(const struct stat& info) {
    constexpr std::int64_t NANO = 1'000'000'000;
    return FileFacts{.id = id_of_stat(info),
                     .size = static_cast<std::uint64_t>(info.st_size),
                     .modified = info.st_mtim.tv_sec * NANO + info.st_mtim.tv_nsec,
                     .changed = info.st_ctim.tv_sec * NANO + info.st_ctim.tv_nsec,
                     .permissions = static_cast<std::uint32_t>(info.st_mode & 07777),
                     .owner = info.st_uid,
                     .group = info.st_gid};
}

namespace {

const Ownership& ownership_rule(const CopyControl& control) {
    static const Ownership kept = Ownership::kept();
    return control.ownership != nullptr ? *control.ownership : kept;
}

GivenOwnership given_ownership(const struct stat& source, const CopyControl& control) {
    return ownership_rule(control).given({source.st_uid, source.st_gid}, source.st_mode, S_ISDIR(source.st_mode));
}

}  // namespace

mode_t creation_mode(const struct stat& source, bool unnamed, const CopyControl& control) {
    const GivenOwnership given = given_ownership(source, control);
    return unnamed || !given.owner || given.writers_own ? given.mode & 0777 : S_IRUSR | S_IWUSR;
}

void give_ownership(int fd, const struct stat& source, const struct stat* current, Target target,
                    const CopyControl& control, const PathOnDemand& dst) {
    const GivenOwnership given = given_ownership(source, control);
    if (target == Target::kept && !given.from_source) return;
    const bool folder = S_ISDIR(source.st_mode);
    const Ownership& rule = ownership_rule(control);
    const char* what = folder ? "folder" : "file";
    const bool new_owner = given.owner && (current == nullptr || given.owner->user != current->st_uid ||
                                           given.owner->group != current->st_gid);
    if (new_owner && fchown(fd, given.owner->user, given.owner->group) != 0) {
        // A drive without owners (FAT, exFAT) refuses every one: the job goes on without.
        if (errno != EPERM && errno != EINVAL && errno != EOPNOTSUPP && errno != ENOSYS) {
            throw_last_os_error(std::string("Could not set the owner of ") + what, dst);
        }
        rule.owners_refused();
    }
    // A change of owner clears the set-user-ID and set-group-ID bits: the mode follows it.
    if ((new_owner || current == nullptr || given.mode != (current->st_mode & 07777)) && fchmod(fd, given.mode) != 0) {
        throw_last_os_error(std::string("Could not set permissions of ") + what, dst);
    }
}

bool keep_identical_open_file(const SourceFile& in, const FileDescriptor& existing, const PathOnDemand& src,
                              const PathOnDemand& dst, const CopyControl& control) {
    const struct stat& source = in.info;
    struct stat current {};
    // A file with other names is replaced, never changed in place: its owner, permissions
    // and times are those of every name, some perhaps in another user's folders.
    if (fstat(existing.get(), &current) != 0 || !S_ISREG(source.st_mode) || !S_ISREG(current.st_mode) ||
        source.st_size != current.st_size || current.st_nlink > 1) {
        return false;
    }
    if (!same_bytes(in.fd.get(), existing.get(), source.st_size, src, dst, control)) return false;
    // A source written meanwhile is copied instead, which finds out what it holds now.
    struct stat after {};
    if (fstat(in.fd.get(), &after) != 0 || !unchanged(source, after)) return false;
    // Reading may have moved its access time: compare with what it is now. A file whose
    // times or permissions this user may not set (another's, though writable) is replaced
    // instead, as it would have been.
    if (fstat(existing.get(), &current) != 0) return false;
    try {
        update_metadata(existing.get(), source, current, dst, control);
    } catch (const OsError&) {
        return false;
    }
    control.report(static_cast<std::uint64_t>(source.st_size));
    return true;
}

void copy_open_file(const SourceFile& in, FileDescriptor& out, const PathOnDemand& src, const PathOnDemand& dst,
                    const CopyControl& control) {
    const struct stat& info = in.info;
    if (!S_ISREG(info.st_mode)) throw_os_error(not_an_ordinary_file_error(), "Could not copy file", src);
    if (!may_have_holes(info) || !copy_data_ranges(in.fd.get(), out.get(), src, dst, control)) {
        copy_content(in.fd.get(), out.get(), info, src, dst, control);
    }
    // Written meanwhile: the copy may hold part old, part new.
    struct stat after {};
    if (fstat(in.fd.get(), &after) != 0) throw_last_os_error("Could not read file", src);
    if (!unchanged(info, after)) throw_os_error(changed_while_copied_error(), "Could not copy file", src);
    // What the new file already is needs no call to set.
    struct stat current {};
    if (fstat(out.get(), &current) != 0) throw_last_os_error("Could not write file", dst);
    copy_metadata(out.get(), info, current, dst, control);
    if (control.told != nullptr) *control.told = {.source = facts_of_stat(info), .copy = id_of_stat(current)};
}

}  // namespace vellmorn::platform
