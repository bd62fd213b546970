#pragma once
// Paths are std::filesystem::path in the platform's native form. What the user sees
// and what manifests store is the path's text form, built by our own normalisation:
// repeated separators, "." components and a trailing separator go; ".." components
// and letter case stay. On Windows both "/" and "\" separate and the text uses "\".
// The empty text stands for the current directory.

#include <filesystem>
#include <string>
#include <string_view>

namespace vellmorn {

using Path = std::filesystem::path;

enum class PathStyle { posix, windows };

#ifdef _WIN32
inline constexpr PathStyle NATIVE_PATH_STYLE = PathStyle::windows;
#else
inline constexpr PathStyle NATIVE_PATH_STYLE = PathStyle::posix;
#endif

// The normalised text form of a path text written in the given style.
std::string normalize_path_text(std::string_view text, PathStyle style = NATIVE_PATH_STYLE);

// A path made from text. The empty text (the current directory) becomes ".", so that
// file-system calls work on it; its text form is empty again.
Path path_from_text(std::string_view text);

// The text form shown to the user and written to manifests.
std::string path_text(const Path& path);

// The text form of the last component ("" for a root or the current directory).
std::string path_name(const Path& path);

// The text form of a single native file name, without normalisation.
std::string native_name_text(const Path& name);
// The same of a path's native string, which need not be made a Path first.
std::string native_text(const Path::string_type& native);

// Whether the path names one place whatever the current folder: "/..." on POSIX; on Windows a
// drive with its root ("C:\...") or a network path ("\\server\share..."), which the
// standard library's is_absolute() does not take for one with mingw-w64.
bool is_full_path(const Path& path);

// Whether place is folder or lies inside it, compared component by component, without
// letter case on Windows. False when either holds a ".." component: the text alone cannot
// tell where that leads.
bool lies_inside(const Path& place, const Path& folder);

// Whether a and b name the same place, compared as lies_inside compares.
bool same_place(const Path& a, const Path& b);

// The extended-length form of a full Windows path (drive or UNC, backslashes only):
// "C:\a" becomes "\\?\C:\a" and "\\server\share\a" becomes "\\?\UNC\server\share\a";
// a path already in that form, a device path and anything else stay as they are.
std::wstring extended_length_form(std::wstring_view full);

}  // namespace vellmorn
