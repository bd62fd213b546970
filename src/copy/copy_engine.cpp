#include "copy/copy_engine.h"

#include "copy/copy_workers.h"
#include "copy/failure_reason.h"
#include "copy/name_claims.h"
#include "copy/partial_file.h"
#include "copy/recorded_files.h"
#include "copy/set_linking.h"
#include "copy/walk.h"
#include "copy/written_files.h"
#include "env/errors.h"
#include "env/folder_chain.h"
#include "env/path_text.h"
#include "env/platform.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace vellmorn {

namespace {

using platform::EntryState;
using platform::FolderChain;

// What separates names in a path's text form.
constexpr char PATH_TEXT_SEPARATOR = NATIVE_PATH_STYLE == PathStyle::windows ? '\\' : '/';

// Fresh names practically never collide; the bound only keeps a pathological folder
// from turning this into an endless loop.
constexpr int MAX_PARTIAL_NAME_ATTEMPTS = 100;

// What one worker is handed at a time: at most this many files of one folder, or as many
// as reach this size, so that large files are still shared out among the workers.
constexpr std::size_t BATCH_FILES = 32;
constexpr std::uint64_t BATCH_BYTES = 8 << 20;

[[noreturn]] void throw_link(std::string_view action, const Path& path) {
    throw_os_error(platform::link_error(), action, path);
}

[[noreturn]] void throw_collision(const Path& path) {
    throw_os_error(name_collision_error(), "Another file of this copy already has the name", path);
}

// A destination folder of a tree copy, shared by the copies of its files that run at
// once. On a drive that takes names differing only in letter case for one, two names of
// one file must never both write it: written is what the copies have written there, and
// names is held while a copy looks at its name and claims what stands there, and while it
// puts its file in place. Elsewhere each name of the source is a name of its own here, and
// neither is needed.
struct TargetFolder {
    explicit TargetFolder(std::unique_ptr<FolderChain> open, bool names_fold = true, bool made = false,
                          platform::Unfinished while_written = platform::Unfinished::hidden)
        : folder(std::move(open)),
          folds(names_fold),
          straight_to_own_names(made && !names_fold),
          unfinished(while_written) {}

    std::unique_ptr<FolderChain> folder;  // open at the folder; never entered or left
    const bool folds;
    std::mutex names;
    WrittenFiles written;
    // Whether files go straight to their own names. They do in a folder this copy made, on a
    // drive that tells names apart by letter case: no two files of the copy can go to one
    // name there. Once a name is found taken (by another program meanwhile), every file
    // takes the usual way through claim_name.
    std::atomic<bool> straight_to_own_names;
    // Whether a file going straight to its own name may be seen there unfinished.
    platform::Unfinished unfinished;
};

// A lock on the names of to, where its drive takes names that differ in letter case for
// one: only there may two copies claim the same name at once.
std::unique_lock<std::mutex> names_lock(TargetFolder& to) {
    return to.folds ? std::unique_lock(to.names) : std::unique_lock<std::mutex>();
}

// What stands at to_name of to, claimed for this copy: a file that another copy into the
// folder has written, or claimed, fails this one, and so does a folder or a link there:
// what is in the way stays as it is.
platform::Entry claim_name(TargetFolder& to, const Path& to_name) {
    const auto lock = names_lock(to);
    const platform::Entry existing = to.folder->entry(to_name);
    if (existing.state == EntryState::link) throw_link("Will not replace the link", to.folder->path() / to_name);
    if (existing.state == EntryState::folder) {
        throw_os_error(std::make_error_code(std::errc::is_a_directory), "A folder stands where the file goes",
                       to.folder->path() / to_name);
    }
    if (existing.state == EntryState::absent || !to.folds) return existing;
    if (to.written.holds(existing.id)) {
        throw_collision(to.folder->path() / to_name);
    }
    to.written.add(existing.id);
    return existing;
}

// Renames the finished temporary file partial to to_name. A name that was free when the
// copy began may have been taken since by another file of this copy: that one stays.
// Where names fold, gives what stands there now.
std::optional<FileId> put_in_place(TargetFolder& to, const Path& partial, const Path& to_name, bool was_free) {
    if (!to.folds) {
        platform::replace_file(*to.folder, partial, to_name);
        return std::nullopt;
    }
    const std::lock_guard lock(to.names);
    if (was_free && to.written.holds(to.folder->entry(to_name).id)) {
        throw_collision(to.folder->path() / to_name);
    }
    platform::replace_file(*to.folder, partial, to_name);
    const std::optional<FileId> placed = to.folder->entry(to_name).id;
    to.written.add(placed);
    return placed;
}

// Counts the bytes of one file's copy (or comparison) on their way to the copy's observer.
class FileBytes final : public CopyObserver {
public:
    // The copy's control as it is, but for the bytes, which pass through here.
    explicit FileBytes(const CopyControl& control) : next_(control.observer), control_(control) {
        control_.observer = this;
    }

