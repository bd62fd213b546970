#pragma once
// Working inside a folder tree relative to open folder handles. A copy opens its top as
// the system resolves it (the caller vouches for every link on the way there) and every
// name below it one at a time without following a link, so a folder or file that is
// swapped for a link while the copy runs is never followed, and no path grows past what
// the system takes in one call. Implemented per platform (folder_chain_posix.cpp,
// folder_chain_win32.cpp); what is done with the bytes and metadata of a file once it is
// open is the file-data layer's (file_data.h).

#include "env/checksum.h"
#include "env/copy_control.h"
#include "env/file_id.h"
#include "env/path.h"
#include "env/path_text.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vellmorn::platform {

// What a folder listing tells about one entry. Only a link is followed, to tell a link to
// a folder from a link to anything else (or to nothing). Windows junctions are links.
enum class EntryKind { file, folder, link_to_folder, link_to_other };

// Windows attributes of an entry whose data is not on this computer: a cloud placeholder
// (OneDrive, Dropbox, iCloud, Box) or a file moved to remote storage. Opening or reading it
// would download it, so the program does neither. Defined here as mingw-w64's headers lack
// some of them.
inline constexpr std::uint32_t ATTRIBUTE_OFFLINE = 0x1000;
inline constexpr std::uint32_t ATTRIBUTE_RECALL_ON_OPEN = 0x40000;
inline constexpr std::uint32_t ATTRIBUTE_RECALL_ON_DATA_ACCESS = 0x400000;
// An encrypted (EFS) file.
inline constexpr std::uint32_t ATTRIBUTE_ENCRYPTED = 0x4000;

struct FolderEntry {
    Path name;
    EntryKind kind;
    // As the listing gives them on Windows; 0 elsewhere.
    std::uint32_t attributes = 0;
    std::uint32_t reparse_tag = 0;

    // Its data lies only in the cloud (or remote storage): it is not opened, counted or
    // compared, and its pin state is left as the user set it.
    bool online_only() const {
        return (attributes & (ATTRIBUTE_OFFLINE | ATTRIBUTE_RECALL_ON_OPEN | ATTRIBUTE_RECALL_ON_DATA_ACCESS)) != 0;
    }
};

// What stands at a name, the name itself not followed.
enum class EntryState { absent, file, folder, link, other };

// What stands at a name and, when something does, its identity.
struct Entry {
    EntryState state = EntryState::absent;
    std::optional<FileId> id;
};

// The error of a link met where none may be followed.
std::error_code link_error();

// The open folders from a top folder down to the current one. Only the current folder and
// a few above it stay open; a folder above them is opened again from below on the way
// back and checked to be the one that was left, so the number of open handles stays small
// at any depth.
class FolderChain {
public:
    // Opens top as the system resolves it, links included; create makes it and its missing
    // parents first. Raises OsError.
    FolderChain(const Path& top, bool create);
    ~FolderChain();
    FolderChain(const FolderChain&) = delete;
    FolderChain& operator=(const FolderChain&) = delete;

    // Enters the subfolder name of the current folder without following a link (a link
    // raises OsError with link_error()); create makes it first when missing, on POSIX open
    // to its owner only until give_folder_metadata() says more. Gives whether it made it. A
    // plain name only: one holding a separator, a drive or a root raises. On failure the
    // chain stays where it was.
    bool enter(const Path& name, bool create);

    // Back to the folder above the current one (never above the top). Raises OsError when
    // the folder found there is no longer the one that was entered from.
    void leave();

    // Folders entered below the top.
    std::size_t depth() const { return depth_; }

    // A chain of its own whose top is the current folder, opened anew from this chain's
    // handle (never by path): for work in this folder that goes on while this chain moves
    // on. Safe to use from several threads as long as none of them enters or leaves it.
    std::unique_ptr<FolderChain> open_here() const;

    // The current folder's path (for people and messages; never used to reach it).
    Path path() const { return path_.path(); }
    // Its last name.
    Path name() const { return path_.name(); }
    // The same as text, for paths made only when a message needs one.
    const PathText& path_text() const { return path_; }

    // The current folder's entries in the order the system lists them, without "." and
    // "..". nullopt when they cannot be listed completely. Reads through the folder's
    // handle: one thread at a time, and not while a chain opened from it lists.
    std::optional<std::vector<FolderEntry>> list() const;

    FileId id() const;
    // Whether a folder above the current one, up to the top, has the identity id: the
    // current folder is then one of them again (a bind mount's loop).
    bool above(const FileId& id) const;
    // Whether the current folder lies on the mount the top lies on, so that a removal stays
    // off another drive mounted below the top: on Linux the same device and, where the kernel
    // tells one (5.8 on), the same mount (a folder bind-mounted from the same file system has
    // the device but a mount of its own); on Windows the same volume serial.
    bool on_top_mount() const;

