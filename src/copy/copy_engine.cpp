#include "copy/copy_engine.h"

#include "copy/partial_file.h"
#include "copy/walk.h"
#include "env/environment.h"
#include "env/errors.h"
#include "env/fs_queries.h"
#include "env/platform.h"

#include <system_error>

namespace vellmorn {

namespace {

// Fresh names practically never collide; the bound only keeps a pathological folder
// from turning this into an endless loop.
constexpr int MAX_PARTIAL_NAME_ATTEMPTS = 100;

void copy_file_into_place(const Path& src, const Path& dst, const CopyControl& control) {
    const Path target = is_folder(dst) ? dst / src.filename() : dst;
    platform::check_replaceable(target);
    for (int attempt = 0; attempt < MAX_PARTIAL_NAME_ATTEMPTS; ++attempt) {
        const Path partial = partial_file_path(target);
        if (!platform::copy_to_new_file(src, partial, control)) continue;
        try {
            platform::replace_file(partial, target);
        } catch (...) {
            platform::remove_file_quietly(partial);
            throw;
        }
        return;
    }
    throw_os_error(std::make_error_code(std::errc::file_exists), "Could not create a temporary file for", target);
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

void copy_file_once(const Path& src, const Path& dst, WrittenFiles& written, const CopyControl& control) {
    if (written.holds(dst)) throw_os_error(name_collision_error(), "Another file of this copy already has the name", dst);
    copy_file_into_place(src, dst, control);
    written.add(dst);
}

class TreeCopy final : public TreeVisitor {
public:
    TreeCopy(const Path& dst, const ProgressCallback& progress_callback, FailedFiles* locked_files,
             const CopyControl& control)
        : dst_(dst), progress_callback_(progress_callback), locked_files_(locked_files), control_(control) {}

    // Every visited folder gets its copy, empty or not; a failure here ends the tree copy.
    // What a killed copy left there goes.
    void enter_folder(const Path&, const Path& relative) override {
        destination_ = relative.empty() ? dst_ : dst_ / relative;
        ensure_folder(destination_);
        remove_partial_files(destination_);
        written_ = WrittenFiles();
    }

    // Its files are not copied: the folder fails like a file, so the loss is said.
    void unlistable_folder(const Path& folder) override {
        if (locked_files_ != nullptr) locked_files_->push_back(path_text(folder));
        complete = false;
    }

    void file(const Path& folder, const Path& name, bool taken) override {
        if (!taken) {
            if (progress_callback_) progress_callback_(1);
            return;
        }
        // The destination folder was made on entering it.
        const Path src = folder / name;
        const Path dst = destination_ / name;
        if (!copy_counted(src, progress_callback_, locked_files_, control_,
                          [&] { copy_file_once(src, dst, written_, control_); })) {
            complete = false;
        }
    }

    bool complete = true;

private:
    const Path& dst_;
    const ProgressCallback& progress_callback_;
    FailedFiles* locked_files_;
    const CopyControl& control_;
    Path destination_;
    WrittenFiles written_;  // in destination_
};

}  // namespace

bool WrittenFiles::holds(const Path& target) const {
    if (ids_.empty()) return false;
    const std::optional<FileId> id = file_id(target);
    return id && ids_.contains(*id);
}

void WrittenFiles::add(const Path& target) {
    if (const std::optional<FileId> id = file_id(target)) ids_.insert(*id);
}

std::error_code name_collision_error() { return std::make_error_code(std::errc::file_exists); }

// Every failure the system reports (OsError, filesystem_error and their kin) derives
// from system_error; anything else is a fault of another kind. A full destination is no
// fault of one file: every file after it would fail the same way.
bool is_locked_file_error(const std::exception& error) {
    const auto* os = dynamic_cast<const std::system_error*>(&error);
    return os != nullptr && !is_out_of_space(os->code());
}

bool copy_file_with_progress(const Path& src, const Path& dst, const ProgressCallback& progress_callback,
                             FailedFiles* locked_files, const CopyControl& control) {
    return copy_counted(src, progress_callback, locked_files, control, [&] {
        if (dst.has_parent_path()) {
            ensure_folder(dst.parent_path());
            remove_partial_files(dst.parent_path());
        }
        copy_file_into_place(src, dst, control);
    });
}

bool copy_tree_with_progress(const Path& src, const Path& dst, const ProgressCallback& progress_callback,
                             FailedFiles* locked_files, CopyMode mode, const ExcludedFolder& excluded,
                             const CopyControl& control) {
    if (!path_exists(src)) return true;
    TreeCopy copy(dst, progress_callback, locked_files, control);
    walk_tree(src, mode, excluded, copy);
    return copy.complete;
}

std::optional<bool> safe_copy_item(const Path& src, const Path& dst, const ProgressCallback& progress_callback,
                                   FailedFiles* locked_files, CopyMode mode, const ExcludedFolder& excluded,
                                   const CopyControl& control) {
    std::error_code ec;
    const auto status = std::filesystem::status(src, ec);
    if (std::filesystem::is_regular_file(status)) {
        if (should_skip_file_name(path_name(src), mode)) {
            if (progress_callback) progress_callback(1);
            return true;
        }
        return copy_file_with_progress(src, dst, progress_callback, locked_files, control);
    }
    if (std::filesystem::is_directory(status)) {
        return copy_tree_with_progress(src, dst, progress_callback, locked_files, mode, excluded, control);
    }
    return std::nullopt;
}

}  // namespace vellmorn
