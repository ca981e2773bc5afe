/*
 * Puts the loader text, ordinary or fast, into a file or onto an open serial line, and turns what
 * happened into an exit code. Both routes take their bytes from GetLoaderSendText, so a file holds
 * the same bytes as a send. A send has two stages: SendLoader queues the text and polls the port
 * until the queue is empty or something stops it; CloseAfterSend then takes that result, closes
 * the port and may still change it, because bytes can be lost at the close.
 */
#include "cli/LoaderCommands.h"

#include "cli/DeviceFile.h"
#include "loader/LoaderProgram.h"
#include "rom/RomFileWriter.h"
#include "rom/Utf8Path.h"

#include <cmath>
#include <optional>
#include <ostream>
#include <span>

namespace {

// The send dialog looks at the queue this often.
constexpr std::chrono::milliseconds SEND_POLL_INTERVAL{100};
// Bytes between plain progress lines.
constexpr int SEND_PROGRESS_STEP = 512;

} // namespace

std::string_view GetLoaderSendText(bool bFast) {
    const std::string_view text = bFast ? GetFastLoaderText() : GetLoaderText();
    return text.substr(0, static_cast<std::size_t>(GetLoaderSendLength(text)));
}

namespace {

// "-o -": standard output, as for most programs.
constexpr const char* STANDARD_OUTPUT_NAME = "-";

} // namespace

ExitCode WriteLoader(const std::filesystem::path& file, CConsole& console, bool bFast) {
    const std::string_view text = GetLoaderSendText(bFast);
    if (file.empty() || file == STANDARD_OUTPUT_NAME) {
        console.Out().write(text.data(), static_cast<std::streamsize>(text.size()));
        console.Out().flush();
        // Tested after the flush, since a full disk or a closed pipe may show only when the
        // buffered text is really written.
        if (!console.Out()) {
            console.Message("standard output: cannot write the loader text");
            return ExitCode::File;
        }
        return ExitCode::Success;
    }
    std::string strCause;
    bool bWritten = false;
    if (IsSpecialFile(file)) {
        bWritten = WriteInPlace(file, text, strCause);
    } else {
        CRomFileWriter writer;
        const auto* pBytes = reinterpret_cast<const std::uint8_t*>(text.data());
        bWritten = writer.WriteFile(file, std::span(pBytes, text.size()), strCause);
    }
    if (!bWritten) {
        console.Message(PathToUtf8(file) + ": cannot write: " + strCause);
        return ExitCode::File;
    }
    return ExitCode::Success;
}

ExitCode SendLoader(CSerialPort& port, CEventLoop& loop, CConsole& console,
                    const std::string& strDevice, double dTimeoutSeconds, bool bFast) {
    using Clock = std::chrono::steady_clock;
    const std::string_view text = GetLoaderSendText(bFast);
    const int nTotal = static_cast<int>(text.size());
    std::optional<Clock::duration> timeout;
    // Zero or less leaves timeout empty, so the stall test below never fires. 2.5 becomes 2500 ms;
    // the rounding keeps fractions of a second.
    if (dTimeoutSeconds > 0) {
        timeout = std::chrono::milliseconds(std::llround(dTimeoutSeconds * 1000));
    }

    CProgressDisplay progress = console.MakeProgress("send-loader", 0, SEND_PROGRESS_STEP);
    // The console holds a pointer to this local, so each way out of the loop is a break that leads
    // to SetProgress(nullptr) below. A return from inside the loop would leave the pointer
    // dangling.
    console.SetProgress(&progress);
    progress.Start(nTotal, Clock::now());
    port.Send(text.data(), nTotal);

    ExitCode nResult = ExitCode::Success;
    int nLastLeft = nTotal;
    Clock::time_point lastMove = Clock::now();
    for (;;) {
        const CLoopEvents events = loop.Wait(SEND_POLL_INTERVAL);
        if (events.bInterrupted) {
            // Counted before the queue is cleared, as clearing it changes what GetSendCount
            // reports.
            const int nSent = nTotal - port.GetSendCount();
            port.ClearSendBuffer();
            console.Message("interrupted: " + std::to_string(nSent) + " of " +
                            std::to_string(nTotal) + " bytes sent");
            nResult = ExitCode::Interrupted;
            break;
        }
        if (events.bSerialFailed) {
            const std::string strCause = port.GetFailure().strText;
            console.Message(strCause.empty() ? strDevice + ": the line failed" : strCause);
            nResult = ExitCode::Device;
            break;
        }
        if (events.bSerialReceived) {
            // Nothing the PC-8801 says while it takes the text in matters here.
            ByteVector received;
            port.Receive(received);
        }
        const int nLeft = port.GetSendCount();
        const Clock::time_point now = Clock::now();
        progress.Update(nTotal - nLeft, now);
        // Tested before the stall, so a queue that has just emptied counts as success however long
        // the last bytes took.
        if (nLeft <= 0) {
            break;
        }
        // Each change in the count restarts the time-out, so it limits the silence and not the
        // whole send: with 2.5 s, a slow line may take minutes as long as some bytes leave within
        // each 2.5 s.
        if (nLeft != nLastLeft) {
            nLastLeft = nLeft;
            lastMove = now;
        } else if (timeout && now - lastMove >= *timeout) {
            port.ClearSendBuffer();
            console.Message(strDevice + ": nothing went out for " + FormatSeconds(dTimeoutSeconds) +
                            " (is the PC-8801 holding the line with XOFF?); " +
                            std::to_string(nTotal - nLeft) + " of " + std::to_string(nTotal) +
                            " bytes sent");
            nResult = ExitCode::Transfer;
            break;
        }
    }
    progress.Hide();
    console.SetProgress(nullptr);
    if (nResult == ExitCode::Success) {
        console.Out() << "loader sent: " << nTotal << " bytes to " << strDevice << "\n";
        console.Out().flush();
    }
    return nResult;
}

ExitCode CloseAfterSend(CSerialPort& port, CConsole& console, const std::string& strDevice,
                        ExitCode nResult) {
    port.Close();
    // Read only after Close, which settles how many bytes were dropped.
    const int nDropped = port.GetDroppedAtClose();
    if (nDropped == 0) {
        return nResult;
    }
    console.Message(strDevice + ": " + std::to_string(nDropped) +
                    " bytes did not go out: the line was still held (XOFF from the PC-8801?) "
                    "when the port closed, and they were dropped");
    // An earlier failure keeps its own code: Interrupted stays Interrupted even when bytes were
    // dropped, and only Success turns into Transfer.
    return nResult == ExitCode::Success ? ExitCode::Transfer : nResult;
}