    // What stands at name in the current folder, without following a link: one look.
    Entry entry(const Path& name) const;
    // The size of the file name, not followed; nullopt when it cannot be read.
    std::optional<std::uint64_t> size_of(const Path& name) const;
    // The file name, not followed, as it lies on the disk: hard links give one file
    // several names, in this folder or anywhere on its volume. Raises OsError.
    struct StoredFile {
        FileId id;
        std::uint64_t size = 0;
        std::uint64_t names = 1;  // st_nlink, nNumberOfLinks
    };
    StoredFile stored_file(const Path& name) const;

    struct Handles;
    const Handles& handles() const { return *handles_; }

private:
    FolderChain(std::unique_ptr<Handles> handles, PathText path);

    std::unique_ptr<Handles> handles_;
    PathText path_;
    std::size_t depth_ = 0;
};

// Whether name is one plain name: not empty, not "." or "..", and without a separator, a
// drive or a root (on Windows nor a stream), so that joining it to a folder stays inside it.
bool is_plain_name(const Path& name);

// What a linked backup set compares of a file: whether it changed since a backup read it,
// and whether a set's copy is still the file that backup wrote. changed is what no program
// can put back (st_ctime on POSIX, ChangeTime on Windows); permissions are the mode bits
// and owners on POSIX, the attributes a copy keeps on Windows.
struct FileFacts {
    FileId id;
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // nanoseconds on POSIX, 100 ns ticks on Windows
    std::int64_t changed = 0;
    std::uint32_t permissions = 0;
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
};

// What a copy that read a file through a snapshot (volume_snapshot.h) learns of its source:
// the live file's facts when the snapshot shows the file as it still is (its size and
// modification time, and its change time where the snapshot keeps the volume's own), so that
// a later backup that finds the live file unchanged links the copy; else the frozen file's,
// with the live file's identity, which a later backup finds changed and copies again.
inline FileFacts facts_through_snapshot(const FileFacts& live, const FileFacts& frozen, bool keeps_change_times) {
    if (live.size == frozen.size && live.modified == frozen.modified &&
        (!keeps_change_times || live.changed == frozen.changed)) {
        return live;
    }
    FileFacts facts = frozen;
    facts.id = live.id;
    return facts;
}

// Whether the file that later tells of was modified after the one earlier tells of by more
// than the 2 seconds a FAT drive rounds modification times to: written since. A restore keeps
// such a file unless told to replace it.
inline bool modified_after(const FileFacts& later, const FileFacts& earlier) {
    constexpr std::int64_t UNITS_PER_SECOND = NATIVE_PATH_STYLE == PathStyle::windows ? 10'000'000 : 1'000'000'000;
    return later.modified > earlier.modified + 2 * UNITS_PER_SECOND;
}

// What a copy that wrote a new file knows of it without another look: its source's facts
// as they were just before its content was read (the copy failed had they changed), and
// the identity of the copy. Either may be missing where the copy could not tell.
struct CopiedFile {
    std::optional<FileFacts> source;
    std::optional<FileId> copy;
    // The checksum of the bytes copied, when control.learn_checksum asked for it.
    std::optional<Checksum> checksum = std::nullopt;
};

// What a copy into a new file did: whether it wrote the file (not when the name was taken:
// then nothing was written), and what it learnt of it on the way. On Windows the source's
// facts cost a call of their own, so they are read only when control.learn_source asks.
struct NewFile {
    bool written = false;
    CopiedFile learnt = {};
};

// Copies the file name of from, never through a link (raising OsError with link_error()),
// into a new file temp of to: the content, then on POSIX the permission bits and the
// access and modification times, on Windows what the system's file copy carries. Writes
// nothing when temp already exists; raises OsError on any other failure, and
// CopyCancelled when control asks to stop, after removing what it wrote. The bytes written
// go to control as they are written.
NewFile copy_to_new_file(const FolderChain& from, const Path& name, const FolderChain& to, const Path& temp,
                         const CopyControl& control = {});

// Gives the folder a copy has just made (made's current folder) what the copy keeps of the
// one it copies (from's current folder): on POSIX the owner and permission bits of
// control's ownership rule, on Windows the attributes (read-only, hidden, system, archive,
// not indexed), as a folder made with its source as template has them. Raises OsError.
void give_folder_metadata(const FolderChain& from, const FolderChain& made, const CopyControl& control);

// How a copy straight into its own name may be seen while it is written: not at all, or
// under that name where nothing counts as complete before the job says so (a backup set
// without its manifest), so that the name is given when the file is made.
enum class Unfinished { hidden, seen };

