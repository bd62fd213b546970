#include "copy/count.h"

#include "copy/walk.h"
#include "env/errors.h"

namespace vellmorn {

namespace {

class FileCounter final : public TreeVisitor {
public:
    void enter_folder(const platform::FolderChain&) override {}
    void leave_folder() override {}
    void file(const platform::FolderChain&, const Path&, bool taken) override {
        if (taken) ++count;
    }
    void link(const platform::FolderChain&, const Path&, bool) override {}
    void unlistable_folder(const Path&) override {}
    std::size_t count = 0;
};

}  // namespace

std::size_t count_files_in_path(const Path& path, CopyMode mode, const ExcludedFolder& excluded) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) return 0;
    // A file given directly is followed even when it is a symbolic link.
    if (std::filesystem::is_regular_file(status)) return should_skip_file_name(path_name(path), mode) ? 0 : 1;
    std::unique_ptr<platform::FolderChain> top;
    try {
        top = std::make_unique<platform::FolderChain>(path, false);
    } catch (const OsError&) {
        return 0;  // the copy cannot open it either, and says so
    }
    FileCounter counter;
    walk_tree(*top, mode, excluded, counter);
    return counter.count;
}

}  // namespace vellmorn