    void bytes_copied(std::uint64_t bytes) override {
        total_ += bytes;
        if (next_ != nullptr) next_->bytes_copied(bytes);
    }
    const CopyControl& control() const { return control_; }
    std::uint64_t total() const { return total_; }

private:
    CopyObserver* next_;
    CopyControl control_;
    std::uint64_t total_ = 0;
};

// Runs copy with a control that counts the bytes it writes, and returns copy's result with
// that count. A file written while it was copied may hold part old, part new: it is copied
// once more, and if it changes again, it fails.
template <typename Copy>
auto copy_once_more_if_changed(const CopyControl& control, const Copy& copy) {
    for (bool again = false;; again = true) {
        FileBytes copied(control);
        try {
            auto result = copy(copied.control());
            return std::make_pair(std::move(result), copied.total());
        } catch (const OsError& error) {
            if (error.code() != changed_while_copied_error() || again) throw;
        }
    }
}

// Whether the existing file to_name of to was modified later than the file name of from:
// written since from was (platform::modified_after).
bool is_newer(const FolderChain& to, const Path& to_name, const FolderChain& from, const Path& name) {
    try {
        const std::optional<platform::FileFacts> destination = platform::file_facts(to, to_name);
        const std::optional<platform::FileFacts> source = platform::file_facts(from, name);
        return destination && source && platform::modified_after(*destination, *source);
    } catch (const OsError&) {
        // What cannot be looked at is replaced as usual, which says what is wrong.
        return false;
    }
}

// Copies the file straight to its own name in a folder the copy made
// (TargetFolder::straight_to_own_names). Nothing is copied when the name was taken or the
// drive cannot do that: the file then goes the usual way.
std::optional<FileInPlace> copy_to_own_name(const FolderChain& from, const Path& name, TargetFolder& to,
                                            const Path& to_name, const CopyControl& control) {
    const auto [named, bytes] = copy_once_more_if_changed(control, [&](const CopyControl& file_control) {
        return platform::copy_to_own_name(from, name, *to.folder, to_name, to.unfinished, file_control);
    });
    if (!named) to.straight_to_own_names = false;
    if (named && named->written) return FileInPlace{.written = true, .bytes = bytes, .learnt = named->learnt};
    return std::nullopt;
}

// Copies the file name of from into to under to_name, replacing what is there atomically
// through a temporary file unless it already holds the same bytes; never through a link
// at either end, and a link or a folder at to_name stays as it is.
FileInPlace copy_file_into_place(const FolderChain& from, const Path& name, TargetFolder& to, const Path& to_name,
                                 const CopyControl& control,
                                 NewerDestination newer = NewerDestination::not_looked_at) {
    if (to.straight_to_own_names) {
        if (const auto placed = copy_to_own_name(from, name, to, to_name, control)) return *placed;
    }
    const platform::Entry existing = claim_name(to, to_name);
    const bool was_free = existing.state == EntryState::absent;
    bool newer_destination = false;
    if (!was_free) {
        platform::check_replaceable(*to.folder, to_name);
        // A file that already holds these bytes keeps them: no data is written again.
        FileBytes compared(control);
        if (existing.state == EntryState::file &&
            platform::keep_if_identical(from, name, *to.folder, to_name, compared.control())) {
            return {.written = false, .bytes = compared.total()};
        }
        newer_destination = newer != NewerDestination::not_looked_at && is_newer(*to.folder, to_name, from, name);
        if (newer_destination && newer == NewerDestination::kept) {
            control.report(from.size_of(name).value_or(0));
            return {.written = false, .newer_destination = true};
        }
    }
    for (int attempt = 0; attempt < MAX_PARTIAL_NAME_ATTEMPTS; ++attempt) {
        const Path partial = partial_file_name(to_name);
        const auto [created, bytes] = copy_once_more_if_changed(control, [&](const CopyControl& file_control) {
            return platform::copy_to_new_file(from, name, *to.folder, partial, file_control);
        });
        if (!created.written) continue;
        platform::CopiedFile learnt = created.learnt;
        try {
            const std::optional<FileId> placed = put_in_place(to, partial, to_name, was_free);
            // The copy's identity, where the copy could not learn it (it stays the same
            // through the rename).
            if (!learnt.copy) learnt.copy = placed;
        } catch (...) {
            platform::remove_file_quietly(*to.folder, partial);
            throw;
        }
        return {.written = true, .bytes = bytes, .learnt = learnt, .newer_destination = newer_destination};
    }
    throw_os_error(std::make_error_code(std::errc::file_exists), "Could not create a temporary file for",
                   to.folder->path() / to_name);
}

// The control for the file at key inside a backup set, shown as shown: its bytes must have
// the checksum the set's record gives. A file that a record with checksums does not name
// fails: no backup wrote it there.
CopyControl checked_against(const RecordedFiles& recorded, const std::string& key, const CopyControl& control,
                            const PathOnDemand& shown) {
    const std::optional<RecordedFiles::Expected> expected = recorded.meet(key);
    if (!expected) {
        if (recorded.version() == RecordVersion::with_checksums) {
            throw_os_error(unknown_to_record_error(), "Will not restore file", shown);
        }
        return control;
    }
    CopyControl checked = control;
    checked.expected_checksum = expected->checksum;
    return checked;
}

// The text of relative / name, joined as text: a Path of a folder thousands deep is costly
// to make for every file.
std::string key_in_set(const std::string& relative, const Path& name) {
    return relative.empty() ? path_text(name) : relative + PATH_TEXT_SEPARATOR + path_text(name);
}

// Gives the copy of the file in the previous set (name in previous, vouched for) a second
// name, the same, in to, and gives what that name is now. nullopt when no name was made, and
// the file is to be copied; a drive that takes no link at all refuses the links of the
// rest of the backup.
std::optional<platform::FileFacts> link_into_place(const FolderChain& previous, const Path& name, TargetFolder& to,
                                                   const FileId& copy, SetLinking& linking) {
    const std::lock_guard lock(to.names);
    if (const std::error_code error = platform::link_file(previous, name, *to.folder, name)) {
        if (platform::links_unsupported(error)) linking.refuse();
        return std::nullopt;
    }
    std::optional<platform::FileFacts> linked;
    try {
        linked = platform::file_facts(*to.folder, name);
    } catch (const OsError&) {
    }
    // Another file put in the copy's place since it was vouched for is not kept.
    if (!linked || linked->id != copy) {
        platform::remove_file_quietly(*to.folder, name);
        return std::nullopt;
    }
    to.written.add(linked->id);
    return linked;
}

// A file of a new set, put in place as SetLinking decides: linked to its copy in the
// previous set when that set vouches for it, else copied. vouchable: whether its source's
// drive keeps real change times (SetLinking::source_keeps_change_times).
FileInPlace place_in_set(const FolderChain& from, const Path& name, TargetFolder& to, const FolderChain* previous,
                         bool vouchable, const std::string& relative, SetLinking& linking,
                         const CopyControl& control) {
    const std::string key = key_in_set(relative, name);
    return linking.place(
        {.from = from, .name = name, .to = *to.folder, .previous = previous, .vouchable = vouchable, .key = key},
        control,
        [&](const FolderChain& in, const FileId& copy) { return link_into_place(in, name, to, copy, linking); },
        [&](const CopyControl& telling) { return copy_file_into_place(from, name, to, name, telling); });
}

// The end of one file's copy: how it came to be in place, or why it failed.
struct FileEnd {
    FileInPlace placed;
    std::optional<FailureCause> failure;
};

// Runs the copy of one file. An operating-system error fails the file, not the copy;
// running out of space and a stop end the copy. A stop asked for before the file starts
// it no more.
template <typename Copy>
FileEnd attempt_copy(const CopyControl& control, const Copy& copy) {
    control.check_cancel();
    try {
        return {.placed = copy(), .failure = std::nullopt};
    } catch (const std::exception& error) {
        if (!fails_one_file(error)) throw;
        return {.placed = {}, .failure = failure_cause(dynamic_cast<const std::system_error&>(error))};
    }
}

// Passes on to the caller's report what the copies report, one thread at a time.
class SerialReport final : public CopyObserver {
public:
    explicit SerialReport(CopyReport& target) : target_(target) {}

