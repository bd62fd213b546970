#include "copy/tree_comparison.h"

#include "copy/walk.h"
#include "env/errors.h"
#include "env/file_reading.h"
#include "env/fs_queries.h"
#include "env/path_text.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vellmorn {

namespace {

// What the comparison reads at a time: below the size at which the allocator maps memory
// of its own, large enough for few reads per file.
constexpr std::size_t READ_SIZE = 64 * 1024;

// The other side of a comparison at a file of the walked side.
struct Counterpart {
    PathOnDemand path;                     // where it is or would be
    const platform::FolderChain* folder;   // open at its folder when the file is there
    const OsError* unreachable = nullptr;  // why its folder could not be entered
};

// Walks one side of a comparison and follows it on the other side folder by folder,
// from open folders only (so at any depth), telling for each file taken whether the other
// side holds it in a folder that its own walk would enter.
class CounterpartVisitor final : public TreeVisitor {
public:
    using FileHandler =
        std::function<void(const platform::FolderChain& folder, const Path& name, const Counterpart& counterpart)>;

    CounterpartVisitor(const Path& other_top, Comparison& result, FileHandler handler)
        : other_top_(other_top), result_(result), handler_(std::move(handler)) {}

    void enter_folder(const platform::FolderChain& folder) override {
        if (levels_.empty()) {
            // The top folder is entered through a link too, as the walk does.
            other_path_.emplace(other_top_);
            Level top{false, nullptr};
            if (is_folder(other_top_)) {
                try {
                    other_ = std::make_unique<platform::FolderChain>(other_top_, false);
                    top.entered = true;
                } catch (const OsError& error) {
                    top.unreachable = std::make_shared<const OsError>(error);
                }
            }
            levels_.push_back(std::move(top));
            return;
        }
        const Level& parent = levels_.back();
        other_path_->push(folder.name());
        Level level{false, parent.unreachable};
        if (parent.entered) {
            const platform::EntryState state = other_->entry(folder.name()).state;
            if (state == platform::EntryState::folder) {
                try {
                    other_->enter(folder.name(), false);
                    level.entered = true;
                } catch (const OsError& error) {
                    level.unreachable = std::make_shared<const OsError>(error);
                }
            }
        }
        levels_.push_back(std::move(level));
    }

    void leave_folder() override {
        if (levels_.back().entered) other_->leave();
        levels_.pop_back();
        other_path_->pop();
    }

    void file(const platform::FolderChain& folder, const Path& name, bool taken) override {
        if (!taken) return;
        const Level& level = levels_.back();
        const bool there = level.entered && other_->entry(name).state == platform::EntryState::file;
        handler_(folder, name, {{*other_path_, name}, there ? other_.get() : nullptr, level.unreachable.get()});
    }

    // Links are not taken, as a copy passes over them.
    void link(const platform::FolderChain&, const Path&, bool) override {}

    // Comparing would download it; a copy lists it instead.
    void online_only(const platform::FolderChain&, const Path&) override {}

    void unlistable_folder(const Path& folder) override {
        result_.unreadable.push_back("Could not list folder: " + path_text(folder));
    }

private:
    // Only what each folder on the path needs: its path on the other side is other_path_.
    struct Level {
        bool entered;  // the other side's folder is open in other_
        std::shared_ptr<const OsError> unreachable;  // shared by every folder below
    };

    Path other_top_;
    Comparison& result_;
    FileHandler handler_;
    std::unique_ptr<platform::FolderChain> other_;
    std::optional<PathText> other_path_;  // the other side's folder at the walk's
    std::deque<Level> levels_;            // grows by blocks, with no copy at twice the size
};

}  // namespace

void ComparisonRun::walk(const Path& top, CopyMode mode, const Exclusions& excluded, TreeVisitor& visitor) {
    std::unique_ptr<platform::FolderChain> chain;
    try {
        chain = std::make_unique<platform::FolderChain>(top, false);
    } catch (const OsError& error) {
        result_.unreadable.push_back(error.what());
        return;
    }
    walk_tree(*chain, mode, excluded, visitor);
}

ComparisonRun::ComparisonRun(Comparison& result, std::function<void()> file_checked)
    : result_(result), file_checked_(std::move(file_checked)), comparer_(READ_SIZE) {}

template <typename Read>
void ComparisonRun::reading(const Read& read) {
    try {
        read();
    } catch (const OsError& error) {
        result_.unreadable.push_back(error.what());
    }
    if (file_checked_) file_checked_();
}

void ComparisonRun::compare_files(const platform::FolderChain& original_folder,
                                  const platform::FolderChain& copy_folder, const Path& name) {
    reading([&] {
        ReadOnlyFile copy_file(copy_folder, name);
        ReadOnlyFile original_file(original_folder, name);
        // The copy is read to its end even after a difference, so that a copy that cannot
        // be read is found; the original only as far as it matches.
        if (comparer_.same_bytes(copy_file.reader(), original_file.reader(), {})) {
            ++result_.identical;
        } else {
            comparer_.read_to_end(copy_file.reader());
            result_.differ.push_back(path_text(original_folder.path() / name));
        }
    });
}

void ComparisonRun::original_only(const Path& original) {
    result_.only_in_original.push_back(path_text(original));
    if (file_checked_) file_checked_();
}

void ComparisonRun::copy_only(const Path& original_place, const platform::FolderChain& copy_folder, const Path& name) {
    reading([&] {
        ReadOnlyFile copy_file(copy_folder, name);
        comparer_.read_to_end(copy_file.reader());
        result_.only_in_copy.push_back(path_text(original_place));
    });
}

void ComparisonRun::copy_met() {
    if (file_checked_) file_checked_();
}

void ComparisonRun::compare_trees(const Path& original, const Path& copy, CopyMode mode,
                                  const Exclusions& excluded) {
    if (is_folder(original)) {
        CounterpartVisitor originals(
            copy, result_, [&](const platform::FolderChain& folder, const Path& name, const Counterpart& counterpart) {
                if (counterpart.unreachable) {
                    reading([&] { throw *counterpart.unreachable; });
                } else if (counterpart.folder != nullptr) {
                    compare_files(folder, *counterpart.folder, name);
                } else {
                    original_only(folder.path() / name);
                }
            });
        walk(original, mode, excluded, originals);
    }
    if (is_folder(copy)) {
        // Files found on both sides were compared above; they only count as met here.
        CounterpartVisitor copies(
            original, result_,
            [&](const platform::FolderChain& folder, const Path& name, const Counterpart& counterpart) {
                if (counterpart.folder != nullptr || counterpart.unreachable) {
                    copy_met();
                } else {
                    copy_only(counterpart.path.path(), folder, name);
                }
            });
        walk(copy, mode, {}, copies);
    }
}

}  // namespace vellmorn
