#include "cli/HelpFormatter.h"

std::string CHelpFormatter::make_option_opts(const CLI::Option* pOption) const {
    if (pOption->get_type_size() == 0) {
        return {}; // a flag
    }
    // A check appends its description after a colon: only a fixed choice
    // ("{1200,...}") says more than the value's name.
    std::string strType = pOption->get_type_name();
    if (const std::size_t nColon = strType.find(':');
        nColon != std::string::npos && strType.compare(nColon + 1, 1, "{") != 0) {
        strType.resize(nColon);
    }
    std::string text = " " + strType;
    if (!pOption->get_default_str().empty()) {
        text += "=" + pOption->get_default_str();
    }
    if (pOption->get_expected_max() > 1) {
        text += " ...";
    }
    return text;
}
