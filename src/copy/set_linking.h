#pragma once
// Linked backup sets: a file that has not changed since the previous set of its kind was
// made gets a second name for that set's copy instead of a copy of its own. Each set keeps
// a record of every file it holds (file_record.h): its checksum, its copy's identity and
// change time, and what the file was when it was read: size, modification time,
// permissions, and what no program can put back, the system's change time and the file's
// identity. A file is linked only when all of those are still the same, where its drive
// keeps change times no program can set, and when the previous set's copy is still the
// file that backup wrote, holding the bytes it wrote; every other file is copied.

#include "copy/copy_types.h"
#include "copy/file_record.h"
#include "env/checksum.h"
#include "env/copy_control.h"
#include "env/errors.h"
#include "env/file_id.h"
#include "env/folder_chain.h"
#include "env/path.h"

#include <atomic>
#include <cstdint>
#include <fstream>
#include <ios>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vellmorn {

class SetLinking {
public:
    // Records the files copied into new_set, each by its path inside the set. With
    // previous, a complete set of the same kind on the same drive, a file vouched for is
    // linked from its copy there; a set without a record with checksums (made by an earlier
    // version, or unreadable) vouches for nothing. files_expected, the files the new backup
    // counted, bounds the previous record that is read: a larger one vouches for nothing
    // either. Raises OsError when the record cannot be made.
    SetLinking(const Path& new_set, const std::optional<Path>& previous, std::uint64_t files_expected);
    SetLinking(const SetLinking&) = delete;
    SetLinking& operator=(const SetLinking&) = delete;
    ~SetLinking();

    // The folder at relative inside the previous set, reached without following a link;
    // null when there is none to link from (or linking was refused).
    std::unique_ptr<platform::FolderChain> previous_folder(const Path& relative) const;

    // Whether the files of the source folder open as folder may be linked: its drive keeps
    // a change time that no program can set (ext4, XFS, Btrfs, NTFS, ReFS and the like).
    // On any other (FAT, exFAT, a file system the program does not know) a file changed
    // with its modification time put back would look unchanged: its files are copied, and
    // the first such file system is kept for the final dialog to name.
    bool source_keeps_change_times(const platform::FolderChain& folder);
    // The file system whose files were copied for that reason; nullopt while there is none.
    std::optional<std::string> copied_for_change_times() const;

    // What becomes of one file of the new set: linked from its copy in the previous set,
    // whose identity link_from holds and whose checksum it takes, or copied, and then why.
    struct Decision {
        std::optional<FileId> link_from;
        CopiedBecause why = CopiedBecause::changed;
        Checksum checksum = {};
    };
    // The decision for the file at key inside the set, whose facts are source now (nullopt
    // when they could not be read), its copy in the previous set being name in previous
    // (null when that folder is not there). A copy whose change time moved since its set
    // recorded it (another set that shared it was deleted, or it was written) is read and
    // vouched for only when it still has its checksum; control may stop that read.
    Decision decide(const platform::FolderChain* previous, const Path& name, const std::string& key,
                    const std::optional<platform::FileFacts>& source, const CopyControl& control) const;

    // Where one file of the new set comes from and goes: from's file name, to go to the same
    // name in to; its copy in the previous set is name in previous (null when that folder is
    // not there), unless vouchable is false: its source keeps no real change times.
    struct FileOfSet {
        const platform::FolderChain& from;
        const Path& name;
        const platform::FolderChain& to;
        const platform::FolderChain* previous;
        bool vouchable;
        const std::string& key;  // its path inside the set
    };

    // Puts the file in place in the new set, and records it for the next one. A file the
    // previous set vouches for gets a second name for its copy there through
    // link(previous, copy's identity), which gives the facts of the new name, or nullopt
    // when no link was made; any other file is copied by copy(control), asked to learn what
    // it read and its checksum (CopyControl). Without a previous set the outcome says no
    // reason.
    template <typename Link, typename Copy>
    FileInPlace place(const FileOfSet& file, const CopyControl& control, const Link& link, const Copy& copy);

