/*
 * Turns paths into one normal text form and back, and compares them by that form alone, without
 * asking the file system. normalize_path_text does the groundwork: path_text and path_from_text
 * pass through it, and the name, full-path and containment tests build on them. Because nothing is
 * resolved on disk, links are not seen and a ".." component stays as written.
 */
#include "env/path.h"

#include "env/text.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace vellmorn {

// Keeps the prefix that gives the path its root, then joins the remaining parts with single
// separators. In Windows style "C:/a//./b/" has the prefix "C:\" and the parts "a" and "b", giving
// "C:\a\b".
std::string normalize_path_text(std::string_view text, PathStyle style) {
    const bool windows = style == PathStyle::windows;
    const auto is_sep = [&](char c) { return c == '/' || (windows && c == '\\'); };
    const char sep = windows ? '\\' : '/';

    std::string prefix;
    std::size_t pos = 0;
    if (windows) {
        if (text.size() >= 2 && is_sep(text[0]) && is_sep(text[1])) {
            prefix = "\\\\";  // UNC share or device path: both leading separators matter
            pos = 2;
        } else if (text.size() >= 2 && text[1] == ':' &&
                   std::isalpha(static_cast<unsigned char>(text[0]))) {
            prefix = std::string(text.substr(0, 2));
            pos = 2;
            // The separator is not skipped: the loop reads it again as an empty part and drops it.
            // Without one, "C:a" keeps its meaning, relative to the drive's current folder.
            if (pos < text.size() && is_sep(text[pos])) prefix.push_back('\\');
        } else if (!text.empty() && is_sep(text[0])) {
            prefix = "\\";
        }
    } else if (!text.empty() && text[0] == '/') {
        prefix = "/";
    }

    std::string out = prefix;
    bool first = true;
    // Reaching the size exactly is allowed and yields an empty part; the next step goes past it
    // and ends the loop.
    while (pos <= text.size()) {
        std::size_t end = pos;
        while (end < text.size() && !is_sep(text[end])) ++end;
        const std::string_view part = text.substr(pos, end - pos);
        if (!part.empty() && part != ".") {
            if (!first) out.push_back(sep);
            out.append(part);
            first = false;
        }
        pos = end + 1;
    }
    return out;
}

#ifdef _WIN32
static Path native_from_text(std::string_view text) { return Path(text_to_utf16(text)); }
std::string native_text(const Path::string_type& native) { return utf16_to_text(native); }
#else
static Path native_from_text(std::string_view text) { return Path(text_to_bytes(text)); }
std::string native_text(const Path::string_type& native) { return bytes_to_text(native); }
#endif

std::string native_name_text(const Path& name) { return native_text(name.native()); }

std::wstring extended_length_form(std::wstring_view full) {
    // Tested first, since these forms also begin with the two backslashes of a network path.
    if (full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\")) return std::wstring(full);
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + std::wstring(full.substr(2));
    // The extended form turns off the system's own parsing, so a path relative to a drive, such as
    // "C:a", must not get it.
    const bool drive = full.size() >= 3 && full[1] == L':' && full[2] == L'\\' &&
                       ((full[0] >= L'A' && full[0] <= L'Z') || (full[0] >= L'a' && full[0] <= L'z'));
    if (drive) return L"\\\\?\\" + std::wstring(full);
    return std::wstring(full);
}

Path path_from_text(std::string_view text) {
    const std::string normal = normalize_path_text(text);
    if (normal.empty()) return Path(".");
    return native_from_text(normal);
}

std::string path_text(const Path& path) { return normalize_path_text(native_name_text(path)); }

std::string path_name(const Path& path) {
    const std::string text = path_text(path);
    // The colon counts as a cut on Windows, so "C:a" gives "a" and "C:\" gives nothing.
    const std::size_t cut = text.find_last_of(NATIVE_PATH_STYLE == PathStyle::windows ? "\\:" : "/");
    return cut == std::string::npos ? text : text.substr(cut + 1);
}

namespace {

// The components of a path's text form, lower-cased where the system ignores letter case.
std::vector<std::string> components(const Path& path) {
    std::vector<std::string> parts;
    for (const Path& part : path_from_text(path_text(path))) {
        std::string text = path_text(part);
        if (text.empty()) continue;
        parts.push_back(NATIVE_PATH_STYLE == PathStyle::windows ? lower_text(text) : std::move(text));
    }
    return parts;
}

}  // namespace

// Each holding the other means equal components. A path with a ".." is not even the same place as
// itself.
bool same_place(const Path& a, const Path& b) { return lies_inside(a, b) && lies_inside(b, a); }

bool is_full_path(const Path& path) {
    const std::string text = path_text(path);
    if (NATIVE_PATH_STYLE == PathStyle::posix) return text.starts_with('/');
    const bool drive = text.size() >= 3 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' &&
                       text[2] == '\\';
    // A bare "\\" names no server and is refused, as are "C:a" and "\a", which depend on the
    // current drive or folder.
    return drive || (text.size() > 2 && text.starts_with("\\\\"));
}

bool lies_inside(const Path& place, const Path& folder) {
    const std::vector<std::string> place_parts = components(place);
    const std::vector<std::string> folder_parts = components(folder);
    const auto has_parent_step = [](const std::vector<std::string>& parts) {
        return std::find(parts.begin(), parts.end(), "..") != parts.end();
    };
    // "/home/one/../two" begins with the components of "/home/one" but leads out of it.
    if (has_parent_step(place_parts) || has_parent_step(folder_parts)) return false;
    // Whole components are compared, so "/home/one2" is not inside "/home/one". The size test
    // comes first because std::equal would otherwise read past the end of the shorter place.
    return folder_parts.size() <= place_parts.size() &&
           std::equal(folder_parts.begin(), folder_parts.end(), place_parts.begin());
}

}  // namespace vellmorn
