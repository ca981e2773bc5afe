#pragma once
// SHA-1 from the system's library: Nettle on Linux, bcrypt on Windows
// (Sha1Nettle.cpp, Sha1Bcrypt.cpp), where Nettle is not built.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

class CSha1 {
public:
    CSha1();
    ~CSha1();
    CSha1(const CSha1&) = delete;
    CSha1& operator=(const CSha1&) = delete;

    void Update(std::span<const std::uint8_t> bytes);
    // The digest of everything given to Update, as 40 lower-case hexadecimal digits.
    std::string Finish();

private:
    struct CState;
    std::unique_ptr<CState> m_pState;
};

// 20 digest bytes as 40 lower-case hexadecimal digits.
std::string FormatSha1(std::span<const std::uint8_t, 20> digest);
