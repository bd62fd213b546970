/*
 * Sizes one path: a missing path counts nothing, a regular file is sized directly, and anything
 * else is opened as a folder chain and handed to walk_tree with a visitor that sums files and
 * bytes. The totals are read only after the walk returns, so a cancel raised inside a callback
 * discards the partial count.
 */
#include "copy/count.h"

#include "copy/walk.h"
#include "env/errors.h"

namespace vellmorn {

namespace {

class FileCounter final : public TreeVisitor {
public:
    explicit FileCounter(const CancelFlag* cancel) : control_{.cancel = cancel, .observer = nullptr} {}

    void enter_folder(const platform::FolderChain&) override { control_.check_cancel(); }
    void leave_folder() override {}
    void file(const platform::FolderChain& folder, const Path& name, bool taken) override {
        if (!taken) return;
        ++count.files;
        // A file whose size cannot be read still counts as a file but adds no bytes.
        if (const auto size = folder.size_of(name)) count.bytes += *size;
    }
    void link(const platform::FolderChain&, const Path&, bool) override {}
    // Not copied, so not counted.
    void online_only(const platform::FolderChain&, const Path&) override {}
    void unlistable_folder(const Path&) override {}

    FileCount count;

private:
    CopyControl control_;
};

}  // namespace

std::uint64_t counted_size(const Path& file) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    // On failure file_size returns the largest uintmax_t, which would swamp the byte total if it
    // were passed on.
    return ec ? 0 : size;
}

FileCount count_files_in_path(const Path& path, CopyMode mode, const Exclusions& excluded,
                              const CancelFlag* cancel) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) return {};
    // A file given directly is followed even when it is a symbolic link.
    if (std::filesystem::is_regular_file(status)) {
        if (should_skip_file_name(path_name(path), mode)) return {};
        return {.files = 1, .bytes = counted_size(path)};
    }
    std::unique_ptr<platform::FolderChain> top;
    try {
        top = std::make_unique<platform::FolderChain>(path, false);
    } catch (const OsError&) {
        return {};  // the copy cannot open it either, and says so
    }
    FileCounter counter(cancel);
    walk_tree(*top, mode, excluded, counter);
    return counter.count;
}

}  // namespace vellmorn
