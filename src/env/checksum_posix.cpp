/*
 * Computes SHA-256 through libcrypto: the constructor starts a digest context, add() feeds it
 * pieces in order, and finish() closes it and gives the bytes. A failing call ends in an
 * exception.
 */
#include "env/checksum.h"

#include <openssl/evp.h>

#include <new>
#include <stdexcept>

namespace vellmorn {

namespace {

// Fetched once: a digest named for each file would be looked up among the providers anew.
const EVP_MD* sha256() {
    // The static keeps a null as well, so after one failed fetch every later call throws too.
    static EVP_MD* const digest = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    if (digest == nullptr) throw std::runtime_error("libcrypto offers no SHA-256");
    return digest;
}

}  // namespace

struct ChecksumMaker::State {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~State() { EVP_MD_CTX_free(context); }
};

ChecksumMaker::ChecksumMaker() : state_(std::make_unique<State>()) {
    // state_ is complete by now, so a throw from this body still runs ~State; EVP_MD_CTX_free
    // accepts null.
    if (state_->context == nullptr) throw std::bad_alloc();
    if (EVP_DigestInit_ex(state_->context, sha256(), nullptr) != 1) throw std::runtime_error("SHA-256 did not start");
}

ChecksumMaker::~ChecksumMaker() = default;

void ChecksumMaker::add(std::span<const std::byte> bytes) {
    if (bytes.empty()) return;
    if (EVP_DigestUpdate(state_->context, bytes.data(), bytes.size()) != 1) throw std::runtime_error("SHA-256 failed");
}

Checksum ChecksumMaker::finish() {
    Checksum checksum;
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(state_->context, checksum.bytes.data(), &size) != 1 || size != checksum.bytes.size()) {
        throw std::runtime_error("SHA-256 failed");
    }
    return checksum;
}

}  // namespace vellmorn
