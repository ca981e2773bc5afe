#include "cli/StandardStreams.h"

#include "win32/WinText.h"

#include <windows.h>

#include <shellapi.h>

#include <iostream>
#include <ostream>
#include <streambuf>

namespace {

// Length of the longest prefix of text that ends on a whole UTF-8 character.
std::size_t CompleteUtf8Length(const std::string& text) {
    std::size_t nEnd = text.size();
    for (std::size_t nBack = 1; nBack <= 3 && nBack <= text.size(); ++nBack) {
        const auto c = static_cast<unsigned char>(text[text.size() - nBack]);
        if ((c & 0xC0) == 0x80) {
            continue; // a continuation byte: look further back for its lead
        }
        const std::size_t nNeeded = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (nNeeded > nBack) {
            nEnd = text.size() - nBack;
        }
        break;
    }
    return nEnd;
}

// Writes to one standard handle. A console gets UTF-16 through WriteConsoleW,
// with the progress line's "erase to the end of the line" (ESC [ K) done
// through the console API, as not every console reads escape sequences; a
// pipe or a file gets the bytes as they are.
class CStandardHandleBuffer : public std::streambuf {
public:
    explicit CStandardHandleBuffer(DWORD nWhich) : m_hOutput(::GetStdHandle(nWhich)) {
        DWORD nMode = 0;
        m_bConsole = m_hOutput != INVALID_HANDLE_VALUE && m_hOutput != nullptr &&
                     ::GetConsoleMode(m_hOutput, &nMode);
    }
    bool IsConsole() const { return m_bConsole; }

protected:
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) {
            m_strPending += static_cast<char>(c);
            if (c == '\n' || m_strPending.size() >= 4096) {
                Flush();
            }
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* pText, std::streamsize nCount) override {
        m_strPending.append(pText, static_cast<std::size_t>(nCount));
        if (m_strPending.size() >= 4096) {
            Flush();
        }
        return nCount;
    }
    int sync() override {
        Flush();
        return 0;
    }

private:
    void Flush() {
        if (m_strPending.empty()) {
            return;
        }
        if (!m_bConsole) {
            DWORD nWritten = 0;
            ::WriteFile(m_hOutput, m_strPending.data(), static_cast<DWORD>(m_strPending.size()),
                        &nWritten, nullptr);
            m_strPending.clear();
            return;
        }
        const std::size_t nComplete = CompleteUtf8Length(m_strPending);
        const std::string strText = m_strPending.substr(0, nComplete);
        m_strPending.erase(0, nComplete);
        std::size_t nStart = 0;
        while (nStart < strText.size()) {
            const std::size_t nEscape = strText.find('\x1b', nStart);
            WriteConsoleText(strText.substr(nStart, nEscape - nStart));
            if (nEscape == std::string::npos) {
                break;
            }
            // A control sequence: ESC [, parameters, one final byte.
            std::size_t nEnd = nEscape + 1;
            if (nEnd < strText.size() && strText[nEnd] == '[') {
                ++nEnd;
                while (nEnd < strText.size() && (strText[nEnd] < 0x40 || strText[nEnd] > 0x7E)) {
                    ++nEnd;
                }
            }
            if (nEnd < strText.size() && strText[nEnd] == 'K') {
                EraseToEndOfLine();
            }
            nStart = nEnd + 1;
        }
    }

    void WriteConsoleText(const std::string& strText) {
        const std::wstring strWide = ToWide(strText);
        DWORD nWritten = 0;
        if (!strWide.empty()) {
            ::WriteConsoleW(m_hOutput, strWide.data(), static_cast<DWORD>(strWide.size()),
                            &nWritten, nullptr);
        }
    }

    void EraseToEndOfLine() {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (!::GetConsoleScreenBufferInfo(m_hOutput, &info)) {
            return;
        }
        const DWORD nCount = static_cast<DWORD>(info.dwSize.X - info.dwCursorPosition.X);
        DWORD nWritten = 0;
        ::FillConsoleOutputCharacterW(m_hOutput, L' ', nCount, info.dwCursorPosition, &nWritten);
    }

    HANDLE m_hOutput;
    bool m_bConsole = false;
    std::string m_strPending; // bytes not yet written
};

} // namespace

CStandardStreams OpenStandardStreams() {
    static CStandardHandleBuffer outBuffer(STD_OUTPUT_HANDLE);
    static CStandardHandleBuffer errBuffer(STD_ERROR_HANDLE);
    static std::ostream out(&outBuffer);
    static std::ostream err(&errBuffer);
    // Only Enter is read from a console, so the narrow stream serves.
    DWORD nMode = 0;
    const bool bInConsole = ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &nMode) != 0;
    return {out, err, errBuffer.IsConsole(), bInConsole ? &std::cin : nullptr};
}

std::vector<std::string> GetUtf8Arguments(int argc, char** argv) {
    int nCount = 0;
    wchar_t** ppArguments = ::CommandLineToArgvW(::GetCommandLineW(), &nCount);
    if (!ppArguments) {
        return std::vector<std::string>(argv, argv + argc); // the ANSI form is better than none
    }
    std::vector<std::string> arguments;
    for (int i = 0; i < nCount; ++i) {
        arguments.push_back(ToUtf8(ppArguments[i]));
    }
    ::LocalFree(ppArguments);
    return arguments;
}
