#include "env/folder_record.h"

#include "env/errors.h"
#include "env/folder_chain.h"
#include "env/platform.h"
#include "env/small_file.h"
#include "env/text.h"

#include <algorithm>
#include <cstdint>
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

// xdg-user-dirs writes a few hundred bytes; a file far larger is no such settings.
constexpr std::uint64_t USER_DIRS_LIMIT = std::uint64_t{64} << 10;

// The record in config's user-dirs.dirs; nullopt when there is no such file. Only a regular
// file is read, so that a pipe or a device put there is never waited on or read without
// end. Another profile's settings are never read through a link (as root, a link could
// name a file only root may read); the running user's own may be a link they made, as
// dotfile managers make them, and it is followed to a regular file of theirs.
std::optional<FolderRecord> read_user_dirs(const Path& config, const Path& home, bool follow_link) {
    Path folder_path = config;
    Path name = path_from_text("user-dirs.dirs");
    if (follow_link) {
        if (const std::optional<Path> target = final_path(config / name)) {
            folder_path = target->parent_path();
            name = target->filename();
        }
    }
    std::string text;
    try {
        const FolderChain folder(folder_path, false);
        text = read_small_file(folder, name, USER_DIRS_LIMIT);
    } catch (const OsError& error) {
        if (is_missing(error.code())) return std::nullopt;
        // Said of the settings, since that is what the note about them names.
        const char* action = error.code() == link_error() ? "Will not read the folder settings through a link"
                                                          : "Could not read the folder settings";
        throw_os_error(error.code(), action, config / path_from_text("user-dirs.dirs"));
    }
    return parse_user_dirs(text, home);
}

}  // namespace

FolderRecord own_folder_record(const Path& profile) {
    const std::optional<std::string> config = get_env("XDG_CONFIG_HOME");
    // XDG's base directories take no relative or empty XDG_CONFIG_HOME.
    const Path config_dir = config && config->starts_with('/') ? path_from_text(*config) : profile / ".config";
    return read_user_dirs(config_dir, profile, true).value_or(FolderRecord{});
}

std::optional<FolderRecord> profile_folder_record(const Path& profile) {
    return read_user_dirs(profile / ".config", profile, false);
}

}  // namespace vellmorn::platform
