#include "backupset/json_value.h"

namespace vellmorn {

const JsonValue* JsonValue::find(std::string_view key) const {
    if (!is_object()) return nullptr;
    const JsonObject& members = as_object();
    // Parsed objects hold each key once; for one built by hand the last entry counts,
    // as it would have after parsing.
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
        if (it->first == key) return &it->second;
    }
    return nullptr;
}

}  // namespace vellmorn
