#include "env/platform.h"

#include "env/errors.h"
#include "env/file_id.h"
#include "env/text.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vellmorn::platform {

std::optional<std::string> get_env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return bytes_to_text(value);
}

std::optional<Path> home_directory() {
    if (const char* home = std::getenv("HOME")) return Path(home);
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        return Path(entry->pw_dir);
    }
    return std::nullopt;
}

Path local_data_folder() {
    // XDG's base directories take no relative or empty value.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/') return Path(state);
    return home_directory().value_or(Path("/")) / ".local" / "state";
}

Path executable_path() {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return Path(".");
        if (static_cast<std::size_t>(length) < buffer.size()) {
            return Path(std::string(buffer.data(), static_cast<std::size_t>(length)));
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::optional<Path> final_path(const Path& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return std::nullopt;
    Path result(resolved);
    std::free(resolved);
    return result;
}

bool create_folder(const Path& path, bool owner_only) {
    if (mkdir(path.c_str(), owner_only ? S_IRWXU : 0777) == 0) return true;
    if (errno == EEXIST) return false;
    throw_last_os_error("Could not create folder", path);
}

void create_folders(const Path& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec) throw_os_error(ec, "Could not create folder", path);
}

bool is_elevated() { return geteuid() == 0; }

bool has_administrators() { return false; }

std::error_code create_new_file(const Path& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (fd < 0) return last_os_error();
    if (close(fd) != 0) return last_os_error();
    return {};
}

namespace {

// Whether command is an executable file in one of the folders of PATH.
bool is_on_path(const char* command) {
    const char* search = std::getenv("PATH");
    std::string_view folders = search != nullptr ? search : "";
    for (;;) {
        const std::size_t end = std::min(folders.find(':'), folders.size());
        // An empty entry is the current folder.
        const std::string folder(end == 0 ? std::string_view(".") : folders.substr(0, end));
        if (access((folder + "/" + command).c_str(), X_OK) == 0) return true;
        if (end == folders.size()) return false;
        folders.remove_prefix(end + 1);
    }
}

}  // namespace

void open_in_file_manager(const Path& path) {
#ifdef __APPLE__
    const char* command = "open";
#else
    const char* command = "xdg-open";
#endif
    // The opener runs after a fork and its failure is never seen: look for it first.
    if (!is_on_path(command)) {
        throw std::runtime_error("Could not show the folder " + path_text(path) + ": no file manager was found (" +
                                 command + " is not on PATH).");
    }
    // Everything the child needs is prepared before fork: after it, only async-signal-safe
    // calls. The intermediate child exits at once so the opener is adopted by init and
    // never lingers as a zombie of ours; the opener is started directly, never by a shell.
    std::string argument = path.native();
    char* const argv[] = {const_cast<char*>(command), argument.data(), nullptr};
    const pid_t child = fork();
    if (child < 0) return;
    if (child == 0) {
        const pid_t opener = fork();
        if (opener == 0) {
            execvp(command, argv);
            _exit(127);
        }
        _exit(0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace vellmorn::platform

namespace vellmorn {

std::optional<FileId> file_id(const Path& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace vellmorn
