#include "env/checksum.h"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <stdexcept>

namespace vellmorn {

namespace {

// Opened once for the program's life: each file's hash is made from it.
BCRYPT_ALG_HANDLE sha256() {
    static const BCRYPT_ALG_HANDLE algorithm = [] {
        BCRYPT_ALG_HANDLE opened = nullptr;
        if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&opened, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
            throw std::runtime_error("BCrypt offers no SHA-256");
        }
        return opened;
    }();
    return algorithm;
}

void check(NTSTATUS status) {
    if (!BCRYPT_SUCCESS(status)) throw std::runtime_error("SHA-256 failed");
}

}  // namespace

struct ChecksumMaker::State {
    BCRYPT_HASH_HANDLE hash = nullptr;
    ~State() {
        if (hash != nullptr) BCryptDestroyHash(hash);
    }
};

ChecksumMaker::ChecksumMaker() : state_(std::make_unique<State>()) {
    // With no buffer given, BCrypt keeps the hash's state itself.
    check(BCryptCreateHash(sha256(), &state_->hash, nullptr, 0, nullptr, 0, 0));
}

ChecksumMaker::~ChecksumMaker() = default;

void ChecksumMaker::add(std::span<const std::byte> bytes) {
    while (!bytes.empty()) {
        const auto piece = static_cast<ULONG>(std::min<std::size_t>(bytes.size(), 1u << 30));
        // BCrypt only reads the bytes, though its parameter is not const.
        check(BCryptHashData(state_->hash, reinterpret_cast<PUCHAR>(const_cast<std::byte*>(bytes.data())), piece, 0));
        bytes = bytes.subspan(piece);
    }
}

Checksum ChecksumMaker::finish() {
    Checksum checksum;
    check(BCryptFinishHash(state_->hash, checksum.bytes.data(), static_cast<ULONG>(checksum.bytes.size()), 0));
    return checksum;
}

}  // namespace vellmorn
