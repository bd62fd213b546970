// Feeds arbitrary bytes to the manifest reader. Besides crashes and sanitizer reports,
// it stops on any broken promise: text that reads as JSON must write back as ASCII that
// reads as the same value, with either line ending; the manifest reader must accept
// exactly the JSON objects; a member may fail only when checked, with ManifestFieldError.

#include "backupset/json_reader.h"
#include "backupset/json_writer.h"
#include "backupset/manifest.h"
#include "backupset/manifest_reader.h"
#include "backupset/set_layout.h"
#include "env/path.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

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

// What the restores and the confirmations read: only checked() may fail, only with
// ManifestFieldError, and a record that checks writes and reads back as itself.
void read_members(const ReadManifest& manifest) {
    try {
        manifest.backup_type.checked();
        manifest.created.checked();
        manifest.profile_scope.checked();
    } catch (const ManifestFieldError&) {
    }
    std::vector<ManifestField<ProfileRecord>> records;
    try {
        records = manifest.source_profiles.checked();
    } catch (const ManifestFieldError&) {
        require(manifest.source_profiles.value.empty(), "a list that is not one reads as no records");
        return;
    }
    for (const ManifestField<ProfileRecord>& record : records) {
        try {
            const ProfileRecord& read = record.checked();
            sanitize_profile_folder_name(path_from_text(read.profile_path));
            const ProfileManifest written{
                .profile_scope = ProfileScope::current, .created = {}, .source_profiles = {read}, .locked_files = {}};
            const ReadManifest again = parse_manifest(format_json(manifest_json(written)));
            require(again.source_profiles.value.size() == 1 && again.source_profiles.value[0].error.empty() &&
                        again.source_profiles.value[0].value == read,
                    "a record that checks writes and reads back as itself");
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
    ReadManifest manifest;
    try {
        manifest = parse_manifest(text);
    } catch (const ManifestError&) {
        require(!value.is_object(), "the manifest reader accepts every JSON object");
        return 0;
    }
    require(value.is_object(), "the manifest reader accepts only JSON objects");
    read_members(manifest);
    return 0;
}