    void bytes_copied(std::uint64_t bytes) override {
        const std::lock_guard lock(mutex_);
        target_.bytes_copied(bytes);
    }
    void file_ended(const PathOnDemand& src, const PathOnDemand& dst, const FileEnd& end) {
        const std::lock_guard lock(mutex_);
        if (end.failure) {
            target_.file_failed({.source = src.path(), .destination = dst.path(), .cause = *end.failure});
        } else {
            target_.file_copied(src, end.placed);
            if (end.placed.newer_destination) target_.newer_destination(dst.path(), end.placed.written);
        }
    }
    void link_passed_over(const Path& link) {
        const std::lock_guard lock(mutex_);
        target_.link_passed_over(link);
    }
    void folder_failed(const Path& src, const Path& dst) {
        const std::lock_guard lock(mutex_);
        target_.file_failed(
            {.source = src, .destination = dst, .cause = {.error = unreadable_folder_error()}, .folder = true});
    }

private:
    std::mutex mutex_;
    CopyReport& target_;
};

// The folder that holds the file at place, open, and the file's name in it. A followed
// file of a source is resolved first, so that a link there is followed as the caller
// vouched; anywhere else the name itself is never followed.
struct FileAt {
    std::unique_ptr<FolderChain> folder;
    Path name;
};

FileAt open_file_place(const CopyPlace& place, bool source, bool create) {
    if (!place.below.empty()) {
        return {open_place(CopyPlace(place.followed, place.below.parent_path()), create), place.below.filename()};
    }
    Path path = place.followed;
    if (source) {
        if (auto resolved = platform::final_path(path)) path = std::move(*resolved);
    }
    const Path parent = path.has_parent_path() ? path.parent_path() : Path(".");
    return {std::make_unique<FolderChain>(parent, create), path.filename()};
}

// Why a folder of the destination could not be made or entered, when that fails only the
// files for it: a link on the way, a name the destination cannot hold, or something other
// than a folder standing at its name (then left as it is). Any other failure is raised: it
// would fail every file after it.
OsError blocking_error(const OsError& error, EntryState in_the_way) {
    if (error.code() == platform::link_error() || is_name_not_allowed(error.code())) return error;
    if (in_the_way == EntryState::file || in_the_way == EntryState::other) {
        return {std::make_error_code(std::errc::not_a_directory), "A file stands where the folder goes", error.path()};
    }
    throw error;
}

// The walk lists folders and makes the destination's; the files go to the copy workers.
// Everything the caller hears (files ended, bytes) is told one thread at a time.
class TreeCopy final : public TreeVisitor {
public:
    TreeCopy(std::unique_ptr<FolderChain> destination, const Path& destination_path, bool made,
             const std::optional<OsError>& blocked, LinkRule links, const CopyControl& control, SerialReport& report,
             bool into_unfinished_set = false, SetLinking* linking = nullptr, const Path& in_set = {},
             const RecordedFiles* recorded = nullptr, const Path& from_set = {},
             NewerDestination newer = NewerDestination::not_looked_at)
        : destination_(std::move(destination)),
          destination_path_(destination_path),
          in_set_(in_set),
          from_set_(from_set),
          linking_(linking),
          recorded_(recorded),
          newer_(newer),
          into_unfinished_set_(into_unfinished_set),
          fold_case_(destination_ && platform::names_fold_case(*destination_)),
          top_made_(made),
          links_(links),
          control_(control),
          report_(report) {
        if (blocked) blocked_ = Blocked{0, *blocked};
    }

