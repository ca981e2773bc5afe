/*
 * Joins a count and its noun; 0 and -1 take the plural.
 */
#include "cli/CountText.h"

std::string CountText(long long nCount, std::string_view one, std::string_view many) {
    return std::to_string(nCount) + " " + std::string(nCount == 1 ? one : many);
}
