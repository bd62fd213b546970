#pragma once
// What a copy is given and what it tells: where it reads and writes, the rules it copies
// under, and the report that hears of each file.

#include "copy/failure_reason.h"
#include "copy/rules.h"
#include "env/copy_control.h"
#include "env/errors.h"
#include "env/file_id.h"
#include "env/folder_chain.h"
#include "env/path.h"
#include "env/path_on_demand.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vellmorn {

class RecordedFiles;
class SetLinking;

// What no walk takes, compared by identity: backup sets (the one being written and the
// program's others) and the running program's file. A walk never enters such a folder and
// passes over such a file as its rules would.
struct Exclusions {
    std::vector<FileId> folders;
    std::vector<std::pair<FileId, Path>> files;  // each as the folder holding it and its name
    // The backup location, when the walk may meet it: a set another backup starts there
    // while this one walks is left out too, when the walk meets it. is_set tells whether the
    // folder name of the location is a set (a set's name, or a manifest in it).
    std::optional<FileId> sets_location = std::nullopt;
    bool (*is_set)(const platform::FolderChain& location, const Path& name) = nullptr;

    bool holds_folder(const FileId& id) const { return std::find(folders.begin(), folders.end(), id) != folders.end(); }
    // Asked for every file a walk meets: compares without copying the name.
    bool holds_file(const FileId& folder, const Path& name) const {
        return std::any_of(files.begin(), files.end(),
                           [&](const auto& file) { return file.first == folder && file.second == name; });
    }
    // Whether the subfolder name of the open folder (with identity id) is a set of the backup
    // location: asked for every subfolder a walk meets, so the identity comes first.
    bool holds_set(const platform::FolderChain& folder, const FileId& id, const Path& name) const {
        return is_set != nullptr && sets_location && id == *sets_location && is_set(folder, name);
    }
    // The one folder given, when it can be opened.
    static Exclusions folder(const Path& path) {
        Exclusions exclusions;
        if (const auto id = file_id(path)) exclusions.folders.push_back(*id);
        return exclusions;
    }
};

// Where a copy reads or writes. followed is opened as the system resolves it: the caller
// vouches for every link in it (a folder that the user chose, or moved to another drive
// with a link). below is reached from there one name at a time without following any link,
// and so is everything a copy meets inside. A plain path is followed as a whole.
struct CopyPlace {
    Path followed;
    Path below;

    CopyPlace(Path path) : followed(std::move(path)) {}  // NOLINT(google-explicit-constructor)
    CopyPlace(Path followed_part, Path below_part) : followed(std::move(followed_part)), below(std::move(below_part)) {}

    Path path() const { return below.empty() ? followed : followed / below; }

    // The place of name inside this one: still followed while nothing lies below.
    CopyPlace operator/(const Path& name) const {
        return below.empty() ? CopyPlace(followed / name) : CopyPlace(followed, below / name);
    }
    // The place of name inside this one, never followed.
    CopyPlace inside(const Path& name) const { return {followed, below / name}; }
};

// What a copy does with a destination file newer than its source (CopyOptions::newer).
enum class NewerDestination { not_looked_at, kept, replaced };

// What a copy does with a link it meets inside a tree or below a place: passes over it (a
// profile may hold links; they are not its data), or fails it (a backup set never holds
// one, so a link there was planted).
enum class LinkRule { pass_over, fail };

struct CopyOptions {
    CopyMode mode = CopyMode::general;
    Exclusions excluded = {};
    LinkRule links = LinkRule::pass_over;
    const CancelFlag* cancel = nullptr;  // the job's stop request, when it has one
    // Who owns what the copy writes, and its permissions; without one, as the source.
    const Ownership* ownership = nullptr;
    // Encrypted files go decrypted where they cannot stay encrypted, as the user agreed.
    bool decrypt = false;
    // A backup set's: links what it vouches for from the previous set, records every file
    // (set_linking.h). The destination is then a place inside the set, its below part the
    // way from the set's folder.
    SetLinking* linking = nullptr;
    // The destination lies in a backup set still without its manifest, which counts as
    // incomplete until then: its files may stand under their own names while written.
    bool into_unfinished_set = false;
    // The source lies in a backup set with this record (a restore): its below part is the
    // way from the set's folder. Each file is checked against its checksum as it is read,
    // and one the record does not name is not copied.
    const RecordedFiles* recorded = nullptr;
    // What becomes of an existing destination file whose content differs from its source's
    // and whose modification time is newer (a restore's: written on this PC since the
    // backup). Unlooked at, it is replaced as any other.
    NewerDestination newer = NewerDestination::not_looked_at;
    // A backup's: its files are read through this snapshot (CopyControl::snapshot).
    const VolumeSnapshot* snapshot = nullptr;
};

// A file the copy could not copy, or a folder whose files it could not reach.
struct FailedFile {
    Path source;
    Path destination;     // where it was to be written
    FailureCause cause;   // why, as a value: its words are made where a person reads them
    bool folder = false;  // a folder that could not be read: what it holds is left out

    // Why, in a person's words: "in use by another program".
    std::string reason() const { return failure_reason(cause); }
    // Whether it is a file another program held open.
    bool held_open() const { return !folder && is_in_use(cause.error); }
};

// Why a file of a new backup set was copied rather than linked to the previous set's copy.
enum class CopiedBecause {
    changed,             // the previous set holds it, but it changed since (or its copy there did)
    new_file,            // the previous set does not hold it
    gone_from_previous,  // the previous set's record names it, but its copy there is gone
    cannot_link,         // it was vouched for, but the drive or the system took no link
    damaged_in_previous,   // its copy there no longer has its checksum
    change_times_unkept,   // its drive keeps no change time a program cannot set
};

// How a file the copy took came to be in place: written, kept because the destination
// already held the same bytes, or linked to the previous set's copy; and its size. For a
// file of a set linked to a previous one that was copied, why it was not linked. A file
// written also brings what the copy learnt of it (platform::NewFile).
struct FileInPlace {
    bool written = true;
    bool linked = false;
    std::uint64_t bytes = 0;
    std::optional<CopiedBecause> copied_because = std::nullopt;
    platform::CopiedFile learnt = {};
    // The destination held other, newer content (CopyOptions::newer): kept when not written,
    // replaced when written.
    bool newer_destination = false;
};

// Hears what a copy does, one call at a time whichever thread copies, in the order the
// files ended.
class CopyReport {
public:
    // Bytes of the file being copied now written (or passed over as a hole).
    virtual void bytes_copied(std::uint64_t bytes) = 0;
    // A file taken by the copy's rules is in place: copied, or found already identical.
    virtual void file_copied(const PathOnDemand& source, const FileInPlace& placed) = 0;
    virtual void file_failed(const FailedFile& failure) = 0;
    // A link inside a tree that the copy passed over (LinkRule::pass_over): what it leads to
    // is not copied.
    virtual void link_passed_over(const Path& link) { (void)link; }
    // A destination file newer than its source (FileInPlace::newer_destination) was kept as
    // it was, or replaced.
    virtual void newer_destination(const Path& destination, bool replaced) {
        (void)destination;
        (void)replaced;
    }

protected:
    ~CopyReport() = default;
};

}  // namespace vellmorn
