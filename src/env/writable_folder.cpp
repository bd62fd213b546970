#include "env/writable_folder.h"

#include "env/environment.h"
#include "env/errors.h"
#include "env/platform.h"

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

namespace vellmorn {

namespace {

// A name that no other file is likely to have: the program's, and 64 random bits.
Path probe_name(std::random_device& random) {
    const std::uint64_t bits = (static_cast<std::uint64_t>(random()) << 32) ^ random();
    static constexpr char digits[] = "0123456789abcdef";
    std::string name = ".vellmorn-write-test-";
    for (int shift = 60; shift >= 0; shift -= 4) name += digits[(bits >> shift) & 0xF];
    return path_from_text(name);
}

}  // namespace

void ensure_writable_folder(const Path& folder) {
    ensure_folder(folder);
    std::random_device random;
    // A name that is taken (a test of another window, or a file left by a killed one) is
    // tried again under another; any other failure is the answer.
    std::error_code error;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const Path probe = folder / probe_name(random);
        error = platform::create_new_file(probe);
        if (is_name_taken(error)) continue;
        if (error) break;
        std::error_code removed;
        std::filesystem::remove(probe, removed);
        if (removed) throw_os_error(removed, "Could not remove the test file", probe);
        return;
    }
    throw_os_error(error, "Could not write to folder", folder);
}

}  // namespace vellmorn
