#include "env/folder_record.h"

#include "env/errors.h"
#include "env/platform.h"
#include "env/text.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string_view>

namespace vellmorn::platform {

namespace {

// The keys of user-dirs.dirs, in PROFILE_FOLDERS order.
constexpr std::array<std::string_view, PROFILE_FOLDERS.size()> USER_DIRS_KEYS{
    "XDG_DESKTOP_DIR", "XDG_DOCUMENTS_DIR", "XDG_PICTURES_DIR", "XDG_MUSIC_DIR", "XDG_DOWNLOAD_DIR", "XDG_VIDEOS_DIR"};

// The value after "=": a double-quoted shell word (a backslash keeps the character after
// it) or a bare word.
std::string shell_word(std::string_view value) {
    std::string word;
    if (value.empty() || value.front() != '"') {
        const std::size_t end = value.find_first_of(" \t#");
        return std::string(value.substr(0, end));
    }
    for (std::size_t i = 1; i < value.size() && value[i] != '"'; ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        word.push_back(value[i]);
    }
    return word;
}

// xdg-user-dirs writes "$HOME/yyy" or an absolute "/yyy"; "$HOME" alone turns the folder
// off, which leaves it at its usual name here.
RecordedFolder recorded_folder(const std::string& value, const Path& home) {
    constexpr std::string_view HOME = "$HOME";
    if (value.starts_with(HOME) && (value.size() == HOME.size() || value[HOME.size()] == '/')) {
        const std::size_t rest = value.find_first_not_of('/', HOME.size());
        if (rest == std::string::npos) return {};
        return {.place = home / path_from_text(bytes_to_text(value.substr(rest)))};
    }
    if (value.starts_with('/')) return {.place = path_from_text(bytes_to_text(value))};
    return {.place = std::nullopt,
            .unreadable = "\"" + bytes_to_text(value) + "\" is neither $HOME/... nor an absolute path"};
}

FolderRecord parse_user_dirs(const std::string& text, const Path& home) {
    FolderRecord record;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
        const std::size_t equals = line.find('=');
        if (line.starts_with('#') || equals == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, equals);
        for (std::size_t i = 0; i < USER_DIRS_KEYS.size(); ++i) {
            // The last line for a key counts, as when the shell reads the file.
            if (key == USER_DIRS_KEYS[i]) {
                record.folders[i] = recorded_folder(shell_word(line.substr(equals + 1)), home);
            }
        }
    }
    return record;
}

// The record in file; nullopt when there is no such file.
std::optional<FolderRecord> read_user_dirs(const Path& file, const Path& home) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        const std::error_code error(errno, std::generic_category());
        if (is_missing(error)) return std::nullopt;
        throw_os_error(error, "Could not read the folder settings", file);
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) throw_os_error(std::make_error_code(std::errc::io_error), "Could not read the folder settings", file);
    return parse_user_dirs(text, home);
}

Path user_dirs_file(const Path& config) { return config / "user-dirs.dirs"; }

}  // namespace

FolderRecord own_folder_record(const Path& profile) {
    const std::optional<std::string> config = get_env("XDG_CONFIG_HOME");
    // XDG's base directories take no relative or empty XDG_CONFIG_HOME.
    const Path config_dir = config && config->starts_with('/') ? path_from_text(*config) : profile / ".config";
    return read_user_dirs(user_dirs_file(config_dir), profile).value_or(FolderRecord{});
}

std::optional<FolderRecord> profile_folder_record(const Path& profile) {
    return read_user_dirs(user_dirs_file(profile / ".config"), profile);
}

}  // namespace vellmorn::platform
