/*
 * Where case is folded, keeps the first spelling under its lower-case key, so repeating it
 * succeeds and another fails.
 */
#include "copy/name_claims.h"

#include "env/text.h"

namespace vellmorn {

bool NameClaims::claim(const Path& name) {
    if (!fold_case_) return true;
    if (!claimed_) claimed_ = std::make_unique<std::unordered_map<std::string, Path>>();
    const auto [claimed, fresh] = claimed_->emplace(lower_text(native_name_text(name)), name);
    return fresh || claimed->second == name;
}

}  // namespace vellmorn
