#pragma once
// A folder's path kept as text, for people and messages, while a walk goes down and up a
// tree one name at a time: a name is added and dropped in place, so a path thousands of
// folders deep costs its characters and no more (a Path keeps each of its names apart).
// A name holds no separator, so the last one is where the last name begins.

#include "env/path.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace vellmorn {

class PathText {
public:
    explicit PathText(const Path& top) : PathText(top.native()) {}

    // The same text as a top with no names below it: for a walk that starts there.
    PathText as_top() const { return PathText(text_); }

    Path path() const { return Path(text_); }
    // Its text form, as path_text() of path() gives it, without making a Path.
    std::string text() const { return normalize_path_text(native_text(text_)); }
    // The last name, or the top's.
    Path name() const { return depth_ == 0 ? Path(text_).filename() : Path(text_.substr(name_start())); }
    Path operator/(const Path& name) const { return path() / name; }

    // One name deeper: a plain name.
    void push(const Path& name) {
        ++depth_;
        if (!text_.empty() && text_.back() != Path::preferred_separator) text_ += Path::preferred_separator;
        text_ += name.native();
    }
    // One name up, never above the top.
    void pop() {
        if (depth_ == 0) return;
        --depth_;
        // Back to the top itself, whether it ended in a separator or not, or was empty.
        const std::size_t separator = text_.find_last_of(Path::preferred_separator);
        text_.resize(std::max(separator == Path::string_type::npos ? 0 : separator, top_size_));
    }

private:
    explicit PathText(Path::string_type text) : text_(std::move(text)), top_size_(text_.size()) {}

    std::size_t name_start() const { return text_.find_last_of(Path::preferred_separator) + 1; }

    Path::string_type text_;
    std::size_t top_size_;
    std::size_t depth_ = 0;  // names added below the top
};

}  // namespace vellmorn
