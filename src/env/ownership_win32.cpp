#include "env/ownership.h"

namespace vellmorn {

// Windows files take their permissions from their folder: a copy gives none of its own.
struct Ownership::Rule {};

Ownership Ownership::kept() { return Ownership(std::make_shared<Rule>()); }

Ownership Ownership::into_profile(const Path&, const Path&) { return kept(); }

GivenOwnership Ownership::given(const Owner&, std::uint32_t source_mode, bool) const {
    return {.owner = std::nullopt, .mode = source_mode, .from_source = true};
}

void Ownership::owners_refused() const {}

bool Ownership::owners_skipped() const { return false; }

}  // namespace vellmorn
