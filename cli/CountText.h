#pragma once
// A count with its noun in the right number: "1 block", "3 blocks".

#include <string>
#include <string_view>

std::string CountText(long long nCount, std::string_view one, std::string_view many);
