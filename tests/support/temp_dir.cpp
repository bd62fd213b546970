/*
 * Makes and removes the folders tests work in, and fills and reads the files there. A TempDir
 * creates its folder in the constructor and deletes it with everything below in the destructor, so
 * it must outlive all use of its paths. The helpers throw when a file cannot be opened, so a
 * broken setup does not pass for a test result.
 */
#include "support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vellmorn::testing {

namespace fs = std::filesystem;

TempDir::TempDir() : TempDir(fs::temp_directory_path()) {}

TempDir::TempDir(const Path& base) {
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    // The counter keeps two folders apart that are made within the same clock tick of one process.
    path_ = base / ("vellmorn-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
    fs::create_directories(path_);
    // Tests that drop privileges must be able to work here.
    fs::permissions(path_, fs::perms::all);
}

TempDir::~TempDir() {
    // The calls below report into ec instead of throwing, since an exception leaving a destructor
    // would end the test program.
    std::error_code ec;
    // Restore permissions that a test took away, so everything can be removed.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // The iterator enters a folder on the increment after this line, so the folder is readable
        // by then. Links are left out because permissions follows them and would change their
        // target, perhaps outside this folder.
        if (!it->is_symlink(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(path_, ec);
}

Path TempDir::operator/(std::string_view relative) const { return path_ / path_from_text(relative); }

void write_file(const Path& path, std::string_view content) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path.string());
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

void write_sparse(const Path& path, std::uint64_t size) {
    // Creates the file, or empties an existing one, so that the size set next covers no old
    // content.
    write_file(path, "");
#ifdef _WIN32
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path.string());
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(size);
    const bool sized = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    if (!sized) throw std::runtime_error("cannot size " + path.string());
#else
    std::filesystem::resize_file(path, size);
#endif
}

std::string read_file(const Path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream content;
    // An empty file sets the stream's fail bit here, yet the result is still the right empty
    // string.
    content << in.rdbuf();
    return content.str();
}

std::vector<std::string> entries_but_log(const Path& location) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(location)) {
        if (entry.path().filename() != "vellmorn-log.txt") names.push_back(path_name(entry.path()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace vellmorn::testing
