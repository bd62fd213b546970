#pragma once
// The SHA-256 checksum that a backup set keeps of every file it holds, made through the
// system's own library: libcrypto (OpenSSL) on Linux (checksum_posix.cpp), BCrypt on
// Windows (checksum_win32.cpp).

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vellmorn {

struct Checksum {
    std::array<std::uint8_t, 32> bytes{};

    bool operator==(const Checksum&) const = default;

    // 64 lower-case hexadecimal digits, as sha256sum and Get-FileHash print them (the latter
    // in upper case).
    std::string hex() const;
    // The checksum those digits (either case) write; nullopt for anything else.
    static std::optional<Checksum> from_hex(std::string_view digits);
};

// Makes the checksum of bytes given in pieces, in order.
class ChecksumMaker {
public:
    ChecksumMaker();
    ~ChecksumMaker();
    ChecksumMaker(const ChecksumMaker&) = delete;
    ChecksumMaker& operator=(const ChecksumMaker&) = delete;

    void add(std::span<const std::byte> bytes);
    // count zero bytes: a hole of a file reads as zeros.
    void add_zeros(std::uint64_t count);
    // The checksum of everything added; the maker is spent then.
    Checksum finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace vellmorn
