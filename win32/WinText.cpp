/*
 * Converts between UTF-8 and UTF-16 with two calls each way: the first, without a buffer,
 * measures, and the second fills a string of that size.
 */
#include "win32/WinText.h"

#include <windows.h>

std::wstring ToWide(const std::string& strUtf8) {
    // The API fails on a length of zero, so empty text returns early.
    if (strUtf8.empty()) {
        return {};
    }
    const int nSize = static_cast<int>(strUtf8.size());
    // The explicit size keeps embedded nulls and adds no terminator to the count.
    const int nWide = ::MultiByteToWideChar(CP_UTF8, 0, strUtf8.data(), nSize, nullptr, 0);
    std::wstring strWide(static_cast<std::size_t>(nWide), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, strUtf8.data(), nSize, strWide.data(), nWide);
    return strWide;
}

std::string ToUtf8(const std::wstring& strWide) {
    if (strWide.empty()) {
        return {};
    }
    const int nSize = static_cast<int>(strWide.size());
    const int nUtf8 =
        ::WideCharToMultiByte(CP_UTF8, 0, strWide.data(), nSize, nullptr, 0, nullptr, nullptr);
    std::string strUtf8(static_cast<std::size_t>(nUtf8), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, strWide.data(), nSize, strUtf8.data(), nUtf8, nullptr,
                          nullptr);
    return strUtf8;
}

std::string GetWin32ErrorText(unsigned long nError) {
    wchar_t* pText = nullptr;
    // With ALLOCATE_BUFFER the system stores its own buffer's address in pText, hence the cast and
    // the LocalFree. IGNORE_INSERTS leaves markers such as %1 unfilled, as no arguments are
    // passed.
    const DWORD nLength = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, nError, 0, reinterpret_cast<wchar_t*>(&pText), 0, nullptr);
    std::string strText;
    if (nLength > 0 && pText) {
        strText = ToUtf8(std::wstring(pText, nLength));
    }
    if (pText) {
        ::LocalFree(pText);
    }
    // "Access is denied.\r\n" becomes "Access is denied".
    while (!strText.empty() && (strText.back() == '\r' || strText.back() == '\n' ||
                                strText.back() == ' ' || strText.back() == '.')) {
        strText.pop_back();
    }
    return strText.empty() ? "error " + std::to_string(nError) : strText;
}
