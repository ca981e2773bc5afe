#include "cli/StandardStreams.h"

#include <iostream>
#include <unistd.h>

CStandardStreams OpenStandardStreams() {
    std::ios::sync_with_stdio(false);
    return {std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1,
            ::isatty(STDIN_FILENO) == 1 ? &std::cin : nullptr};
}

std::vector<std::string> GetUtf8Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}
