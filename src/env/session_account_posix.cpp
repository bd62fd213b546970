/*
 * Reports no other account: outside Windows the answer is always nullopt.
 */
#include "env/session_account.h"

namespace vellmorn {

std::optional<OtherAccount> running_as_another_account() { return std::nullopt; }

}  // namespace vellmorn
