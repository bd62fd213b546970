#include "copy/copy_engine.h"

#include "copy/partial_file.h"
#include "copy/walk.h"
#include "env/errors.h"
#include "env/folder_chain.h"
#include "env/platform.h"

#include <system_error>

namespace vellmorn {

namespace {

using platform::EntryState;
using platform::FolderChain;

// Fresh names practically never collide; the bound only keeps a pathological folder
// from turning this into an endless loop.
constexpr int MAX_PARTIAL_NAME_ATTEMPTS = 100;

[[noreturn]] void throw_link(std::string_view action, const Path& path) {
    throw_os_error(platform::link_error(), action, path);
}

// Copies the file name of from into to under to_name, replacing what is there atomically
// through a temporary file unless it already holds the same bytes; never through a link
// at either end, and a link at to_name stays as it is. A folder at to_name gets the file inside under its own name (once: a
// folder there again fails the file).
void copy_file_into_place(const FolderChain& from, const Path& name, FolderChain& to, const Path& to_name,
                          WrittenFiles& written, const CopyControl& control, bool into_folder = true) {
    const platform::Entry existing = to.entry(to_name);
    if (into_folder && existing.state == EntryState::folder) {
        to.enter(to_name, false);
        WrittenFiles inside;
        try {
            copy_file_into_place(from, name, to, name, inside, control, false);
        } catch (...) {
            to.leave();
            throw;
        }
        to.leave();
        return;
    }
    if (existing.state == EntryState::link) throw_link("Will not replace the link", to.path() / to_name);
    if (existing.state != EntryState::absent) {
        if (written.holds(existing.id)) {
            throw_os_error(name_collision_error(), "Another file of this copy already has the name",
                           to.path() / to_name);
        }
        platform::check_replaceable(to, to_name);
        // A file that already holds these bytes keeps them: no data is written again.
        if (existing.state == EntryState::file && platform::keep_if_identical(from, name, to, to_name, control)) {
            written.add(existing.id);
            return;
        }
    }
    for (int attempt = 0; attempt < MAX_PARTIAL_NAME_ATTEMPTS; ++attempt) {
        const Path partial = partial_file_name(to_name);
        if (!platform::copy_to_new_file(from, name, to, partial, control)) continue;
        try {
            platform::replace_file(to, partial, to_name);
        } catch (...) {
            platform::remove_file_quietly(to, partial);
            throw;
        }
        written.add(to.entry(to_name).id);
        return;
    }
    throw_os_error(std::make_error_code(std::errc::file_exists), "Could not create a temporary file for",
                   to.path() / to_name);
}

// Runs the copy of one file: an operating-system error records src instead of ending
// the job (running out of space and a stop end it); either way the file is one progress
// step. A stop asked for before the file starts it no more.
template <typename Copy>
bool copy_counted(const Path& src, const ProgressCallback& progress_callback, FailedFiles* locked_files,
                  const CopyControl& control, const Copy& copy) {
    control.check_cancel();
    bool copied = true;
    try {
        copy();
    } catch (const std::exception& error) {
        if (!is_locked_file_error(error)) throw;
        if (locked_files != nullptr) locked_files->push_back(path_text(src));
        copied = false;
    }
    control.file_ended(src, copied);
    if (progress_callback) progress_callback(1);
    return copied;
}

// Opens place: its followed part as the system resolves it, then each name below it
// without following a link; create makes what is missing.
std::unique_ptr<FolderChain> open_place(const CopyPlace& place, bool create) {
    auto chain = std::make_unique<FolderChain>(place.followed, create);
    for (const Path& name : place.below) chain->enter(name, create);
    return chain;
}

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

class TreeCopy final : public TreeVisitor {
public:
    TreeCopy(std::unique_ptr<FolderChain> destination, const std::optional<OsError>& blocked, LinkRule links,
             const ProgressCallback& progress_callback, FailedFiles* locked_files, const CopyControl& control)
        : destination_(std::move(destination)),
          links_(links),
          progress_callback_(progress_callback),
          locked_files_(locked_files),
          control_(control) {
        if (blocked) blocked_ = Blocked{0, *blocked};
    }

    // Every visited folder gets its copy, empty or not; a failure here ends the tree copy,
    // but a link in the way only fails the files for it. What a killed copy left there goes.
    void enter_folder(const FolderChain& folder) override {
        control_.check_cancel();
        // The first folder entered is the top, which the destination already stands for.
        if (entered_top_) ++depth_;
        entered_top_ = true;
        if (depth_ > 0 && !blocked_) {
            try {
                destination_->enter(folder.path().filename(), true);
            } catch (const OsError& error) {
                if (error.code() != platform::link_error()) throw;
                blocked_ = Blocked{depth_, error};
            }
        }
        if (blocked_) return;
        remove_partial_files(*destination_);
        written_ = WrittenFiles();
    }

