#include "backupset/set_layout.h"
#include "backupset/manifest.h"

#include <fstream>

namespace vellmorn {

ManifestError::ManifestError() : std::runtime_error("Could not read backup manifest.") {}

JsonValue parse_manifest(std::string_view text) {
    JsonValue manifest;
    try {
        manifest = parse_json(text);
    } catch (const JsonError&) {
        throw ManifestError();
    }
    if (!manifest.is_object()) throw ManifestError();
    return manifest;
}

JsonValue read_manifest(const Path& set_folder) {
    std::ifstream in(set_folder / path_from_text(MANIFEST_NAME), std::ios::binary);
    if (!in) throw ManifestError();
    std::string text;
    char buffer[16 * 1024];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) throw ManifestError();
    return parse_manifest(text);
}

std::string manifest_text(const JsonValue& object, std::string_view key, std::string_view fallback) {
    const JsonValue* member = object.find(key);
    if (member == nullptr) return std::string(fallback);
    if (!member->is_string()) {
        throw ManifestFieldError("The backup manifest's \"" + std::string(key) + "\" is not a text.");
    }
    return member->as_string();
}

}  // namespace vellmorn