    // No more links, for why: the rest is copied. The first reason given stays; none given
    // is the drive's, as for a link that failed as platform::links_unsupported says.
    void refuse(platform::LinkRefusal why = platform::LinkRefusal::drive_cannot_link);
    // Whether links from the previous set were refused, by the drive at the start or by a
    // link later: unchanged files were copied then.
    bool refused() const { return refused_; }
    // Why they were; nullopt while they are not.
    std::optional<platform::LinkRefusal> refusal() const;
    bool linking() const { return !refused_ && !previous_.empty(); }

    // Why the previous set's record could not be read (no regular file, larger than the
    // new backup's files account for, a failed read); nullopt when it was read or there
    // is none. An unreadable record vouches for nothing: every file is copied.
    const std::optional<OsError>& previous_unreadable() const { return previous_unreadable_; }
    // Whether the previous set's record was made before checksums: it vouches for nothing.
    bool previous_without_checksums() const { return previous_without_checksums_; }

    // Writes what is left of the record and closes it; raised OsError when it cannot. A
    // set's record is finished before its manifest is written.
    void finish();

private:
    struct Entry {
        platform::FileFacts source;
        std::uint64_t copy = 0;  // the index of the copy's identity; the set's volume holds it
        std::int64_t copy_changed = 0;
        Checksum checksum;
    };
    // Records the file at key, put in place as copy (the facts of its name in the new set,
    // nullopt when they could not be read) with checksum, read as source (nullopt when the
    // copy could not tell).
    void record(const std::string& key, std::uint64_t size, const std::optional<platform::FileFacts>& source,
                const std::optional<platform::FileFacts>& copy, const Checksum& checksum);
    void append(std::ios::openmode mode);
    // Takes the entries of the previous set's record, read no further than limit bytes.
    void read_previous_record(const Path& previous, std::uint64_t limit);

    Path record_path_;
    Path previous_;                                            // empty: nothing to link from
    std::unordered_map<std::uint64_t, Entry> previous_files_;  // by the hash of their path in the set
    std::optional<OsError> previous_unreadable_;
    bool previous_without_checksums_ = false;
    std::atomic<bool> refused_ = false;
    mutable std::mutex mutex_;  // for pending_, refusal_ and the file systems
    std::optional<platform::LinkRefusal> refusal_;
    std::optional<std::string> copied_for_change_times_;
    std::string pending_;  // entries not yet written
    int write_error_ = 0;
};

template <typename Link, typename Copy>
FileInPlace SetLinking::place(const FileOfSet& file, const CopyControl& control, const Link& link, const Copy& copy) {
    std::optional<CopiedBecause> why;
    if (linking() && !file.vouchable) {
        why = CopiedBecause::change_times_unkept;
    } else if (linking()) {
        // A folder the previous set does not hold vouches for none of its files: no look at them.
        const std::optional<platform::FileFacts> source =
            file.previous != nullptr ? platform::file_facts(file.from, file.name) : std::nullopt;
        const Decision decision = decide(file.previous, file.name, file.key, source, control);
        if (decision.link_from) {
            if (const std::optional<platform::FileFacts> linked = link(*file.previous, *decision.link_from)) {
                record(file.key, source->size, source, linked, decision.checksum);
                control.report(source->size);
                return {.written = false, .linked = true, .bytes = source->size};
            }
        }
        why = decision.link_from ? CopiedBecause::cannot_link : decision.why;
    } else if (refused()) {
        why = CopiedBecause::cannot_link;
    }
    CopyControl learning = control;
    learning.learn_source = true;
    learning.learn_checksum = true;
    FileInPlace placed = copy(static_cast<const CopyControl&>(learning));
    // Its change time moved as it got its name: it is read where it now stands.
    const std::optional<platform::FileFacts> copied = platform::file_facts(file.to, file.name);
    // A copy that found the same bytes already there made no checksum: they are read now.
    const Checksum checksum = placed.learnt.checksum ? *placed.learnt.checksum
                                                     : platform::checksum_of_file(file.to, file.name, {});
    record(file.key, copied ? copied->size : placed.bytes, placed.learnt.source, copied, checksum);
    placed.copied_because = why;
    return placed;
}

}  // namespace vellmorn
