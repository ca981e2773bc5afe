#pragma once
// The loader texts the desktop's send offers, the standard one first: it is
// sent unless the user chooses another. Each further text is one more entry.

#include <string_view>
#include <vector>

std::vector<std::string_view> GetLoaderChoices();
