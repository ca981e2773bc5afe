// Names on Linux: a file system there tells N88.ROM and n88.rom apart.
#include "cli/NameCase.h"

bool IsSameName(std::string_view strGiven, std::string_view strName) {
    return strGiven == strName;
}
