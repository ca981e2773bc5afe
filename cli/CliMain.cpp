#include "cli/CliMain.h"

#include "cli/AdapterWarning.h"
#include "cli/CheckCommand.h"
#include "cli/ChosenLine.h"
#include "cli/CliOptions.h"
#include "cli/Console.h"
#include "cli/CountText.h"
#include "cli/FirstContactGuide.h"
#include "cli/IdentifyCommand.h"
#include "cli/JournalCommands.h"
#include "cli/JournalEventText.h"
#include "cli/LoaderCommands.h"
#include "cli/MachineCheck.h"
#include "cli/MameReceive.h"
#include "cli/PortsCommand.h"
#include "cli/ReadyOutputFolder.h"
#include "cli/ReceiveCommand.h"
#include "dump/KnownRomFiles.h"
#include "dump/ReceiveJournal.h"
#include "rom/OutputFolderCheck.h"
#include "rom/VeltrinDoc.h"

#include <ostream>

namespace {

// Opens the chosen line, warns of an adapter that holds short replies, and
// has the virtual PC-8801 take the loader in; the exit code when that fails.
std::optional<ExitCode> OpenReadyLine(CChosenLine& line, const CCliOptions& options,
                                      CConsole& console) {
    if (const std::optional<ExitCode> nCode = line.Open(options.line, console)) {
        return nCode;
    }
    WarnOfAdapterLatency(options.line, console);
    WarnOfOtherHolders(options.line, console);
    if (const ExitCode nCode = line.PrepareTarget(options.dTimeoutSeconds, console);
        nCode != ExitCode::Success) {
        return nCode;
    }
    return std::nullopt;
}

ExitCode RunSendLoaderCommand(const CCliOptions& options, CConsole& console, CChosenLine& line) {
    if (const std::optional<ExitCode> nCode = line.Open(options.line, console)) {
        return *nCode;
    }
    WarnOfAdapterLatency(options.line, console);
    // On the virtual PC-8801 the send is the preparation; a real one takes it as it is.
    if (line.GetSimulated() != nullptr) {
        return line.PrepareTarget(options.dTimeoutSeconds, console);
    }
    const ExitCode nCode = SendLoader(line.GetPort(), line.GetLoop(), console, line.GetDeviceName(),
                                      options.dTimeoutSeconds, options.line.bFastLoader);
    return CloseAfterSend(line.GetPort(), console, line.GetDeviceName(), nCode);
}

ExitCode RunReceiveCommand(const CCliOptions& options, CConsole& console, CChosenLine& line) {
    if (const std::optional<ExitCode> nCode =
            ReadyOutputFolder(options.outDir, options.fileTypes, console)) {
        return *nCode;
    }
    std::string strError;
    CKnownRomTable table;
    if (!LoadKnownRoms(options.identify.knownFiles, table, strError)) {
        console.Message(strError);
        return ExitCode::File;
    }
    CFolderLock lock;
    if (const std::optional<ExitCode> nLocked = LockOutputFolder(lock, options.outDir, console)) {
        return *nLocked;
    }
    CReceiveJournal journal(options.outDir, [&console](const CJournalEvent& event) {
        console.Message(DescribeJournalEvent(event));
    });
    if (!journal.Open(options.bFresh)) {
        return ExitCode::File;
    }
    if (const std::optional<ExitCode> nCode = OpenReadyLine(line, options, console)) {
        return *nCode;
    }
    CVeltrinDoc doc;
    doc.SetOutputDirectory(options.outDir);
    CReceiveJob job;
    job.fileTypes = options.fileTypes;
    job.strDevice = line.GetDeviceName();
    job.quietTime = GetQuietTime(options.line.nBaud);
    job.nBaud = options.line.nBaud;
    job.settleLimit = GetSettleLimit(options.line.nBaud);
    job.nRetries = options.nRetries;
    job.bVerify = options.bVerify;
    job.dTimeoutSeconds = options.dTimeoutSeconds;
    if (const std::vector<CKeptBlock> kept = journal.GetBlocksToCheck(); !kept.empty()) {
        if (const std::optional<ExitCode> nFailed = CheckSameMachine(
                line.GetPort(), line.GetLoop(), console, job, kept, journal.GetPath())) {
            return *nFailed;
        }
        console.Message(
            CountText(static_cast<long long>(journal.GetBlockCount()), "block", "blocks") +
            " kept in " + journal.GetPath().string() + " are used");
    }
    journal.LoadInto(doc);
    job.fnKeepBlocks = [&journal] { journal.KeepNewBlocks(); };
    ExitCode nCode = job.fileTypes.empty()
                         ? ExitCode::Success
                         : RunReceive(doc, line.GetPort(), line.GetLoop(), console, job);
    if (nCode == ExitCode::Success && !options.identify.mameDir.empty()) {
        nCode = ReceiveAllBlocks(doc, line.GetPort(), line.GetLoop(), console, job);
    }
    journal.Finish();
    if (nCode == ExitCode::Interrupted || nCode == ExitCode::Device ||
        nCode == ExitCode::Transfer) {
        if (const std::size_t nKept = journal.CountKeptBlocks(); nKept > 0) {
            console.Message(CountText(static_cast<long long>(nKept), "block is", "blocks are") +
                            " kept in " + journal.GetPath().string() +
                            "; run the same command again to resume from them");
        }
    }
    if (nCode == ExitCode::Success && line.GetSimulated() != nullptr && !job.fileTypes.empty()) {
        nCode = line.GetSimulated()->CompareFiles(doc, options.fileTypes, console);
    }
    return nCode == ExitCode::Success ? ReportDump(doc, table, options.identify, console) : nCode;
}

ExitCode RunCheckCommand(const CCliOptions& options, CConsole& console, CChosenLine& line) {
    if (const std::optional<ExitCode> nCode = OpenReadyLine(line, options, console)) {
        return *nCode;
    }
    CCheckJob job;
    job.strDevice = line.GetDeviceName();
    job.nBaud = options.line.nBaud;
    job.dTimeoutSeconds = options.dTimeoutSeconds;
    return RunCheck(line.GetPort(), line.GetLoop(), console, job);
}

// A command on a line; the line outlives it, for the end of its trace.
ExitCode RunOnLine(ExitCode (*pfnCommand)(const CCliOptions&, CConsole&, CChosenLine&),
                   const CCliOptions& options, CConsole& console) {
    CChosenLine line;
    return line.FinishTrace(pfnCommand(options, console, line), console);
}

} // namespace

