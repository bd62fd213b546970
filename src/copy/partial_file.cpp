#include "copy/partial_file.h"

#include <random>
#include <string>

namespace vellmorn {

namespace {

// Keeps the temporary name within the 255 units that file systems allow for a name.
constexpr std::size_t MAX_KEPT_NAME = 200;

std::string random_tag() {
    static constexpr char ALPHABET[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof(ALPHABET) - 2);
    std::string tag(6, ' ');
    for (char& c : tag) c = ALPHABET[pick(generator)];
    return tag;
}

}  // namespace

Path partial_file_path(const Path& dst) {
    Path::string_type name = dst.filename().native();
    if (name.size() > MAX_KEPT_NAME) name.resize(MAX_KEPT_NAME);
    const Path marker(".vellmorn-partial-" + random_tag());
    return dst.parent_path() / (Path::string_type(1, '.') + name + marker.native());
}

}  // namespace vellmorn