    // Walks the tree from source and waits for the copies. The walk's own failure ends the
    // copy as a failure of a copy would.
    void run(FolderChain& source, CopyMode mode, const Exclusions& excluded) {
        try {
            walk_tree(source, mode, excluded, *this);
            hand_over();
        } catch (...) {
            workers_.end(std::current_exception());
        }
        workers_.finish();
    }

    // Every visited folder gets its copy, empty or not; a failure here ends the tree copy,
    // but a link in the way only fails the files for it. What a killed copy left there goes.
    void enter_folder(const FolderChain& folder) override {
        hand_over();
        here_.reset();
        control_.check_cancel();
        // The first folder entered is the top, which the destination already stands for.
        if (entered_top_) {
            ++depth_;
            destination_path_.push(folder.name());
            if (linking_ != nullptr) in_set_.push(folder.name());
            if (recorded_ != nullptr) from_set_.push(folder.name());
        }
        entered_top_ = true;
        // A second folder name that the destination takes for the first fails the files
        // for it; nothing merges into the first.
        if (depth_ > 0 && !blocked_ && !on_path_.back().claims.claim(folder.name())) {
            blocked_ =
                Blocked{depth_, OsError(folder_name_collision_error(),
                                        "Another folder of this copy already has the name", destination_path_.path())};
        }
        bool made = depth_ == 0 && top_made_;
        if (depth_ > 0 && !blocked_) made = enter_destination(folder);
        on_path_.push_back({NameClaims(fold_case_), made});
        // A folder just made holds nothing a killed copy left.
        if (blocked_ || made) return;
        remove_partial_files(*destination_);
    }