ExitCode RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                bool bTerminal, std::istream* pTerminalInput) {
    CCliOptions options;
    if (const std::optional<ExitCode> nCode = ParseCommandLine(argc, argv, options, out, err)) {
        return *nCode;
    }
    CConsole console(out, err, bTerminal);
    switch (options.nCommand) {
    case CliCommand::Receive:
        return RunOnLine(RunReceiveCommand, options, console);
    case CliCommand::Identify:
        return RunIdentify(options.identify, console);
    case CliCommand::Loader:
        return WriteLoader(options.loaderFile, console, options.line.bFastLoader);
    case CliCommand::SendLoader: {
        if (const std::optional<ExitCode> nCode =
                GuideBeforeSend(options.line, options.bNoWait, pTerminalInput, console)) {
            return *nCode;
        }
        const ExitCode nCode = RunOnLine(RunSendLoaderCommand, options, console);
        if (nCode == ExitCode::Success && !options.line.bSimulate && console.IsTerminal()) {
            console.Guide(GetStepsAfterSend(options.line));
        }
        return nCode;
    }
    case CliCommand::Check:
        return RunOnLine(RunCheckCommand, options, console);
    case CliCommand::Write:
        return WriteFromJournal(options.outDir, options.fileTypes, console);
    case CliCommand::Import:
        return ImportTranscripts(options.inputFiles, options.outDir, options.fileTypes, console);
    case CliCommand::Ports:
        break;
    }
    return ListPorts(console, options.bJson);
}
