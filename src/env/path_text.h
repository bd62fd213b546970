#pragma once
// A folder's path kept as text, for people and messages, while a walk goes down and up a
// tree one name at a time: a name is added and dropped in place, so a path thousands of
// folders deep costs its characters and no more (a Path keeps each of its names apart).

#include "env/path.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace vellmorn {

class PathText {
public:
    explicit PathText(const Path& top) : text_(top.native()) {}

    // The same text as a top with no names below it: for a walk that starts there.
    PathText as_top() const { return PathText(text_); }

    Path path() const { return Path(text_); }
    // The last name, or the top's.
    Path name() const { return ends_.empty() ? Path(text_).filename() : Path(text_.substr(name_start())); }
    Path operator/(const Path& name) const { return path() / name; }

    // One name deeper: a plain name.
    void push(const Path& name) {
        ends_.push_back(text_.size());
        if (!text_.empty() && text_.back() != Path::preferred_separator) text_ += Path::preferred_separator;
        text_ += name.native();
    }
    // One name up, never above the top.
    void pop() {
        if (ends_.empty()) return;
        text_.resize(ends_.back());
        ends_.pop_back();
    }

private:
    explicit PathText(Path::string_type text) : text_(std::move(text)) {}

    std::size_t name_start() const { return text_.find_last_of(Path::preferred_separator) + 1; }

    Path::string_type text_;
    std::vector<std::size_t> ends_;  // the text's length before each name added
};

}  // namespace vellmorn