    void leave_folder() override {
        hand_over();
        here_.reset();
        on_path_.pop_back();
        if (blocked_ && blocked_->depth == depth_) {
            blocked_.reset();
        } else if (!blocked_) {
            destination_->leave();
        }
        --depth_;
        destination_path_.pop();
        if (linking_ != nullptr) in_set_.pop();
        if (recorded_ != nullptr) from_set_.pop();
    }

    // Its files are not copied: the folder fails, so the loss is said. It is the top
    // itself until the walk has entered it, else a subfolder of the folder entered last.
    void unlistable_folder(const Path& folder) override {
        report_.folder_failed(folder, entered_top_ ? destination_path_ / folder.filename() : destination_path_.path());
    }

    void file(const FolderChain& folder, const Path& name, bool taken) override {
        if (taken) copy(folder, name);
    }

    void link(const FolderChain& folder, const Path& name, bool) override {
        if (links_ == LinkRule::fail) {
            copy(folder, name);  // reading it without following fails it
        } else {
            report_.link_passed_over(folder.path() / name);
        }
    }

    // Copying it would download it: it is listed instead, and its pin state stays.
    void online_only(const FolderChain& folder, const Path& name) override {
        report_.file_ended(folder.path() / name, destination_path_ / name, attempt_copy(control_, [&]() -> FileInPlace {
                               throw_os_error(online_only_error(), "Not downloaded", folder.path() / name);
                           }));
    }

private:
    struct Blocked {
        std::size_t depth;
        OsError error;
    };

    // Makes or enters the copy of folder; a folder it makes gets what is kept of folder
    // (times, permissions, owner). Returns whether it made it.
    bool enter_destination(const FolderChain& folder) {
        const Path name = folder.name();
        bool entered = false;
        try {
            const bool made = destination_->enter(name, true);
            entered = true;
            if (made) platform::give_folder_metadata(folder, *destination_, control_);
            return made;
        } catch (const OsError& error) {
            if (!entered) {
                blocked_ = Blocked{depth_, blocking_error(error, destination_->entry(name).state)};
                return false;
            }
            destination_->leave();
            blocked_ = Blocked{depth_, error};
            return false;
        }
    }

    // The folder whose files are being handed out, and its copy, open anew for the workers
    // since the walk moves on while they copy; and the files gathered for the next worker.
    struct Here {
        std::shared_ptr<const FolderChain> source;
        std::shared_ptr<TargetFolder> target;
        std::vector<Path> names;
        std::uint64_t bytes = 0;
        // Of a linked set: the folder's way from the set (as text), and its copy in the
        // previous set.
        std::string in_set = {};
        std::shared_ptr<const FolderChain> previous = {};
        bool vouchable = true;  // its drive keeps real change times
        // Of a restore: the source folder's way from its set (as text).
        std::string from_set = {};
    };

