#pragma once
// veltrin-cli's --help in its own words: after an option, the kind of value
// it takes (DIR, N, SPEED:{...}), its default and "..." when it repeats,
// without the parser's own type names, ranges and option relations.

#include <CLI/CLI.hpp>

class CHelpFormatter : public CLI::Formatter {
public:
    std::string make_option_opts(const CLI::Option* pOption) const override;
};
