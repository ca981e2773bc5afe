// Build-time generator of the loader text. It turns the assembled routine
// into DATA lines, puts them in place of the marker line of the template,
// numbers the program lines and writes the text with CR LF line ends, both as
// a file and as a C++ source that embeds it in the core.
//
//   veltrin_loader_gen ROUTINE.bin TEMPLATE.bas.in OUT.bas OUT.cpp FUNCTION
//
// FUNCTION names the accessor that the source defines (GetLoaderText).
//
// Template: one BASIC line per text line, without line numbers. Every line but
// the last is a program line, numbered from 1000 in steps of 10; the last is
// the direct statement that follows the program. The line "@ROUTINE_DATA@"
// becomes the count line ("DATA n") and the strings of hex digits.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* DATA_MARKER = "@ROUTINE_DATA@";
constexpr int FIRST_LINE_NUMBER = 1000;
constexpr int LINE_NUMBER_STEP = 10;
constexpr std::size_t BYTES_PER_DATA_LINE = 32; // 64 digits

bool Fail(const std::string& strMessage) {
    std::fprintf(stderr, "veltrin_loader_gen: %s\n", strMessage.c_str());
    return false;
}

std::optional<std::string> ReadFile(const std::string& strPath) {
    std::ifstream file(strPath, std::ios::binary);
    if (!file) {
        Fail("cannot read " + strPath);
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool WriteFile(const std::string& strPath, const std::string& strContent) {
    std::ofstream file(strPath, std::ios::binary | std::ios::trunc);
    file << strContent;
    file.close();
    return file ? true : Fail("cannot write " + strPath);
}

std::vector<std::string> SplitLines(const std::string& strText) {
    std::vector<std::string> lines;
    std::istringstream stream(strText);
    for (std::string strLine; std::getline(stream, strLine);) {
        lines.push_back(strLine);
    }
    return lines;
}

std::vector<std::string> MakeDataLines(const std::string& strRoutine) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::vector<std::string> lines{"DATA " + std::to_string(strRoutine.size())};
    for (std::size_t i = 0; i < strRoutine.size(); i += BYTES_PER_DATA_LINE) {
        // The string is opened with a quote and closed by the line end.
        std::string strLine = "DATA \"";
        for (std::size_t j = i; j < strRoutine.size() && j < i + BYTES_PER_DATA_LINE; ++j) {
            const auto nByte = static_cast<unsigned char>(strRoutine[j]);
            strLine += DIGITS[nByte >> 4];
            strLine += DIGITS[nByte & 0x0F];
        }
        lines.push_back(strLine);
    }
    return lines;
}

// Printable ASCII only: the text must pass a 7-bit line and BASIC's editor.
bool IsPlainLine(const std::string& strLine) {
    for (const char c : strLine) {
        if (c < 0x20 || c > 0x7E) {
            return false;
        }
    }
    return !strLine.empty();
}

std::optional<std::string> BuildText(const std::string& strRoutine,
                                     const std::vector<std::string>& templateLines,
                                     const std::string& strTemplatePath) {
    std::vector<std::string> lines;
    int nMarkers = 0;
    for (std::size_t i = 0; i < templateLines.size(); ++i) {
        const std::string& strLine = templateLines[i];
        if (!IsPlainLine(strLine)) {
            Fail(strTemplatePath + ":" + std::to_string(i + 1) +
                 ": empty, or holds a character outside printable ASCII");
            return std::nullopt;
        }
        if (strLine == DATA_MARKER) {
            ++nMarkers;
            const std::vector<std::string> data = MakeDataLines(strRoutine);
            lines.insert(lines.end(), data.begin(), data.end());
        } else {
            lines.push_back(strLine);
        }
    }
    if (nMarkers != 1) {
        Fail(strTemplatePath + ": needs exactly one line " + DATA_MARKER);
        return std::nullopt;
    }

    std::string strText;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i + 1 < lines.size()) {
            const auto nNumber = FIRST_LINE_NUMBER + LINE_NUMBER_STEP * static_cast<int>(i);
            strText += std::to_string(nNumber) + " ";
        }
        strText += lines[i] + "\r\n";
    }
    return strText;
}

std::string EscapeForCpp(const std::string& strText) {
    std::string strOut = "    \"";
    for (const char c : strText) {
        if (c == '\\' || c == '"') {
            strOut += '\\';
            strOut += c;
        } else if (c == '\r') {
            strOut += "\\r";
        } else if (c == '\n') {
            strOut += "\\n\"\n    \"";
        } else {
            strOut += c;
        }
    }
    return strOut + "\"";
}

std::string BuildSource(const std::string& strText, const std::string& strFunction) {
    return "// Generated at build time by veltrin_loader_gen. Do not edit.\n\n"
           "#include \"loader/LoaderProgram.h\"\n\n"
           "namespace {\n\n"
           "constexpr char LOADER_TEXT[] =\n" +
           EscapeForCpp(strText) +
           ";\n\n"
           "} // namespace\n\n"
           "std::string_view " +
           strFunction +
           "() {\n"
           "    return {LOADER_TEXT, sizeof(LOADER_TEXT) - 1};\n"
           "}\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        Fail("usage: veltrin_loader_gen ROUTINE.bin TEMPLATE.bas.in OUT.bas OUT.cpp FUNCTION");
        return 2;
    }
    const std::optional<std::string> routine = ReadFile(argv[1]);
    const std::optional<std::string> templ = ReadFile(argv[2]);
    if (!routine || !templ) {
        return 1;
    }
    if (routine->empty()) {
        Fail(std::string(argv[1]) + ": the routine is empty");
        return 1;
    }
    const std::optional<std::string> text = BuildText(*routine, SplitLines(*templ), argv[2]);
    if (!text || !WriteFile(argv[3], *text) || !WriteFile(argv[4], BuildSource(*text, argv[5]))) {
        return 1;
    }
    return 0;
}
