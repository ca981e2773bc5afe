// Arbitrary bytes in arbitrary bursts through the line framing, the receive
// states and the controller, with the user's cancel and new commands mixed in.
// An independent reading of the same bytes (ReceiveOracle.h) says which
// block may be stored: each block stored must be the one the last request
// asked for, carried whole by the answer to that request under its code with
// a matching checksum; an image file may appear only once every block of it
// is held.

#include "fuzz/ReceiveOracle.h"
#include "rom/RomFileSet.h"
#include "rom/VeltrinDoc.h"
#include "serial/SerialPort.h"
#include "transfer/TransferController.h"

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <numeric>
#include <string>

namespace {

class CBurstPort : public CSerialPort {
public:
    explicit CBurstPort(CReceiveOracle& oracle) : m_oracle(oracle) {}

    using CSerialPort::Send;
    // Tells the oracle of each request "ROM:xxxx" or "FAST:xxxx" CR LF.
    void Send(const char* pData, int nLength) override {
        std::string_view text(pData, static_cast<std::size_t>(nLength));
        if (text.starts_with("FAST:")) {
            text.remove_prefix(1);
        }
        if (text.size() == 10 && (text.starts_with("ROM:") || text.starts_with("AST:")) &&
            text.ends_with("\r\n")) {
            m_oracle.Request(static_cast<std::uint32_t>(
                std::stoul(std::string(text.substr(4, 4)), nullptr, 16)));
        }
    }
    void Receive(ByteVector& out) override {
        out.clear();
        if (!m_bursts.empty()) {
            out = std::move(m_bursts.front());
            m_bursts.pop_front();
        }
    }
    std::deque<ByteVector> m_bursts;

private:
    CReceiveOracle& m_oracle;
};

class CQuietController : public CTransferController {
public:
    CQuietController(CVeltrinDoc& doc, CSerialPort& port, const CReceiveOracle& oracle)
        : CTransferController(doc, port), m_oracle(oracle) {}

    // What must hold whatever arrived: a block never grows past its size and
    // the running sum is the sum of the bytes held.
    void CheckInvariants() {
        const ByteVector& buffer = GetReceiveBuffer();
        if (buffer.size() > ROM_BLOCK_SIZE) {
            std::abort();
        }
        const int nSum = std::accumulate(buffer.begin(), buffer.end(), 0) & 0xFF;
        if (nSum != GetCheckSum()) {
            std::abort();
        }
    }

protected:
    // The block the last request asked for, as its answer carried it: not a
    // block of an earlier request, not one the stream carried elsewhere.
    void StoreReceivedBlock() override {
        if (m_oracle.GetRequestedCode() != GetBlockCode() ||
            !m_oracle.AnswerCarried(GetReceiveBuffer())) {
            std::abort();
        }
        CTransferController::StoreReceivedBlock();
    }
    void ShowProgress(int) override {}
    void SetProgress(int, int nPercent) override {
        if (nPercent < 0 || nPercent > 100) {
            std::abort();
        }
    }
    void HideProgress() override {}
    void ShowMessage(const std::string&) override {}
    void Invalidate() override {}
    void Beep() override {}

private:
    const CReceiveOracle& m_oracle;
};

// An empty folder for the files of one input.
std::filesystem::path OutputDirectory() {
    static const std::filesystem::path dir = [] {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "veltrin-fuzz-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) {
            std::abort();
        }
        return std::filesystem::path(tmpl);
    }();
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::filesystem::remove_all(entry.path());
    }
    return dir;
}

// A file in the folder only once every block of it is held.
void CheckFiles(const CVeltrinDoc& doc, const std::filesystem::path& dir) {
    for (RomFileType type = 0; type < ROM_FILE_TYPE_COUNT; ++type) {
        if (!std::filesystem::exists(dir / GetRomFileName(type))) {
            continue;
        }
        for (int i = 0; i < GetFileBlockCount(type); ++i) {
            if (!doc.HasBlock(GetFileBlockCode(type, i))) {
                std::abort();
            }
        }
    }
}

} // namespace

// Layout of an input: a control byte, then a burst of (control & 0x3F) + 1
// bytes; control bit 6 cancels before the burst, bit 7 starts a new command
// for the type (next byte % 15) when none runs. The run probes for the fast
// loader; a control byte of 3Fh first ends the probe's wait.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    const std::filesystem::path dir = OutputDirectory();
    CVeltrinDoc doc;
    doc.SetOutputDirectory(dir);
    CReceiveOracle oracle;
    CBurstPort port(oracle);
    CQuietController controller(doc, port, oracle);
    controller.SetLoaderProbe(true);
    controller.ReceiveRom({6});

    std::size_t nPos = 0;
    while (nPos < nSize) {
        const std::uint8_t control = pData[nPos++];
        if (control == 0x3F) {
            controller.OnFastProbeUnanswered();
        }
        if ((control & 0x40) != 0 && controller.IsProgressOpen()) {
            controller.OnReceiveCancel();
        }
        if ((control & 0x80) != 0 && nPos < nSize && !controller.IsProgressOpen()) {
            controller.ReceiveRom({static_cast<RomFileType>(pData[nPos++] % ROM_FILE_TYPE_COUNT)});
            CheckFiles(doc, dir); // a command for blocks all held writes at once
        }
        const std::size_t nLength = std::min<std::size_t>((control & 0x3F) + 1u, nSize - nPos);
        port.m_bursts.emplace_back(pData + nPos, pData + nPos + nLength);
        oracle.Feed(pData + nPos, nLength);
        nPos += nLength;
        const bool bWasReceiving = controller.IsProgressOpen();
        controller.OnSerialReceived();
        oracle.BurstTaken();
        controller.CheckInvariants();
        if (bWasReceiving && !controller.IsProgressOpen()) { // files are written as a command ends
            CheckFiles(doc, dir);
        }
    }
    return 0;
}
