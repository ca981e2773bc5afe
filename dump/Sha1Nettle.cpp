/*
 * Hashes bytes with Nettle's SHA-1, one context carrying the state across Update calls until
 * Finish.
 */
#include "dump/Sha1.h"

#include <nettle/sha1.h>

struct CSha1::CState {
    sha1_ctx context;
};

CSha1::CSha1() : m_pState(std::make_unique<CState>()) {
    sha1_init(&m_pState->context);
}

// Defaulted here because unique_ptr's deleter needs CState complete.
CSha1::~CSha1() = default;

void CSha1::Update(std::span<const std::uint8_t> bytes) {
    sha1_update(&m_pState->context, bytes.size(), bytes.data());
}

std::string CSha1::Finish() {
    std::uint8_t digest[SHA1_DIGEST_SIZE];
    // Also resets the context, so a later Update begins a new hash.
    sha1_digest(&m_pState->context, SHA1_DIGEST_SIZE, digest);
    return FormatSha1(std::span<const std::uint8_t, 20>(digest, 20));
}
