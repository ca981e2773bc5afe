#include "rom/PortableName.h"

#include <algorithm>
#include <array>

namespace {

// Windows opens these devices under any folder, whatever follows the first dot.
constexpr std::array<std::string_view, 6> DEVICE_NAMES = {"CON", "PRN",    "AUX",
                                                          "NUL", "CONIN$", "CONOUT$"};
// COM and LPT take a digit, or a superscript one, two or three (in UTF-8).
constexpr std::array<std::string_view, 2> NUMBERED_DEVICE_NAMES = {"COM", "LPT"};
constexpr std::array<std::string_view, 3> SUPERSCRIPT_DIGITS = {"\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};
constexpr std::string_view REFUSED_CHARACTERS = "/\\:<>\"|?*";

bool IsControl(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
}

std::string ToUpper(std::string_view text) {
    std::string strUpper(text);
    std::transform(strUpper.begin(), strUpper.end(), strUpper.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    return strUpper;
}

bool IsDeviceName(std::string_view name) {
    // "nul.rom" and "NUL .txt" are the device too.
    std::string_view stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') {
        stem.remove_suffix(1);
    }
    const std::string strStem = ToUpper(stem);
    if (std::find(DEVICE_NAMES.begin(), DEVICE_NAMES.end(), strStem) != DEVICE_NAMES.end()) {
        return true;
    }
    return std::any_of(
        NUMBERED_DEVICE_NAMES.begin(), NUMBERED_DEVICE_NAMES.end(), [&](std::string_view prefix) {
            if (!std::string_view(strStem).starts_with(prefix)) {
                return false;
            }
            const std::string_view number = std::string_view(strStem).substr(prefix.size());
            return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') ||
                   std::find(SUPERSCRIPT_DIGITS.begin(), SUPERSCRIPT_DIGITS.end(), number) !=
                       SUPERSCRIPT_DIGITS.end();
        });
}

} // namespace

std::string CheckPortableName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") {
        return "is not a name";
    }
    if (std::any_of(name.begin(), name.end(), [](char c) {
            return IsControl(c) || REFUSED_CHARACTERS.find(c) != std::string_view::npos;
        })) {
        return "holds a path separator, a colon, one of <>\"|?* or a control character";
    }
    if (name.back() == '.' || name.back() == ' ') {
        return "ends in a dot or a space, which Windows drops from a name";
    }
    if (IsDeviceName(name)) {
        return "is the name of a device on Windows";
    }
    return {};
}