    void copy(const FolderChain& folder, const Path& name) {
        if (blocked_) {
            met_in_set(name);
            report_.file_ended({folder.path_text(), name}, {destination_path_, name},
                               attempt_copy(control_, [&]() -> FileInPlace { throw blocked_->error; }));
            return;
        }
        if (!on_path_.back().claims.claim(name)) {
            met_in_set(name);
            report_.file_ended(
                {folder.path_text(), name}, {destination_path_, name},
                attempt_copy(control_, [&]() -> FileInPlace { throw_collision(destination_path_ / name); }));
            return;
        }
        if (!here_) {
            // A set counts as complete only once its manifest is written: its files may stand
            // under their own names while they are written, and a killed backup's set is never
            // restored, listed as complete or linked from.
            const auto unfinished = into_unfinished_set_ ? platform::Unfinished::seen : platform::Unfinished::hidden;
            here_ = Here{
                folder.open_here(),
                std::make_shared<TargetFolder>(destination_->open_here(), fold_case_, on_path_.back().made, unfinished),
                {}};
            if (recorded_ != nullptr) here_->from_set = from_set_.text();
            if (linking_ != nullptr) {
                here_->in_set = in_set_.text();
                if (linking_->linking()) {
                    here_->previous = linking_->previous_folder(in_set_.path());
                    here_->vouchable = linking_->source_keeps_change_times(folder);
                }
            }
        }
        here_->names.push_back(name);
        here_->bytes += folder.size_of(name).value_or(0);
        if (here_->names.size() >= BATCH_FILES || here_->bytes >= BATCH_BYTES) hand_over();
    }

    // A file of a restore's set that fails before a worker takes it was still met there: it
    // is no file the set lacks.
    void met_in_set(const Path& name) {
        if (recorded_ != nullptr) recorded_->meet(key_in_set(from_set_.text(), name));
    }

    // Files of one folder go to a worker together: a worker then stays in its folder for a
    // while, and workers mostly write into different folders, which the file system lets
    // go on side by side (a folder takes one change of its entries at a time). Once the
    // copy is ending, a worker starts none of the files it still holds.
    void hand_over() {
        if (!here_ || here_->names.empty()) return;
        std::vector<Path> names = std::move(here_->names);
        here_->names.clear();
        here_->bytes = 0;
        workers_.run([this, source = here_->source, target = here_->target, names = std::move(names),
                      in_set = here_->in_set, previous = here_->previous, vouchable = here_->vouchable,
                      from_set = here_->from_set] {
            for (const Path& name : names) {
                if (workers_.ending()) return;
                const FileEnd end = attempt_copy(control_, [&] {
                    if (linking_ != nullptr) {
                        return place_in_set(*source, name, *target, previous.get(), vouchable, in_set, *linking_,
                                            control_);
                    }
                    if (recorded_ != nullptr) {
                        const CopyControl checked = checked_against(*recorded_, key_in_set(from_set, name), control_,
                                                                    {source->path_text(), name});
                        return copy_file_into_place(*source, name, *target, name, checked, newer_);
                    }
                    return copy_file_into_place(*source, name, *target, name, control_, newer_);
                });
                report_.file_ended({source->path_text(), name}, {target->folder->path_text(), name}, end);
            }
        });
    }