// Copies the file name of from, as copy_to_new_file does, straight into a new file to_name
// of to. Hidden: where the file can be written without a name and named only once complete
// (on Linux, O_TMPFILE), so that no one ever sees part of it under that name. Seen (on
// POSIX): made under to_name at once, and removed again when the copy fails. nullopt,
// having written nothing, where it cannot; not written, having named nothing, when to_name
// is taken.
std::optional<NewFile> copy_to_own_name(const FolderChain& from, const Path& name, const FolderChain& to,
                                        const Path& to_name, Unfinished unfinished, const CopyControl& control = {});

// Whether the existing file to_name of to already holds the bytes of the file name of
// from (same size, then read side by side up to the first difference); a file with more
// than one name never counts, so that a copy replaces it. When it does, it
// stays in place and takes only what differs of the times and permissions (on Windows the
// modification time and attributes) that a copy would give it, so that the result is the
// same as a full copy's, without writing the data again. Never through a link. Raises
// OsError when the source cannot be read, CopyCancelled when control asks to stop.
bool keep_if_identical(const FolderChain& from, const Path& name, const FolderChain& to, const Path& to_name,
                       const CopyControl& control = {});

// Raises OsError when the existing file name of folder is one the system refuses to
// overwrite: on POSIX one the user may not write, on Windows one marked read-only, hidden
// or system.
void check_replaceable(const FolderChain& folder, const Path& name);

// Renames from to to within folder, replacing an existing file at to in one step.
void replace_file(const FolderChain& folder, const Path& from, const Path& to);

// Opens the file name of folder for reading only, as a copy opens its source: never
// through a link (raising OsError with link_error()), shared with other readers. Gives a
// file descriptor, or on Windows a HANDLE, that the caller closes.
std::intptr_t open_for_reading(const FolderChain& folder, const Path& name);

// The checksum of the file name of folder, opened as open_for_reading opens it and read to
// its end; control hears the bytes and may stop it. Raises OsError.
Checksum checksum_of_file(const FolderChain& folder, const Path& name, const CopyControl& control = {});

// Removes the file name of folder if it can; failures are ignored.
void remove_file_quietly(const FolderChain& folder, const Path& name);

// Removes the entry name of folder: a file, a link (never what it leads to) or an empty
// folder. On Windows a read-only file loses its mark first, and gets it back when it stays.
// Raises OsError with the system's error; with another_mount_error() for what another drive
// or a file from elsewhere is mounted on, and with link_error() for a Unix link under Wine,
// which removes what such a link leads to and leaves the link.
void remove_entry(const FolderChain& folder, const Path& name);

// Whether the file system of folder takes names that differ only in letter case for one
// ("Dir" and "dir"): on Windows always; elsewhere (a FAT or exFAT drive, a share) found by
// making an empty file in folder, looking it up by its upper-case name and removing it.
// False where no such file can be made: nothing can be written there then.
bool names_fold_case(const FolderChain& folder);

}  // namespace vellmorn::platform

namespace vellmorn::platform {

// The facts of the file name of folder, the name not followed; nullopt when it is not a
// plain file (a link, a folder, nothing). Raises OsError when it cannot be read.
std::optional<FileFacts> file_facts(const FolderChain& folder, const Path& name);

// The name of the file system that holds folder's current folder, as volume_facts.h names
// file systems ("ext4", "NTFS", "exFAT", "fuse"); on Linux one the program does not know
// by its number ("0x6969"); "" when the system does not tell.
std::string file_system_of(const FolderChain& folder);

// Gives the file name of from (never followed) the new name to_name in to: a hard link.
// The system's error when it could not, none on success.
std::error_code link_file(const FolderChain& from, const Path& name, const FolderChain& to, const Path& to_name);

// Whether a link failed because the drive or the pair of folders takes none at all (no
// hard links on the file system, another volume): every other link there would fail too.
bool links_unsupported(std::error_code code);

// Why a set's files take no new name in another folder of the same drive.
enum class LinkRefusal {
    // The drive or the pair of folders takes no link at all (links_unsupported).
    drive_cannot_link,
    // The system refuses to link a file another account owns: Linux's protected hard links
    // (fs.protected_hardlinks) for a file the caller neither owns nor may read and write,
    // on Windows a file whose attributes this account may not write.
    other_account,
};

// Why the link of the file name of from into to failed with code, when no other file of
// from's kind would link either; nullopt for a failure of that file alone (a file at the
// most names it may have). May make and remove a file of its own in to, to see whether
// the drive links the caller's own files.
std::optional<LinkRefusal> link_refusal(std::error_code code, const FolderChain& from, const Path& name,
                                        const FolderChain& to);

}  // namespace vellmorn::platform
