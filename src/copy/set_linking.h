#pragma once
// Linked backup sets: a file that has not changed since the previous set of its kind was
// made gets a second name for that set's copy instead of a copy of its own. Each set keeps
// a record of what every file it holds was when it was read: size, modification time,
// permissions, and what no program can put back, the system's change time and the file's
// identity. A file is linked only when all of those are still the same, and the previous
// set's copy is still the file that backup wrote; every other file is copied.

#include "copy/copy_types.h"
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

// The file of a set that holds its record; readers of sets pass over it.
inline constexpr std::string_view FILE_RECORD_NAME = "file_record.vellmorn";

class SetLinking {
public:
    // Records the files copied into new_set, each by its path inside the set. With
    // previous, a complete set of the same kind on the same drive, a file vouched for is
    // linked from its copy there; a set without a record (made by an earlier version, or
    // unreadable) vouches for nothing. files_expected, the files the new backup counted,
    // bounds the previous record that is read: a larger one vouches for nothing either.
    // Raises OsError when the record cannot be made.
    SetLinking(const Path& new_set, const std::optional<Path>& previous, std::uint64_t files_expected);
    SetLinking(const SetLinking&) = delete;
    SetLinking& operator=(const SetLinking&) = delete;
    ~SetLinking();

    // The folder at relative inside the previous set, reached without following a link;
    // null when there is none to link from (or linking was refused).
    std::unique_ptr<platform::FolderChain> previous_folder(const Path& relative) const;

    // What becomes of one file of the new set: linked from its copy in the previous set,
    // whose identity link_from holds, or copied, and then why.
    struct Decision {
        std::optional<FileId> link_from;
        CopiedBecause why = CopiedBecause::new_file;
    };
    // The decision for the file at key inside the set, whose facts are source now (nullopt
    // when they could not be read), its copy in the previous set being name in previous
    // (null when that folder is not there).
    Decision decide(const platform::FolderChain* previous, const Path& name, const std::string& key,
                    const std::optional<platform::FileFacts>& source) const;

    // Puts the file name of from, at key inside the set, in place in the new set, and
    // records it for the next one. A file the previous set vouches for gets a second name
    // for its copy there through link(previous, copy's identity), which is false when no
    // link was made; any other file is copied by copy(control), asked to learn what it read
    // (CopyControl::learn_source). A copy that could not learn it all leaves the file out of
    // the record: the next set copies it again. Without a previous set the outcome says no
    // reason.
    template <typename Link, typename Copy>
    FileInPlace place(const platform::FolderChain& from, const Path& name, const platform::FolderChain* previous,
                      const std::string& key, const CopyControl& control, const Link& link, const Copy& copy);

    // The file at key was put in place (copied or linked) as copy, read as source.
    void record(const std::string& key, const platform::FileFacts& source, const FileId& copy);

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

    // Writes what is left of the record and closes it; raised OsError when it cannot. A
    // set's record is finished before its manifest is written.
    void finish();

private:
    struct Entry {
        platform::FileFacts source;
        std::uint64_t copy = 0;  // the index of the copy's identity; the set's volume holds it
    };
    void append(std::ios::openmode mode);
    // Takes the entries of the previous set's record, read no further than limit bytes.
    void read_previous_record(const Path& previous, std::uint64_t limit);
    // Takes one entry of a record, its final NUL left off; false when it is damaged.
    bool take_entry(std::string_view entry);

    Path record_path_;
    Path previous_;                                            // empty: nothing to link from
    std::unordered_map<std::uint64_t, Entry> previous_files_;  // by the hash of their path in the set
    std::optional<OsError> previous_unreadable_;
    std::atomic<bool> refused_ = false;
    mutable std::mutex mutex_;  // for pending_ and refusal_
    std::optional<platform::LinkRefusal> refusal_;
    std::string pending_;  // entries not yet written
    int write_error_ = 0;
};

template <typename Link, typename Copy>
FileInPlace SetLinking::place(const platform::FolderChain& from, const Path& name,
                              const platform::FolderChain* previous, const std::string& key,
                              const CopyControl& control, const Link& link, const Copy& copy) {
    std::optional<CopiedBecause> why;
    if (linking()) {
        // A folder the previous set does not hold vouches for none of its files: no look at them.
        const std::optional<platform::FileFacts> source =
            previous != nullptr ? platform::file_facts(from, name) : std::nullopt;
        const Decision decision = decide(previous, name, key, source);
        if (decision.link_from && link(*previous, *decision.link_from)) {
            record(key, *source, *decision.link_from);
            control.report(source->size);
            return {.written = false, .linked = true, .bytes = source->size};
        }
        why = decision.link_from ? CopiedBecause::cannot_link : decision.why;
    } else if (refused()) {
        why = CopiedBecause::cannot_link;
    }
    CopyControl learning = control;
    learning.learn_source = true;
    FileInPlace placed = copy(static_cast<const CopyControl&>(learning));
    if (placed.learnt.source && placed.learnt.copy) record(key, *placed.learnt.source, *placed.learnt.copy);
    placed.copied_because = why;
    return placed;
}

}  // namespace vellmorn
