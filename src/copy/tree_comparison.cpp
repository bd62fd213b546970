#include "copy/tree_comparison.h"

#include "copy/walk.h"
#include "env/errors.h"
#include "env/fs_queries.h"

#include <filesystem>
#include <functional>

namespace vellmorn {

namespace {

// Whether path may name an entry of this kind itself, not through a symbolic link: what a
// walk meets as a file it takes, or as a folder it enters. An entry that cannot be looked
// at (a folder above it may not be searched) counts as there: reading it then tells what
// is wrong, or its folder was already told as one that could not be listed.
bool may_be_plain(const Path& path, std::filesystem::file_type type) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found) return false;
    return ec || status.type() == type;
}

// Walks one side of a comparison and tells, for each file taken, whether the other side
// holds it in a folder that its own walk would enter.
class CounterpartVisitor final : public TreeVisitor {
public:
    using FileHandler = std::function<void(const Path& file, const Path& counterpart, bool present)>;

    CounterpartVisitor(const Path& other_top, Comparison& result, FileHandler handler)
        : other_top_(other_top), result_(result), handler_(std::move(handler)) {}

    void enter_folder(const platform::FolderChain& folder) override {
        if (levels_.empty()) {
            // The top folder is entered through a link too, as the walk does.
            levels_.push_back({other_top_, is_folder(other_top_)});
            return;
        }
        const Level& parent = levels_.back();
        Path other = parent.other / folder.path().filename();
        const bool present = parent.present && may_be_plain(other, std::filesystem::file_type::directory);
        levels_.push_back({std::move(other), present});
    }

    void leave_folder() override { levels_.pop_back(); }

    void file(const platform::FolderChain& folder, const Path& name, bool taken) override {
        if (!taken) return;
        const Level& level = levels_.back();
        const Path counterpart = level.other / name;
        handler_(folder.path() / name, counterpart,
                 level.present && may_be_plain(counterpart, std::filesystem::file_type::regular));
    }

    // Links are not taken, as a copy passes over them.
    void link(const platform::FolderChain&, const Path&, bool) override {}

    void unlistable_folder(const Path& folder) override {
        result_.unreadable.push_back("Could not list folder: " + path_text(folder));
    }

private:
    struct Level {
        Path other;
        bool present;
    };

    Path other_top_;
    Comparison& result_;
    FileHandler handler_;
    std::vector<Level> levels_;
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
    : result_(result), file_checked_(std::move(file_checked)) {}

template <typename Read>
void ComparisonRun::reading(const Read& read) {
    try {
        read();
    } catch (const OsError& error) {
        result_.unreadable.push_back(error.what());
    }
    if (file_checked_) file_checked_();
}

void ComparisonRun::compare_files(const Path& original, const Path& copy) {
    reading([&] {
        if (comparer_.same_content(original, copy)) {
            ++result_.identical;
        } else {
            result_.differ.push_back(path_text(original));
        }
    });
}

void ComparisonRun::original_only(const Path& original) {
    result_.only_in_original.push_back(path_text(original));
    if (file_checked_) file_checked_();
}

void ComparisonRun::copy_only(const Path& original_place, const Path& copy) {
    reading([&] {
        comparer_.read_in_full(copy);
        result_.only_in_copy.push_back(path_text(original_place));
    });
}

void ComparisonRun::copy_met() {
    if (file_checked_) file_checked_();
}

void ComparisonRun::compare_trees(const Path& original, const Path& copy, CopyMode mode,
                                  const Exclusions& excluded) {
    if (is_folder(original)) {
        CounterpartVisitor originals(copy, result_, [&](const Path& file, const Path& counterpart, bool present) {
            if (present) {
                compare_files(file, counterpart);
            } else {
                original_only(file);
            }
        });
        walk(original, mode, excluded, originals);
    }
    if (is_folder(copy)) {
        // Files found on both sides were compared above; they only count as met here.
        CounterpartVisitor copies(original, result_, [&](const Path& file, const Path& counterpart, bool present) {
            if (present) {
                copy_met();
            } else {
                copy_only(counterpart, file);
            }
        });
        walk(copy, mode, {}, copies);
    }
}

}  // namespace vellmorn
