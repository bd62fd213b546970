/*
 * Copies one file by writing it in full under a temporary name and then putting that file in the
 * destination's place. A locked file becomes a false result and, when a list was given, an entry
 * in it, so the caller can go on; other errors pass through.
 */
#include "copy/copy_file.h"

#include "copy/partial_file.h"
#include "env/environment.h"
#include "env/errors.h"
#include "env/fs_queries.h"

namespace vellmorn {

namespace {

// Fresh names practically never collide; the bound only keeps a pathological folder
// from turning this into an endless loop.
constexpr int MAX_PARTIAL_NAME_ATTEMPTS = 100;

void copy_file_into_place(const Path& src, const Path& dst) {
    // An existing folder as dst receives the file under its own name: a/x.txt copied to the folder
    // out becomes out/x.txt.
    const Path target = is_folder(dst) ? dst / src.filename() : dst;
    platform::check_replaceable(target);
    for (int attempt = 0; attempt < MAX_PARTIAL_NAME_ATTEMPTS; ++attempt) {
        const Path partial = partial_file_path(target);
        // False leads to another attempt with a newly requested name; an exception ends the loop
        // at once.
        if (!platform::copy_to_new_file(src, partial)) continue;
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

}  // namespace

bool copy_one_file(const Path& src, const Path& dst, const ProgressCallback& progress_callback,
                   LockedFiles* locked_files, bool create_parent) {
    bool copied = true;
    try {
        if (create_parent && dst.has_parent_path()) ensure_folder(dst.parent_path());
        copy_file_into_place(src, dst);
    } catch (const std::exception& error) {
        if (!is_locked_file_error(error)) throw;
        if (locked_files != nullptr) locked_files->push_back(path_text(src));
        copied = false;
    }
    // Reached for a locked file too, so progress counts it as done; a rethrown error skips this
    // step.
    if (progress_callback) progress_callback(1);
    return copied;
}

bool copy_file_with_progress(const Path& src, const Path& dst, const ProgressCallback& progress_callback,
                             LockedFiles* locked_files) {
    return copy_one_file(src, dst, progress_callback, locked_files, true);
}

}  // namespace vellmorn
