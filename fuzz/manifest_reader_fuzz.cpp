// Feeds arbitrary bytes to the manifest reader. Besides crashes and sanitizer reports,
// it stops on any broken promise: text that reads as JSON must write back as ASCII that
// reads as the same value, with either line ending; the manifest reader must accept
// exactly the JSON objects; member access may fail only with ManifestFieldError.

#include "backupset/json_reader.h"
#include "backupset/json_writer.h"
#include "backupset/manifest.h"
#include "backupset/set_layout.h"
#include "env/path.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace vellmorn;

void require(bool condition, const char* promise) {
    if (condition) return;
    std::fprintf(stderr, "broken: %s\n", promise);
    std::abort();
}

void check_round_trip(const JsonValue& value, std::string_view line_end) {
    const std::string text = format_json(value, line_end);
    for (const char c : text) require((c >= 0x20 && c <= 0x7E) || c == '\r' || c == '\n', "the writer writes ASCII");
    require(parse_json(text) == value, "written JSON reads back as the same value");
}

// What the restores read, with their defaults.
void read_members(const JsonValue& manifest) {
    try {
        manifest_text(manifest, "backup_type", "");
        manifest_text(manifest, "profile_scope", "current");
    } catch (const ManifestFieldError&) {
    }
    const JsonValue* profiles = manifest.find("source_profiles");
    if (profiles == nullptr || !profiles->is_array()) return;
    for (const JsonValue& record : profiles->as_array()) {
        try {
            manifest_text(record, "profile_name", "UnknownProfile");
            const Path path = path_from_text(manifest_text(record, "profile_path", ""));
            sanitize_profile_folder_name(path);
        } catch (const ManifestFieldError&) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    JsonValue value;
    try {
        value = parse_json(text);
    } catch (const JsonError&) {
        try {
            parse_manifest(text);
        } catch (const ManifestError&) {
            return 0;
        }
        require(false, "the manifest reader rejects what is not JSON");
    }
    check_round_trip(value, "\n");
    check_round_trip(value, "\r\n");
    try {
        const JsonValue manifest = parse_manifest(text);
        require(value.is_object() && manifest == value, "the manifest reader reads JSON objects as parse_json does");
        read_members(manifest);
    } catch (const ManifestError&) {
        require(!value.is_object(), "the manifest reader accepts every JSON object");
    }
    return 0;
}
