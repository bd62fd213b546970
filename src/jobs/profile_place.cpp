#include "jobs/profile_place.h"

#include "copy/failure_reason.h"
#include "env/environment.h"
#include "env/errors.h"
#include "env/folder_chain.h"

#include <iterator>
#include <string>

namespace vellmorn {

namespace {

Path normalized(const Path& path) { return path_from_text(path_text(path)); }

// place reached from base without following anything below base; place lies inside base.
// The followed part keeps place's own spelling (on Windows "C:\users" lies inside
// "C:\Users"), so that every path a job reports reads as the caller gave it.
CopyPlace below(const Path& base, const Path& place) {
    const Path from = normalized(base);
    const Path to = normalized(place);
    const auto skip = std::distance(from.begin(), from.end());
    Path rest;
    auto part = to.begin();
    std::advance(part, skip);
    for (; part != to.end(); ++part) rest /= *part;
    const std::string whole = path_text(to);
    const std::string tail = path_text(rest);
    if (tail.empty() || whole.size() <= tail.size() || !whole.ends_with(tail)) return {from, rest};
    std::string head = whole.substr(0, whole.size() - tail.size());
    // The separator before the rest, unless it is the root's own ("C:\", "/").
    if (head.size() > path_text(to.root_path()).size()) head.pop_back();
    return {path_from_text(head), rest};
}

// Where nothing below is followed for a place outside every users root: its drive's root,
// or on Windows the share of a network path (\\server\share: a server's root is no folder).
Path volume_top(const Path& place) {
    const std::string text = path_text(place);
    if (NATIVE_PATH_STYLE == PathStyle::windows && text.starts_with("\\\\")) {
        const std::size_t server_end = text.find('\\', 2);
        const std::size_t share_end = server_end == std::string::npos ? server_end : text.find('\\', server_end + 1);
        return path_from_text(text.substr(0, share_end));
    }
    return place.root_path();
}

}  // namespace

CopyPlace unfollowed_place(const Path& users_root, const Path& profile, const Path& place) {
    if (const auto root = users_root_of(users_root, profile); root && lies_inside(place, *root)) {
        return below(*root, place);
    }
    return below(volume_top(place), place);
}

CopyPlace profile_place(const Path& users_root, const Path& profile) {
    if (runs_elevated()) return unfollowed_place(users_root, profile, profile);
    return {profile};
}

std::optional<Path> link_on_the_way(const Path& users_root, const Path& profile) {
    const CopyPlace place = profile_place(users_root, profile);
    if (place.below.empty()) return std::nullopt;
    try {
        platform::FolderChain chain(place.followed, false);
        for (const Path& name : place.below) {
            const platform::EntryState state = chain.entry(name).state;
            if (state == platform::EntryState::link) return chain.path() / name;
            // Nothing there yet (a restore makes it), or a file in the way, which the copy reports.
            if (state != platform::EntryState::folder) return std::nullopt;
            chain.enter(name, false);
        }
    } catch (const OsError& error) {
        // Swapped for a link since the look.
        if (error.code() == platform::link_error()) return error.path();
        // Any other failure is the copy's to meet and report, as it does below any folder.
    }
    return std::nullopt;
}

FailureCause link_cause(const Path& profile, const Path& link) {
    if (path_text(link) == path_text(profile)) return {.error = platform::link_error()};
    return {.error = platform::link_error(), .below_link = link};
}

}  // namespace vellmorn
