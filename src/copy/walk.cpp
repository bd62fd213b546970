#include "copy/walk.h"

#include <algorithm>

#include "env/platform.h"

namespace vellmorn {

namespace {

// A visited folder on the current path and the subfolders it still has to visit.
struct Level {
    Path folder;
    Path relative;
    std::optional<FileId> id;
    std::vector<Path> subfolders;
    std::size_t next = 0;
};

class Walk {
public:
    Walk(CopyMode mode, const ExcludedFolder& excluded, TreeVisitor& visitor)
        : mode_(mode), excluded_(excluded), visitor_(visitor) {}

    void run(const Path& top) {
        visit(top, Path(), file_id(top));
        while (!levels_.empty()) {
            Level& level = levels_.back();
            if (level.next == level.subfolders.size()) {
                levels_.pop_back();
                continue;
            }
            const Path& name = level.subfolders[level.next++];
            Path folder = level.folder / name;
            Path relative = level.relative / name;
            const auto id = file_id(folder);
            visit(std::move(folder), std::move(relative), id);
        }
    }

private:
    bool may_enter(const std::optional<FileId>& id) const {
        if (!id) return true;  // unknown identity: the listing decides
        if (excluded_ && *id == *excluded_) return false;
        return std::none_of(levels_.begin(), levels_.end(), [&](const Level& level) { return level.id == id; });
    }

    void visit(Path folder, Path relative, const std::optional<FileId>& id) {
        if (!may_enter(id)) return;
        auto listing = platform::list_folder(folder);
        if (!listing) {
            visitor_.unlistable_folder(folder);
            return;
        }
        visitor_.enter_folder(folder, relative);
        Level level{std::move(folder), std::move(relative), id, {}};
        for (auto& entry : *listing) {
            switch (entry.kind) {
            case platform::EntryKind::folder:
                if (!should_skip_dir_name(native_name_text(entry.name), mode_)) {
                    level.subfolders.push_back(std::move(entry.name));
                }
                break;
            case platform::EntryKind::link_to_folder:
                break;
            case platform::EntryKind::link_to_other:
                visitor_.file(level.folder, entry.name, false);
                break;
            case platform::EntryKind::file:
                visitor_.file(level.folder, entry.name, !should_skip_file_name(native_name_text(entry.name), mode_));
                break;
            }
        }
        levels_.push_back(std::move(level));
    }

    CopyMode mode_;
    const ExcludedFolder& excluded_;
    TreeVisitor& visitor_;
    std::vector<Level> levels_;
};

}  // namespace

void walk_tree(const Path& top, CopyMode mode, const ExcludedFolder& excluded, TreeVisitor& visitor) {
    Walk(mode, excluded, visitor).run(top);
}

}  // namespace vellmorn
