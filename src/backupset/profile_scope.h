#pragma once
// Which profiles a profile backup takes: the logged-in one or every profile of the
// machine. Manifests and the window hold it as the text "current" or "all".

#include <string_view>

namespace vellmorn {

enum class ProfileScope { current, all };

inline constexpr std::string_view scope_text(ProfileScope scope) {
    return scope == ProfileScope::all ? "all" : "current";
}

// "all" is every profile; any other text is the logged-in profile, as for a manifest
// that records no scope.
inline constexpr ProfileScope scope_from_text(std::string_view text) {
    return text == "all" ? ProfileScope::all : ProfileScope::current;
}

}  // namespace vellmorn
