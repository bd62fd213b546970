#include "copy/count.h"

#include "copy/walk.h"

namespace vellmorn {

namespace {

class FileCounter final : public TreeVisitor {
public:
    void enter_folder(const Path&, const Path&) override {}
    void file(const Path&, const Path&, bool taken) override {
        if (taken) ++count;
    }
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
    FileCounter counter;
    walk_tree(path, mode, excluded, counter);
    return counter.count;
}

}  // namespace vellmorn