    std::unique_ptr<FolderChain> destination_;
    PathText destination_path_;  // where the folder entered last is copied to, for reports
    PathText in_set_;            // the same as a way from the set's folder, for a linked set
    PathText from_set_;          // the folder entered last as a way from its set, for a restore
    SetLinking* linking_;
    const RecordedFiles* recorded_;
    NewerDestination newer_;
    bool into_unfinished_set_;  // the set has no manifest yet (CopyOptions)
    bool fold_case_;         // whether the destination takes "Dir" and "dir" for one name
    // Each destination folder on the current path: the names given in it, and whether the
    // copy made it. A deque grows by blocks, with no copy at twice the size as the walk goes
    // deep.
    struct OnPath {
        NameClaims claims;
        bool made;
    };
    std::deque<OnPath> on_path_;
    bool top_made_;
    LinkRule links_;
    const CopyControl& control_;
    SerialReport& report_;
    bool entered_top_ = false;
    std::size_t depth_ = 0;  // below the top
    // Set while the walk is in a folder whose copy would go through a link.
    std::optional<Blocked> blocked_;
    std::optional<Here> here_;
    // Last: its threads end before anything they use goes.
    CopyWorkers workers_;
};

// What stands at place: a file, a folder, a link below its followed part, or nothing.
EntryState state_of_place(const CopyPlace& place) {
    if (place.below.empty()) {
        std::error_code ec;
        const auto status = std::filesystem::status(place.followed, ec);
        if (std::filesystem::is_regular_file(status)) return EntryState::file;
        if (std::filesystem::is_directory(status)) return EntryState::folder;
        return std::filesystem::exists(status) ? EntryState::other : EntryState::absent;
    }
    try {
        const FileAt at = open_file_place(place, true, false);
        return at.folder->entry(at.name).state;
    } catch (const OsError& error) {
        if (error.code() == platform::link_error()) return EntryState::link;
        if (is_missing(error.code())) return EntryState::absent;
        return EntryState::other;
    }
}

void copy_one_file(const CopyPlace& src, const CopyPlace& dst, const CopyControl& control, SerialReport& report,
                   SetLinking* linking, const RecordedFiles* recorded, NewerDestination newer) {
    report.file_ended(src.path(), dst.path(), attempt_copy(control, [&] {
                          const FileAt from = open_file_place(src, true, false);
                          FileAt to = open_file_place(dst, false, true);
                          remove_partial_files(*to.folder);
                          TargetFolder target(std::move(to.folder));
                          if (linking != nullptr && from.name == to.name) {
                              const Path in_set = dst.below.parent_path();
                              const auto previous = linking->previous_folder(in_set);
                              const bool vouchable = !linking->linking() ||
                                                     linking->source_keeps_change_times(*from.folder);
                              return place_in_set(*from.folder, from.name, target, previous.get(), vouchable,
                                                  path_text(in_set), *linking, control);
                          }
                          if (recorded != nullptr) {
                              const Path shown = src.path();
                              return copy_file_into_place(
                                  *from.folder, from.name, target, to.name,
                                  checked_against(*recorded, path_text(src.below), control, shown), newer);
                          }
                          return copy_file_into_place(*from.folder, from.name, target, to.name, control, newer);
                      }));
}

void copy_tree(const CopyPlace& src, const CopyPlace& dst, const CopyOptions& options, const CopyControl& control,
               SerialReport& report) {
    std::unique_ptr<FolderChain> source;
    try {
        source = open_place(src, false);
    } catch (const OsError& error) {
        if (!is_missing(error.code())) report.folder_failed(src.path(), dst.path());
        return;
    }
    // A destination that is a link, lies below one, or is a file, fails every file for it;
    // any other failure to make it ends the copy.
    std::unique_ptr<FolderChain> destination;
    std::optional<OsError> blocked;
    bool made = false;
    try {
        const bool absent = state_of_place(dst) == EntryState::absent;
        destination = open_place(dst, true);
        if (absent) platform::give_folder_metadata(*source, *destination, control);
        made = absent;
    } catch (const OsError& error) {
        blocked = destination ? error : blocking_error(error, state_of_place(dst));
        destination.reset();
    }
    TreeCopy copy(std::move(destination), dst.path(), made, blocked, options.links, control, report,
                  options.into_unfinished_set, options.linking, dst.below, options.recorded, src.below, options.newer);
    copy.run(*source, options.mode, options.excluded);
}

}  // namespace

std::unique_ptr<FolderChain> open_place(const CopyPlace& place, bool create) {
    auto chain = std::make_unique<FolderChain>(place.followed, create);
    for (const Path& name : place.below) chain->enter(name, create);
    return chain;
}

void copy_item(const CopyPlace& src, const CopyPlace& dst, const CopyOptions& options, CopyReport& report) {
    SerialReport serial(report);
    const CopyControl control{.cancel = options.cancel,
                              .observer = &serial,
                              .ownership = options.ownership,
                              .decrypt = options.decrypt,
                              .snapshot = options.snapshot};
    switch (state_of_place(src)) {
        case EntryState::file:
            if (!should_skip_file_name(path_name(src.path()), options.mode)) {
                copy_one_file(src, dst, control, serial, options.linking, options.recorded, options.newer);
            }
            return;
        case EntryState::folder:
            copy_tree(src, dst, options, control, serial);
            return;
        case EntryState::link:
            serial.file_ended(src.path(), dst.path(), attempt_copy(control, [&]() -> FileInPlace {
                                  throw_link("Will not copy through the link", src.path());
                              }));
            return;
        case EntryState::absent:
        case EntryState::other:
            return;
    }
}

bool destination_folds_case(const CopyPlace& place) {
    try {
        return platform::names_fold_case(*open_place(place, false));
    } catch (const OsError&) {
        return false;
    }
}

}  // namespace vellmorn
