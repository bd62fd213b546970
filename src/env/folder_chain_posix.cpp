#include "env/folder_chain.h"

#include "env/environment.h"
#include "env/errors.h"
#include "env/file_data.h"
#include "env/file_descriptor_posix.h"
#include "env/volume_snapshot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <filesystem>
#include <string>
#include <utility>

namespace vellmorn::platform {

namespace {

// A file open for reading and what it was when it was opened; read through a snapshot, what
// a copy learns of its live file (facts_through_snapshot).
struct SourceFile {
    FileDescriptor fd;
    struct stat info;
    std::optional<FileFacts> learnt = std::nullopt;
};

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

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Whether a file read before and after is as it was: its change time moves with any write,
// even one that puts the modification time back.
bool unchanged(const struct stat& before, const struct stat& after) {
    return before.st_size == after.st_size && same_time(before.st_mtim, after.st_mtim) &&
           same_time(before.st_ctim, after.st_ctim);
}

// Raises the error of a failed creation of path in a folder that is open, so there: a name
// the file system refuses (exFAT answers ENOENT for "what?.txt", others EINVAL or EILSEQ)
// is said as such.
[[noreturn]] void throw_creation_error(std::string_view action, const PathOnDemand& path) {
    const int error = errno;
    if (error == ENOENT || error == EINVAL || error == EILSEQ) throw_os_error(name_not_allowed_error(), action, path);
    throw_os_error({error, std::generic_category()}, action, path);
}

// Folders of a chain that stay open below the top; deeper chains reopen the rest on the
// way back, so a chain thousands of folders deep holds no more handles than this.
constexpr std::size_t OPEN_FOLDERS = 24;

constexpr int FOLDER_FLAGS = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

FileId id_of_fd(int fd, const Path& path) {
    struct stat info {};
    if (fstat(fd, &info) != 0) throw_last_os_error("Could not read folder", path);
    return id_of_stat(info);
}

EntryKind kind_of_link(int dir_fd, const char* name) {
    struct stat target {};
    if (fstatat(dir_fd, name, &target, 0) == 0 && S_ISDIR(target.st_mode)) return EntryKind::link_to_folder;
    return EntryKind::link_to_other;
}

// The type comes from the directory entry; only links, and file systems that leave the
// type unknown, cost a stat.
EntryKind kind_of(int dir_fd, const dirent64& entry) {
    switch (entry.d_type) {
    case DT_DIR:
        return EntryKind::folder;
    case DT_LNK:
        return kind_of_link(dir_fd, entry.d_name);
    case DT_UNKNOWN:
        break;
    default:
        return EntryKind::file;
    }
    struct stat info {};
    if (fstatat(dir_fd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::file;
    if (S_ISDIR(info.st_mode)) return EntryKind::folder;
    if (S_ISLNK(info.st_mode)) return kind_of_link(dir_fd, entry.d_name);
    return EntryKind::file;
}

template <typename Folder>
void check_plain(const Path& name, const Folder& folder) {
    if (!is_plain_name(name)) throw_os_error(std::make_error_code(std::errc::invalid_argument), "Not a plain name", folder / name);
}

}  // namespace

struct FolderChain::Handles {
    struct Level {
        FileId id;
        int fd;  // -1 while closed to save handles
        // Whether its position may have moved from the start: listed, or shared with a chain
        // opened from it.
        bool read = false;
    };
    std::deque<Level> levels;  // grows by blocks, with no copy at twice the size

    ~Handles() {
        for (const Level& level : levels) {
            if (level.fd >= 0) ::close(level.fd);
        }
    }
    int current() const { return levels.back().fd; }
};

std::error_code link_error() { return std::make_error_code(std::errc::too_many_symbolic_link_levels); }

bool is_plain_name(const Path& name) {
    const std::string& text = name.native();
    return !text.empty() && text != "." && text != ".." && text.find('/') == std::string::npos &&
           text.find('\0') == std::string::npos;
}

FolderChain::FolderChain(const Path& top, bool create) : handles_(std::make_unique<Handles>()), path_(top) {
    if (create) ensure_folder(top);
    const int fd = open(top.c_str(), FOLDER_FLAGS);
    if (fd < 0) throw_last_os_error("Could not open folder", top);
    handles_->levels.push_back({FileId{}, fd});
    handles_->levels.back().id = id_of_fd(fd, top);
}

FolderChain::FolderChain(std::unique_ptr<Handles> handles, PathText path)
    : handles_(std::move(handles)), path_(std::move(path)) {}

FolderChain::~FolderChain() = default;

std::unique_ptr<FolderChain> FolderChain::open_here() const {
    const int fd = fcntl(handles_->current(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) throw_last_os_error("Could not open folder", path_.path());
    auto handles = std::make_unique<Handles>();
    // A duplicate shares its position with this chain's handle.
    handles->levels.push_back({id(), fd, true});
    handles_->levels.back().read = true;
    return std::unique_ptr<FolderChain>(new FolderChain(std::move(handles), path_.as_top()));
}

bool FolderChain::enter(const Path& name, bool create) {
    check_plain(name, path_);
    const int parent = handles_->current();
    // Nobody else enters a new folder before it has its owner and permissions.
    const bool made = create && mkdirat(parent, name.c_str(), S_IRWXU) == 0;
    if (create && !made && errno != EEXIST) throw_creation_error("Could not create folder", path_ / name);
    const int fd = openat(parent, name.c_str(), FOLDER_FLAGS | O_NOFOLLOW);
    if (fd < 0) {
        const int error = errno;
        // O_NOFOLLOW makes a link fail with ELOOP; say so whatever the system chose.
        struct stat info {};
        if (fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
            throw_os_error(link_error(), "Will not go through the link", path_ / name);
        }
        throw_os_error({error, std::generic_category()}, "Could not open folder", path_ / name);
    }
    struct stat opened {};
    if (fstat(fd, &opened) != 0) {
        const int error = errno;
        ::close(fd);
        throw_os_error({error, std::generic_category()}, "Could not read folder", path_ / name);
    }
    const FileId id = id_of_stat(opened);
    auto& levels = handles_->levels;
    levels.push_back({id, fd});
    // Keeps the top and the folders nearest the current one open.
    if (levels.size() > OPEN_FOLDERS + 1) {
        Handles::Level& far = levels[levels.size() - OPEN_FOLDERS - 1];
        if (far.fd >= 0 && &far != &levels.front()) {
            ::close(far.fd);
            far.fd = -1;
        }
    }
    path_.push(name);
    ++depth_;
    return made;
}

void FolderChain::leave() {
    auto& levels = handles_->levels;
    if (levels.size() < 2) return;
    Handles::Level& above = levels[levels.size() - 2];
    if (above.fd < 0) {
        // Made for a message only: a path thousands of folders deep is costly as a Path.
        const auto above_path = [this] {
            PathText above_text = path_;
            above_text.pop();
            return above_text.path();
        };
        const int fd = openat(handles_->current(), "..", FOLDER_FLAGS | O_NOFOLLOW);
        if (fd < 0) {
            const int error = errno;
            throw_os_error({error, std::generic_category()}, "Could not open folder", above_path());
        }
        above.fd = fd;  // the chain closes it from here on
        struct stat info {};
        if (fstat(fd, &info) != 0) {
            const int error = errno;
            throw_os_error({error, std::generic_category()}, "Could not read folder", above_path());
        }
        if (id_of_stat(info) != above.id) {
            throw_os_error(std::make_error_code(std::errc::no_such_file_or_directory),
                           "The folder was moved while it was being copied", above_path());
        }
    }
    ::close(levels.back().fd);
    levels.pop_back();
    path_.pop();
    --depth_;
}

std::optional<std::vector<FolderEntry>> FolderChain::list() const {
    // Read from the folder's own handle, which is used otherwise only relative to, never
    // for its position: back to the start unless it is there still. With getdents64 into a
    // buffer, as a DIR stream costs three more calls a folder.
    Handles::Level& level = handles_->levels.back();
    if (level.read && lseek(level.fd, 0, SEEK_SET) != 0) return std::nullopt;
    level.read = true;
    const int dir = level.fd;
    alignas(dirent64) std::array<char, 32768> buffer;
    std::vector<FolderEntry> entries;
    for (;;) {
        const ssize_t got = getdents64(dir, buffer.data(), buffer.size());
        if (got == 0) return entries;
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer.data() + at);
            at += entry->d_reclen;
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
            entries.push_back({Path(entry->d_name), kind_of(dir, *entry)});
        }
    }
}

FileId FolderChain::id() const { return handles_->levels.back().id; }

bool FolderChain::above(const FileId& id) const {
    const auto& levels = handles_->levels;
    return std::any_of(levels.begin(), levels.end() - 1, [&](const Handles::Level& level) { return level.id == id; });
}

namespace {

// The mount the entry name of the folder open as dir lies on ("" for the folder itself);
// nullopt where the kernel tells none (before Linux 5.8).
std::optional<std::uint64_t> mount_of(int dir, const char* name) {
    struct statx info {};
    const int flags = AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC | (*name == '\0' ? AT_EMPTY_PATH : 0);
    if (statx(dir, name, flags, STATX_MNT_ID, &info) != 0 || (info.stx_mask & STATX_MNT_ID) == 0) return std::nullopt;
    return info.stx_mnt_id;
}

// Whether the mounts of two open folders, or of a folder and an entry in it, differ. Where
// the kernel tells no mount, only another device counts.
bool other_mount(dev_t device, std::optional<std::uint64_t> mount, dev_t other_device,
                 std::optional<std::uint64_t> other) {
    return device != other_device || (mount && other && *mount != *other);
}

}  // namespace

bool FolderChain::on_top_mount() const {
    const Handles::Level& top = handles_->levels.front();  // never closed
    const Handles::Level& here = handles_->levels.back();
    return !other_mount(static_cast<dev_t>(top.id.volume), mount_of(top.fd, ""), static_cast<dev_t>(here.id.volume),
                        mount_of(here.fd, ""));
}

Entry FolderChain::entry(const Path& name) const {
    struct stat info {};
    if (fstatat(handles_->current(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return {};
        throw_last_os_error("Could not read", path_ / name);
    }
    const EntryState state = S_ISLNK(info.st_mode)   ? EntryState::link
                             : S_ISDIR(info.st_mode) ? EntryState::folder
                             : S_ISREG(info.st_mode) ? EntryState::file
                                                     : EntryState::other;
    return {state, id_of_stat(info)};
}

std::optional<std::uint64_t> FolderChain::size_of(const Path& name) const {
    struct stat info {};
    if (fstatat(handles_->current(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

FolderChain::StoredFile FolderChain::stored_file(const Path& name) const {
    struct stat info {};
    if (fstatat(handles_->current(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        throw_last_os_error("Could not read", path_ / name);
    }
    return {id_of_stat(info), static_cast<std::uint64_t>(info.st_size), static_cast<std::uint64_t>(info.st_nlink)};
}

namespace {

// Opens the file name of folder for reading, never through a link. Non-blocking, so that
// opening a named pipe does not wait for a writer.
FileDescriptor open_source_file(const FolderChain& folder, const Path& name) {
    const PathOnDemand src(folder.path_text(), name);
    check_plain(name, folder.path_text());
    const int fd = openat(folder.handles().current(), name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ELOOP) throw_os_error(link_error(), "Will not copy through the link", src);
        throw_last_os_error("Could not open file", src);
    }
    return FileDescriptor(fd);
}

// The same, with what the file is as it was opened.
SourceFile open_source(const FolderChain& folder, const Path& name) {
    SourceFile in{open_source_file(folder, name), {}};
    if (fstat(in.fd.get(), &in.info) != 0) throw_last_os_error("Could not read file", {folder.path_text(), name});
    return in;
}

// The file a copy reads: name of folder, or what control's snapshot shows of it. The live
// file is opened all the same: the snapshot serves only a file this account may read.
SourceFile open_source(const FolderChain& folder, const Path& name, const CopyControl& control) {
    SourceFile live = open_source(folder, name);
    if (control.snapshot == nullptr) return live;
    const PathOnDemand src(folder.path_text(), name);
    const std::optional<Path> frozen = control.snapshot->frozen(folder.path() / name);
    if (!frozen) return live;
    SourceFile in{FileDescriptor(open(frozen->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW)), {}};
    if (!in.fd.valid()) throw_last_os_error("Could not open the shadow copy of file", src);
    if (fstat(in.fd.get(), &in.info) != 0) throw_last_os_error("Could not read the shadow copy of file", src);
    if (!S_ISREG(in.info.st_mode)) throw_os_error(not_an_ordinary_file_error(), "Could not copy file", src);
    in.learnt = facts_through_snapshot(facts_of_stat(live.info), facts_of_stat(in.info),
                                       control.snapshot->keeps_change_times());
    return in;
}

}  // namespace

std::intptr_t open_for_reading(const FolderChain& folder, const Path& name) {
    return open_source_file(folder, name).release();
}

bool keep_if_identical(const FolderChain& from, const Path& name, const FolderChain& to, const Path& to_name,
                       const CopyControl& control) {
    const SourceFile in = open_source(from, name);
    const int fd = openat(to.handles().current(), to_name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    // What cannot be read here is replaced as usual, which says what is wrong.
    if (fd < 0) return false;
    const FileDescriptor existing(fd);
    const PathOnDemand src(from.path_text(), name);
    const PathOnDemand dst(to.path_text(), to_name);
    const struct stat& source = in.info;
    struct stat current {};
    // A file with other names is replaced, never changed in place: its owner, permissions
    // and times are those of every name, some perhaps in another user's folders.
    if (fstat(existing.get(), &current) != 0 || !S_ISREG(source.st_mode) || !S_ISREG(current.st_mode) ||
        source.st_size != current.st_size || current.st_nlink > 1) {
        return false;
    }
    const auto size = static_cast<std::uint64_t>(source.st_size);
    // A file restored from a set is checked as it is read: the same bytes may be damaged.
    std::optional<ChecksumMaker> checksum;
    if (control.expected_checksum) checksum.emplace();
    const FileReader first(in.fd.get(), src, checksum ? &*checksum : nullptr);
    if (!ByteComparer::for_file_of(size).same_bytes(first, FileReader(existing.get(), dst),
                                                    {.size = size, .unreadable_second_differs = true}, control)) {
        return false;
    }
    if (checksum) check_expected_checksum(control, checksum->finish(), src);
    // A source written meanwhile is copied instead, which finds out what it holds now.
    struct stat after {};
    if (fstat(in.fd.get(), &after) != 0 || !unchanged(source, after)) return false;
    // Reading may have moved its access time: compare with what it is now. A file whose
    // times or permissions this user may not set (another's, though writable) is replaced
    // instead, as it would have been.
    if (fstat(existing.get(), &current) != 0) return false;
    try {
        give_metadata(existing.get(), source, &current, Target::kept, control, dst);
    } catch (const OsError&) {
        return false;
    }
    control.report(size);
    return true;
}

namespace {

// An unnamed file gets its name through /proc, which any user may use; without /proc only
// with the right to reach a file by its descriptor alone, which is not taken for granted.
bool can_name_unnamed_files() {
    static const bool can = access("/proc/self/fd", X_OK) == 0;
    return can;
}

// Gives the unnamed file open as out the name temp in folder; false when temp is taken.
// Through the descriptor alone where the system lets the file's opener do that (Linux 6.10
// on; before, only with CAP_DAC_READ_SEARCH): a look-up through /proc for every file costs
// more than the rest of the naming.
bool name_unnamed_file(const FileDescriptor& out, int folder, const Path& temp, const PathOnDemand& dst) {
    static std::atomic<bool> by_descriptor{true};
    if (by_descriptor.load(std::memory_order_relaxed)) {
        if (linkat(out.get(), "", folder, temp.c_str(), AT_EMPTY_PATH) == 0) return true;
        if (errno == EEXIST) return false;
        // Refused is ENOENT; any other failure is met again through /proc, and said there.
        if (errno == ENOENT) by_descriptor.store(false, std::memory_order_relaxed);
    }
    const std::string self = "/proc/self/fd/" + std::to_string(out.get());
    if (linkat(AT_FDCWD, self.c_str(), folder, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno == EEXIST) return false;
    throw_creation_error("Could not create file", dst);
}

}  // namespace

namespace {

// Copies the regular file in (src) into the new, empty file out (dst): its bytes, then its
// owner, permission bits and times. Returns what it read of in and the identity of out,
// which its own looks at them gave. The caller closes out. Raises OsError when in is not a
// regular file, changed during the copy, or any step fails, and CopyCancelled when control
// asks to stop.
CopiedFile copy_open_file(const SourceFile& in, const FileDescriptor& out, const PathOnDemand& src,
                          const PathOnDemand& dst, const CopyControl& control) {
    const struct stat& info = in.info;
    if (!S_ISREG(info.st_mode)) throw_os_error(not_an_ordinary_file_error(), "Could not copy file", src);
    const std::optional<Checksum> checksum = copy_bytes(in.fd.get(), info, out.get(), src, dst, control);
    // Written meanwhile: the copy may hold part old, part new.
    struct stat after {};
    if (fstat(in.fd.get(), &after) != 0) throw_last_os_error("Could not read file", src);
    if (!unchanged(info, after)) throw_os_error(changed_while_copied_error(), "Could not copy file", src);
    if (checksum) check_expected_checksum(control, *checksum, src);
    // What the new file already is needs no call to set.
    struct stat current {};
    if (fstat(out.get(), &current) != 0) throw_last_os_error("Could not write file", dst);
    give_metadata(out.get(), info, &current, Target::made, control, dst);
    return {.source = in.learnt.value_or(facts_of_stat(info)), .copy = id_of_stat(current), .checksum = checksum};
}

// Copies in into a new file of folder that has no name until it is complete, then names
// it as: a copy killed meanwhile leaves nothing behind. nullopt, having written nothing,
// where the file system (or a missing /proc) allows no unnamed file; not written when as is
// taken.
std::optional<NewFile> copy_unnamed(const SourceFile& in, int folder, const Path& as, const PathOnDemand& src,
                                    const PathOnDemand& dst, const CopyControl& control) {
    if (!can_name_unnamed_files()) return std::nullopt;
    FileDescriptor out(openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, creation_mode(in.info, true, control)));
    if (!out.valid()) return std::nullopt;
    const CopiedFile learnt = copy_open_file(in, out, src, dst, control);
    if (!name_unnamed_file(out, folder, as, dst)) return NewFile{};
    // A delayed write error can surface only here.
    if (!out.close()) {
        const int error = errno;
        unlinkat(folder, as.c_str(), 0);
        throw_os_error({error, std::generic_category()}, "Could not write file", dst);
    }
    return NewFile{.written = true, .learnt = learnt};
}

// Copies in into the new file as of folder, which has that name while it is written and
// goes again when the copy fails; not written, having written nothing, when as is taken.
NewFile copy_named(const SourceFile& in, int folder, const Path& as, const PathOnDemand& src, const PathOnDemand& dst,
                   const CopyControl& control) {
    FileDescriptor out(openat(folder, as.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                              creation_mode(in.info, false, control)));
    if (!out.valid()) {
        if (errno == EEXIST) return {};
        throw_creation_error("Could not create file", dst);
    }
    try {
        const CopiedFile learnt = copy_open_file(in, out, src, dst, control);
        if (!out.close()) throw_last_os_error("Could not write file", dst);
        return {.written = true, .learnt = learnt};
    } catch (...) {
        if (out.valid()) out.close();
        unlinkat(folder, as.c_str(), 0);
        throw;
    }
}

}  // namespace

NewFile copy_to_new_file(const FolderChain& from, const Path& name, const FolderChain& to, const Path& temp,
                         const CopyControl& control) {
    const PathOnDemand src(from.path_text(), name);
    const SourceFile in = open_source(from, name, control);
    const PathOnDemand dst(to.path_text(), temp);
    const int folder = to.handles().current();
    if (std::optional<NewFile> copied = copy_unnamed(in, folder, temp, src, dst, control)) return *copied;
    return copy_named(in, folder, temp, src, dst, control);
}

std::optional<NewFile> copy_to_own_name(const FolderChain& from, const Path& name, const FolderChain& to,
                                        const Path& to_name, Unfinished unfinished, const CopyControl& control) {
    if (unfinished == Unfinished::hidden && !can_name_unnamed_files()) return std::nullopt;
    const SourceFile in = open_source(from, name, control);
    const PathOnDemand src(from.path_text(), name);
    const PathOnDemand dst(to.path_text(), to_name);
    if (unfinished == Unfinished::seen) return copy_named(in, to.handles().current(), to_name, src, dst, control);
    return copy_unnamed(in, to.handles().current(), to_name, src, dst, control);
}

void give_folder_metadata(const FolderChain& from, const FolderChain& made, const CopyControl& control) {
    struct stat source {};
    if (fstat(from.handles().current(), &source) != 0) throw_last_os_error("Could not read folder", from.path());
    give_metadata(made.handles().current(), source, nullptr, Target::made, control, PathOnDemand(made.path_text()));
}

void check_replaceable(const FolderChain& folder, const Path& name) {
    if (faccessat(folder.handles().current(), name.c_str(), W_OK, AT_SYMLINK_NOFOLLOW) == 0) return;
    if (errno == ENOENT) return;  // nothing there to replace
    throw_last_os_error("Could not replace file", folder.path() / name);
}

void replace_file(const FolderChain& folder, const Path& from, const Path& to) {
    const int fd = folder.handles().current();
    if (renameat(fd, from.c_str(), fd, to.c_str()) != 0) throw_last_os_error("Could not replace file", folder.path() / to);
}

Checksum checksum_of_file(const FolderChain& folder, const Path& name, const CopyControl& control) {
    const FileDescriptor file = open_source_file(folder, name);
    return read_checksum(FileReader(file.get(), PathOnDemand(folder.path_text(), name)), control);
}

std::string file_system_of(const FolderChain& folder) {
    struct statfs info {};
    if (fstatfs(folder.handles().current(), &info) != 0) return "";
    // The numbers Linux gives them (linux/magic.h, and the file systems' own).
    static constexpr std::pair<std::uint32_t, const char*> NAMES[] = {
        {0xEF53, "ext4"},      {0x58465342, "xfs"},      {0x9123683E, "btrfs"},    {0x01021994, "tmpfs"},
        {0xF2F52010, "f2fs"},  {0x2FC12FC1, "zfs"},      {0x3153464A, "jfs"},      {0x3434, "nilfs2"},
        {0xCA451A4E, "bcachefs"}, {0x52654973, "reiserfs"}, {0x794C7630, "overlay"}, {0x4D44, "vfat"},
        {0x2011BAB0, "exFAT"}, {0x65735546, "FUSE"},     {0x7366746E, "ntfs3"},    {0xFF534D42, "cifs"},
        {0xFE534D42, "smb2"},  {0x6969, "nfs"},
    };
    const auto type = static_cast<std::uint32_t>(info.f_type);
    for (const auto& [number, name] : NAMES) {
        if (number == type) return name;
    }
    char unknown[16];
    std::snprintf(unknown, sizeof unknown, "0x%X", type);
    return unknown;
}

void remove_file_quietly(const FolderChain& folder, const Path& name) {
    unlinkat(folder.handles().current(), name.c_str(), 0);
}

void remove_entry(const FolderChain& folder, const Path& name) {
    check_plain(name, folder.path());
    const int fd = folder.handles().current();
    struct stat info {};
    // A link is never a folder here: it goes as a file, whatever it leads to.
    const bool is_folder = fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
    if (unlinkat(fd, name.c_str(), is_folder ? AT_REMOVEDIR : 0) != 0) {
        const int error = errno;
        // What another drive or a file from elsewhere is mounted on answers EBUSY, as if in use.
        struct stat here {};
        if (error == EBUSY && fstat(fd, &here) == 0 && fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            other_mount(here.st_dev, mount_of(fd, ""), info.st_dev, mount_of(fd, name.c_str()))) {
            throw_os_error(another_mount_error(), "Will not remove what is mounted on", folder.path() / name);
        }
        throw_os_error({error, std::generic_category()},
                       is_folder ? "Could not remove folder" : "Could not remove file", folder.path() / name);
    }
}

bool names_fold_case(const FolderChain& folder) {
    const int fd = folder.handles().current();
    // Unique to this process and call, in lower case with an upper-case form.
    static std::atomic<unsigned> probes{0};
    const std::string name =
        ".vellmorn-case-probe-" + std::to_string(getpid()) + "-" + std::to_string(probes.fetch_add(1)) + "x";
    const int probe = openat(fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, S_IRUSR);
    if (probe < 0) return false;
    ::close(probe);
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
    struct stat info {};
    const bool folds = fstatat(fd, upper.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    unlinkat(fd, name.c_str(), 0);
    return folds;
}

}  // namespace vellmorn::platform

namespace vellmorn::platform {

std::optional<FileFacts> file_facts(const FolderChain& folder, const Path& name) {
    struct stat info {};
    if (fstatat(folder.handles().current(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return std::nullopt;
        throw_last_os_error("Could not read", folder.path() / name);
    }
    if (!S_ISREG(info.st_mode)) return std::nullopt;
    return facts_of_stat(info);
}

std::error_code link_file(const FolderChain& from, const Path& name, const FolderChain& to, const Path& to_name) {
    // Without AT_SYMLINK_FOLLOW a link at name gets the new name itself, never what it leads to.
    if (linkat(from.handles().current(), name.c_str(), to.handles().current(), to_name.c_str(), 0) == 0) return {};
    return {errno, std::generic_category()};
}

bool links_unsupported(std::error_code code) {
    if (code.category() != std::generic_category()) return false;
    // vfat and exFAT answer EPERM, some shares EOPNOTSUPP or ENOSYS; another volume EXDEV.
    const int error = code.value();
    return error == EPERM || error == EXDEV || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS;
}

namespace {

// Whether the caller may link any file, as the owner of every file may (CAP_FOWNER).
bool may_link_any_file() {
    __user_cap_header_struct header{.version = _LINUX_CAPABILITY_VERSION_3, .pid = 0};
    std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> data{};
    if (syscall(SYS_capget, &header, data.data()) != 0) return false;
    return (data[CAP_TO_INDEX(CAP_FOWNER)].effective & CAP_TO_MASK(CAP_FOWNER)) != 0;
}

// Whether protected hard links keep the caller from linking the file name of folder: it is
// another account's, the caller may not act as its owner, and it is no regular file the
// caller may read and write (or one that runs as its owner or group).
bool protected_from_linking(const FolderChain& folder, const Path& name) {
    struct stat info {};
    const int fd = folder.handles().current();
    if (fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (info.st_uid == geteuid() || may_link_any_file()) return false;
    const bool runs_as_owner =
        (info.st_mode & S_ISUID) != 0 || (info.st_mode & (S_ISGID | S_IXGRP)) == (S_ISGID | S_IXGRP);
    return !S_ISREG(info.st_mode) || runs_as_owner ||
           faccessat(fd, name.c_str(), R_OK | W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0;
}

// Whether the drive of folder gives a file of the caller's own a second name: an empty file
// made there, linked, and removed again with its link.
bool links_own_files(const FolderChain& folder) {
    const int fd = folder.handles().current();
    // Unique to this process and call.
    static std::atomic<unsigned> probes{0};
    const std::string name =
        ".vellmorn-link-probe-" + std::to_string(getpid()) + "-" + std::to_string(probes.fetch_add(1));
    const std::string second = name + "-linked";
    const int probe = openat(fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, S_IRUSR);
    if (probe < 0) return false;
    ::close(probe);
    const bool linked = linkat(fd, name.c_str(), fd, second.c_str(), 0) == 0;
    if (linked) unlinkat(fd, second.c_str(), 0);
    unlinkat(fd, name.c_str(), 0);
    return linked;
}

}  // namespace

std::optional<LinkRefusal> link_refusal(std::error_code code, const FolderChain& from, const Path& name,
                                        const FolderChain& to) {
    if (!links_unsupported(code)) return std::nullopt;
    // vfat and exFAT answer EPERM, and so do protected hard links, before the file system
    // is asked. Both folders are on one mount (another answers EXDEV first), so a file of
    // the caller's own that links there tells that the drive keeps links.
    if (code.value() == EPERM && protected_from_linking(from, name) && links_own_files(to)) {
        return LinkRefusal::other_account;
    }
    return LinkRefusal::drive_cannot_link;
}

}  // namespace vellmorn::platform