    void leave_folder() override {
        if (blocked_ && blocked_->depth == depth_) {
            blocked_.reset();
        } else if (!blocked_) {
            destination_->leave();
        }
        --depth_;
    }

    // Its files are not copied: the folder fails like a file, so the loss is said.
    void unlistable_folder(const Path& folder) override { record_failure(folder); }

    void file(const FolderChain& folder, const Path& name, bool taken) override {
        if (!taken) {
            step();
            return;
        }
        copy(folder, name);
    }

    void link(const FolderChain& folder, const Path& name, bool to_folder) override {
        if (links_ == LinkRule::fail) {
            copy(folder, name);  // reading it without following fails it
        } else if (!to_folder) {
            step();
        }
    }

    bool complete = true;

private:
    struct Blocked {
        std::size_t depth;
        OsError error;
    };

    void step() const {
        if (progress_callback_) progress_callback_(1);
    }

    void record_failure(const Path& path) {
        if (locked_files_ != nullptr) locked_files_->push_back(path_text(path));
        complete = false;
    }

    void copy(const FolderChain& folder, const Path& name) {
        const bool copied = copy_counted(folder.path() / name, progress_callback_, locked_files_, control_, [&] {
            if (blocked_) throw blocked_->error;
            copy_file_into_place(folder, name, *destination_, name, written_, control_);
        });
        if (!copied) complete = false;
    }

    std::unique_ptr<FolderChain> destination_;
    LinkRule links_;
    const ProgressCallback& progress_callback_;
    FailedFiles* locked_files_;
    const CopyControl& control_;
    bool entered_top_ = false;
    std::size_t depth_ = 0;  // below the top
    // Set while the walk is in a folder whose copy would go through a link.
    std::optional<Blocked> blocked_;
    WrittenFiles written_;  // in the current destination folder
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

}  // namespace

std::error_code name_collision_error() { return std::make_error_code(std::errc::file_exists); }

// Every failure the system reports (OsError, filesystem_error and their kin) derives
// from system_error; anything else is a fault of another kind. A full destination is no
// fault of one file: every file after it would fail the same way.
bool is_locked_file_error(const std::exception& error) {
    const auto* os = dynamic_cast<const std::system_error*>(&error);
    return os != nullptr && !is_out_of_space(os->code());
}

bool copy_file_with_progress(const CopyPlace& src, const CopyPlace& dst, const ProgressCallback& progress_callback,
                             FailedFiles* locked_files, const CopyControl& control) {
    return copy_counted(src.path(), progress_callback, locked_files, control, [&] {
        const FileAt from = open_file_place(src, true, false);
        FileAt to = open_file_place(dst, false, true);
        remove_partial_files(*to.folder);
        WrittenFiles written;
        copy_file_into_place(*from.folder, from.name, *to.folder, to.name, written, control);
    });
}

bool copy_tree_with_progress(const CopyPlace& src, const CopyPlace& dst, const ProgressCallback& progress_callback,
                             FailedFiles* locked_files, CopyMode mode, const ExcludedFolder& excluded, LinkRule links,
                             const CopyControl& control) {
    std::unique_ptr<FolderChain> source;
    try {
        source = open_place(src, false);
    } catch (const OsError& error) {
        if (is_missing(error.code())) return true;
        if (locked_files != nullptr) locked_files->push_back(path_text(src.path()));
        return false;
    }
    // A destination that is a link, or lies below one, fails every file for it; any other
    // failure to make it ends the copy.
    std::unique_ptr<FolderChain> destination;
    std::optional<OsError> blocked;
    try {
        destination = open_place(dst, true);
    } catch (const OsError& error) {
        if (error.code() != platform::link_error()) throw;
        blocked = error;
    }
    TreeCopy copy(std::move(destination), blocked, links, progress_callback, locked_files, control);
    walk_tree(*source, mode, excluded, copy);
    return copy.complete;
}

std::optional<bool> safe_copy_item(const CopyPlace& src, const CopyPlace& dst, const ProgressCallback& progress_callback,
                                   FailedFiles* locked_files, CopyMode mode, const ExcludedFolder& excluded,
                                   LinkRule links, const CopyControl& control) {
    switch (state_of_place(src)) {
    case EntryState::file:
        if (should_skip_file_name(path_name(src.path()), mode)) {
            if (progress_callback) progress_callback(1);
            return true;
        }
        return copy_file_with_progress(src, dst, progress_callback, locked_files, control);
    case EntryState::folder:
        return copy_tree_with_progress(src, dst, progress_callback, locked_files, mode, excluded, links, control);
    case EntryState::link:
        return copy_counted(src.path(), progress_callback, locked_files, control,
                            [&] { throw_link("Will not copy through the link", src.path()); });
    case EntryState::absent:
    case EntryState::other:
        break;
    }
    return std::nullopt;
}

}  // namespace vellmorn
