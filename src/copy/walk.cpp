#include "copy/walk.h"

#include "env/errors.h"

#include <algorithm>
#include <cstdint>
#include <deque>

namespace vellmorn {

namespace {

// The attributes Windows gives its compatibility junctions: hidden and system.
constexpr std::uint32_t HIDDEN_AND_SYSTEM = 0x2 | 0x4;

bool is_compatibility_link(const platform::FolderEntry& entry) {
    return (entry.attributes & HIDDEN_AND_SYSTEM) == HIDDEN_AND_SYSTEM;
}

// A visited folder on the current path: the subfolders it still has to visit, the next one
// last. (Its identity is the chain's.)
struct Level {
    std::vector<Path> subfolders;
};

class Walk {
public:
    Walk(platform::FolderChain& chain, CopyMode mode, const Exclusions& excluded, TreeVisitor& visitor)
        : chain_(chain), mode_(mode), excluded_(excluded), visitor_(visitor) {}

    void run() {
        if (may_enter()) visit();
        while (!levels_.empty()) {
            Level& level = levels_.back();
            if (level.subfolders.empty()) {
                levels_.pop_back();
                if (!levels_.empty()) {
                    visitor_.leave_folder();
                    chain_.leave();
                }
                continue;
            }
            const Path name = std::move(level.subfolders.back());
            level.subfolders.pop_back();
            // The last subfolder taken, the list goes: a chain of folders deep holds no
            // list for each of them.
            if (level.subfolders.empty()) level.subfolders = {};
            try {
                chain_.enter(name, false);
            } catch (const OsError&) {
                visitor_.unlistable_folder(chain_.path() / name);
                continue;
            }
            if (may_enter()) {
                visit();
            } else {
                chain_.leave();
            }
        }
    }

private:
    // The folder the chain has just entered (or its top).
    bool may_enter() const {
        const FileId id = chain_.id();
        return !excluded_.holds_folder(id) && !chain_.above(id);
    }

    // Lists the folder the chain is at; one that cannot be listed is left again at once.
    void visit() {
        auto listing = chain_.list();
        if (!listing) {
            visitor_.unlistable_folder(chain_.path());
            if (!levels_.empty()) chain_.leave();
            return;
        }
        visitor_.enter_folder(chain_);
        Level level;
        const FileId here = chain_.id();
        for (auto& entry : *listing) {
            if (entry.online_only()) {
                const std::string name = native_name_text(entry.name);
                const bool skipped =
                    entry.kind == platform::EntryKind::folder
                        ? should_skip_dir_name(name, mode_)
                        : should_skip_file_name(name, mode_) || excluded_.holds_file(chain_.id(), entry.name);
                if (!skipped) visitor_.online_only(chain_, entry.name);
                continue;
            }
            switch (entry.kind) {
            case platform::EntryKind::folder:
                // A set another backup began in the location after this one listed its sets.
                if (!should_skip_dir_name(native_name_text(entry.name), mode_) &&
                    !excluded_.holds_set(chain_, here, entry.name)) {
                    level.subfolders.push_back(std::move(entry.name));
                }
                break;
            case platform::EntryKind::link_to_folder:
                // Windows' own hidden, system junctions ("My Music" in Documents, "Application
                // Data") stand for folders that are copied where they are: nothing to say.
                if (!is_compatibility_link(entry)) visitor_.link(chain_, entry.name, true);
                break;
            case platform::EntryKind::link_to_other:
                visitor_.link(chain_, entry.name, false);
                break;
            case platform::EntryKind::file:
                visitor_.file(chain_, entry.name,
                              !should_skip_file_name(native_name_text(entry.name), mode_) &&
                                  !excluded_.holds_file(chain_.id(), entry.name));
                break;
            }
        }
        // Visited in the order listed.
        std::reverse(level.subfolders.begin(), level.subfolders.end());
        levels_.push_back(std::move(level));
    }

    platform::FolderChain& chain_;
    CopyMode mode_;
    const Exclusions& excluded_;
    TreeVisitor& visitor_;
    // A deque grows by blocks, with no copy at twice the size as the walk goes deep.
    std::deque<Level> levels_;
};

}  // namespace

void walk_tree(platform::FolderChain& top, CopyMode mode, const Exclusions& excluded, TreeVisitor& visitor) {
    Walk(top, mode, excluded, visitor).run();
}

}  // namespace vellmorn
