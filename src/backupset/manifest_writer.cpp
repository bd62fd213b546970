#include "backupset/set_layout.h"
#include "backupset/manifest.h"
#include "env/errors.h"

#include <cerrno>
#include <fstream>

namespace vellmorn {

namespace {

namespace fs = std::filesystem;

// The manifest is written here first and renamed into place when complete.
constexpr std::string_view MANIFEST_TEMP_NAME = "backup_manifest.json.tmp";

constexpr std::string_view WRITE_FAILED = "Could not write the backup manifest";

// The stream reports no error code of its own; errno holds what the system said.
[[noreturn]] void throw_stream_error(const Path& path) {
    const int error = errno != 0 ? errno : EIO;
    throw_os_error(std::error_code(error, std::generic_category()), WRITE_FAILED, path);
}

void write_whole_file(const Path& path, std::string_view content) {
    errno = 0;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw_stream_error(path);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Buffered data only reaches the disk on flush; a full disk shows there.
    out.flush();
    if (!out) throw_stream_error(path);
    out.close();
    if (!out) throw_stream_error(path);
}

}  // namespace

void write_manifest(const Path& set_folder, const JsonValue& manifest) {
    const std::string text = format_json(manifest, MANIFEST_LINE_END);
    const Path target = set_folder / path_from_text(MANIFEST_NAME);
    const Path temporary = set_folder / path_from_text(MANIFEST_TEMP_NAME);
    std::error_code ignored;
    try {
        write_whole_file(temporary, text);
    } catch (...) {
        fs::remove(temporary, ignored);
        throw;
    }
    std::error_code ec;
    fs::rename(temporary, target, ec);
    if (ec) {
        fs::remove(temporary, ignored);
        throw_os_error(ec, WRITE_FAILED, target);
    }
}

}  // namespace vellmorn
