/*
 * Builds the expected words straight from strerror, with the code's number in brackets.
 */
#include "support/system_words.h"

#include <cstring>

namespace vellmorn::testing {

std::string failure_words(int code) {
    return std::string(std::strerror(code)) + " (error " + std::to_string(code) + ")";
}

}  // namespace vellmorn::testing
