/*
 * Computes SHA-1 through Windows' bcrypt: the constructor opens the provider and a hash on it,
 * Update feeds the hash and Finish reads it out. Any failing call throws.
 */
#include "dump/Sha1.h"

#include <windows.h>

#include <bcrypt.h>

#include <stdexcept>

namespace {

void Check(NTSTATUS nStatus, const char* pszWhat) {
    // Negative NTSTATUS values are warnings or errors; zero and above are success.
    if (nStatus < 0) {
        throw std::runtime_error(std::string("SHA-1: ") + pszWhat + " failed");
    }
}

} // namespace

struct CSha1::CState {
    BCRYPT_ALG_HANDLE hAlgorithm = nullptr;
    BCRYPT_HASH_HANDLE hHash = nullptr;
};

CSha1::CSha1() : m_pState(std::make_unique<CState>()) {
    Check(::BCryptOpenAlgorithmProvider(&m_pState->hAlgorithm, BCRYPT_SHA1_ALGORITHM, nullptr, 0),
          "BCryptOpenAlgorithmProvider");
    Check(::BCryptCreateHash(m_pState->hAlgorithm, &m_pState->hHash, nullptr, 0, nullptr, 0, 0),
          "BCryptCreateHash");
}

CSha1::~CSha1() {
    // The hash was created on the algorithm handle, so it goes first.
    if (m_pState->hHash) {
        ::BCryptDestroyHash(m_pState->hHash);
    }
    if (m_pState->hAlgorithm) {
        ::BCryptCloseAlgorithmProvider(m_pState->hAlgorithm, 0);
    }
}

void CSha1::Update(std::span<const std::uint8_t> bytes) {
    // BCryptHashData takes a ULONG count: hand over at most 1 GiB at a time.
    while (!bytes.empty()) {
        // 2.5 GiB go in as 1, 1 and 0.5 GiB. The const_cast only suits the signature, as the input
        // is just read.
        const std::size_t nPart = std::min<std::size_t>(bytes.size(), 1U << 30);
        Check(::BCryptHashData(m_pState->hHash, const_cast<PUCHAR>(bytes.data()),
                               static_cast<ULONG>(nPart), 0),
              "BCryptHashData");
        bytes = bytes.subspan(nPart);
    }
}

std::string CSha1::Finish() {
    std::uint8_t digest[20];
    // Ends the hash object: call Finish once, with no Update after it.
    Check(::BCryptFinishHash(m_pState->hHash, digest, sizeof(digest), 0), "BCryptFinishHash");
    return FormatSha1(std::span<const std::uint8_t, 20>(digest, 20));
}
