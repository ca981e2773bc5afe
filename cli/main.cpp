#include "cli/CliMain.h"
#include "cli/StandardStreams.h"

#include <ostream>

int main(int argc, char** argv) {
    const std::vector<std::string> arguments = GetUtf8Arguments(argc, argv);
    std::vector<const char*> argumentTexts;
    for (const std::string& strArgument : arguments) {
        argumentTexts.push_back(strArgument.c_str());
    }
    const CStandardStreams streams = OpenStandardStreams();
    const ExitCode nCode =
        RunCli(static_cast<int>(argumentTexts.size()), argumentTexts.data(), streams.out,
               streams.err, streams.bErrTerminal, streams.pTerminalInput);
    streams.out.flush();
    streams.err.flush();
    return ToStatus(nCode);
}
