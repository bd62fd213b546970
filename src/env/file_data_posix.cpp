#include "env/file_data.h"

#include "env/errors.h"
#include "env/ownership.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace vellmorn::platform {

std::size_t FileReader::read_once(std::span<std::byte> buffer) const {
    for (;;) {
        const ssize_t count = ::read(static_cast<int>(file_), buffer.data(), buffer.size());
        if (count >= 0) return static_cast<std::size_t>(count);
        if (errno != EINTR) throw_last_os_error("Could not read file", shown_);
    }
}

namespace {

// What one kernel copy call is asked for: small enough that a large file reports its
// progress and hears a stop several times a second, large enough to cost nothing.
constexpr std::size_t KERNEL_CHUNK = std::size_t{8} << 20;

// What a copy through memory reads at a time.
constexpr std::size_t MEMORY_CHUNK = std::size_t{1} << 17;

// Errors after which copy_file_range cannot help but a plain read and write still may
// (another file system, no kernel support, a file system that refuses it).
bool needs_plain_copy(int error) {
    return error == EXDEV || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP || error == EINVAL ||
           error == EBADF || error == EPERM || error == ETXTBSY;
}

void write_all(int out, const std::byte* data, std::size_t size, const PathOnDemand& dst) {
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

// Copies what is left of in from where it stands, through memory.
void copy_by_reading(int in, int out, const PathOnDemand& src, const PathOnDemand& dst, const CopyControl& control) {
    const FileReader reader(in, src);
    std::vector<std::byte> buffer(MEMORY_CHUNK);
    for (;;) {
        const std::size_t got = reader.read(buffer);
        if (got == 0) return;
        write_all(out, buffer.data(), got, dst);
        control.copied(got);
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
    std::vector<std::byte> buffer(MEMORY_CHUNK);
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

// Copies only the data ranges of a file with holes, each by copy_data(data, hole), and gives
// the copy the same length, so that the holes stay holes; each hole passed over goes to
// pass_hole(bytes). False, having written nothing, when the file system cannot tell data
// from holes.
template <typename PassHole, typename CopyData>
bool copy_data_ranges(int in, int out, const PathOnDemand& src, const PathOnDemand& dst, const PassHole& pass_hole,
                      const CopyData& copy_data) {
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
        pass_hole(static_cast<std::uint64_t>(data - offset));
        copy_data(data, hole);
        offset = hole;
    }
    const off_t length = lseek(in, 0, SEEK_END);
    if (length < 0) throw_last_os_error("Could not read file", src);
    if (length > offset) pass_hole(static_cast<std::uint64_t>(length - offset));
    if (ftruncate(out, length) != 0) throw_last_os_error("Could not write file", dst);
    return true;
}

// A file takes fewer blocks than its length only when it has holes (or is compressed, which
// the range copy handles as well).
bool may_have_holes(const struct stat& info) { return info.st_blocks * 512 < info.st_size; }

// Copies size bytes of reader's file from where it stands to where out stands, through
// memory; stops early when the file ends sooner.
void copy_through(const FileReader& reader, int out, std::uint64_t size, std::span<std::byte> buffer,
                  const PathOnDemand& dst, const CopyControl& control) {
    while (size > 0) {
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, buffer.size()));
        const std::size_t got = reader.read(buffer.first(wanted));
        if (got == 0) return;
        write_all(out, buffer.data(), got, dst);
        control.copied(got);
        size -= got;
    }
}

// Copies in to out through memory, each byte read once for the copy and its checksum. A
// file with holes keeps them.
Checksum copy_with_checksum(int in, int out, const struct stat& info, const PathOnDemand& src,
                            const PathOnDemand& dst, const CopyControl& control) {
    ChecksumMaker checksum;
    const FileReader reader(in, src, &checksum);
    std::vector<std::byte> buffer(MEMORY_CHUNK);
    // A hole reads as zeros, and the checksum takes it so.
    const auto pass_hole = [&](std::uint64_t bytes) {
        checksum.add_zeros(bytes);
        control.copied(bytes);
    };
    const auto copy_data = [&](off_t data, off_t hole) {
        if (lseek(in, data, SEEK_SET) < 0) throw_last_os_error("Could not read file", src);
        if (lseek(out, data, SEEK_SET) < 0) throw_last_os_error("Could not write file", dst);
        copy_through(reader, out, static_cast<std::uint64_t>(hole - data), buffer, dst, control);
    };
    if (!may_have_holes(info) || !copy_data_ranges(in, out, src, dst, pass_hole, copy_data)) {
        copy_through(reader, out, std::numeric_limits<std::uint64_t>::max(), buffer, dst, control);
    }
    return checksum.finish();
}

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

const Ownership& ownership_rule(const CopyControl& control) {
    static const Ownership kept = Ownership::kept();
    return control.ownership != nullptr ? *control.ownership : kept;
}

GivenOwnership given_ownership(const struct stat& source, const CopyControl& control) {
    return ownership_rule(control).given({source.st_uid, source.st_gid}, source.st_mode, S_ISDIR(source.st_mode));
}

// Gives fd the owner and permission bits of the rule, where they differ from current's.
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

}  // namespace

std::optional<Checksum> copy_bytes(std::intptr_t in, const FileInfo& source, std::intptr_t out,
                                   const PathOnDemand& src, const PathOnDemand& dst, const CopyControl& control) {
    const int from = static_cast<int>(in);
    const int to = static_cast<int>(out);
    if (control.makes_checksum()) return copy_with_checksum(from, to, source, src, dst, control);
    // A hole passed over is work done as much as bytes copied: the file's length was counted.
    const auto pass_hole = [&](std::uint64_t bytes) { control.copied(bytes); };
    const auto copy_data = [&](off_t data, off_t hole) { copy_range(from, to, data, hole, src, dst, control); };
    if (!may_have_holes(source) || !copy_data_ranges(from, to, src, dst, pass_hole, copy_data)) {
        copy_content(from, to, source, src, dst, control);
    }
    return std::nullopt;
}

void give_metadata(std::intptr_t target, const FileInfo& source, const FileInfo* current, Target target_is,
                   const CopyControl& control, const PathOnDemand& shown) {
    const int fd = static_cast<int>(target);
    give_ownership(fd, source, current, target_is, control, shown);
    if (S_ISDIR(source.st_mode)) return;
    // A file kept takes the times only where its modification time differs. Its access
    // time is not compared: reading it to compare it may have moved that, and setting the
    // times would move its change time, which the next backup takes for a change.
    if (target_is == Target::kept && current != nullptr && same_time(source.st_mtim, current->st_mtim)) return;
    const timespec times[2] = {source.st_atim, source.st_mtim};
    if (futimens(fd, times) != 0) throw_last_os_error("Could not set times of file", shown);
}

std::uint32_t creation_mode(const FileInfo& source, bool unnamed, const CopyControl& control) {
    const GivenOwnership given = given_ownership(source, control);
    return unnamed || !given.owner || given.writers_own ? given.mode & 0777 : S_IRUSR | S_IWUSR;
}

}  // namespace vellmorn::platform
