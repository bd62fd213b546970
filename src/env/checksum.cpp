/*
 * Turns a checksum into hexadecimal text and back, and feeds long runs of zeros to the maker in
 * pieces through add().
 */
#include "env/checksum.h"

#include <algorithm>

namespace vellmorn {

namespace {

constexpr std::string_view HEX_DIGITS = "0123456789abcdef";

int hex_value(char digit) {
    if (digit >= '0' && digit <= '9') return digit - '0';
    if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
    return -1;
}

}  // namespace

std::string Checksum::hex() const {
    std::string digits;
    digits.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        digits += HEX_DIGITS[byte >> 4];
        digits += HEX_DIGITS[byte & 0xF];
    }
    return digits;
}

std::optional<Checksum> Checksum::from_hex(std::string_view digits) {
    Checksum checksum;
    // With the length settled first, the loop can read two digits for each byte without running
    // past the end.
    if (digits.size() != checksum.bytes.size() * 2) return std::nullopt;
    for (std::size_t i = 0; i < checksum.bytes.size(); ++i) {
        const int high = hex_value(digits[2 * i]);
        const int low = hex_value(digits[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // For "a7", high is 10 and low is 7, which gives 160 | 7 = 167.
        checksum.bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return checksum;
}

void ChecksumMaker::add_zeros(std::uint64_t count) {
    static constexpr std::array<std::byte, 1 << 16> ZEROS{};
    while (count > 0) {
        // The minimum is taken in 64 bits before narrowing, so a huge count is not cut short.
        // 150000 zeros go as 65536, 65536 and 18928.
        const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(count, ZEROS.size()));
        add(std::span(ZEROS).first(piece));
        count -= piece;
    }
}

}  // namespace vellmorn
