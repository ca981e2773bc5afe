// Arbitrary bytes in arbitrary bursts through the line framing, the receive
// states and the controller, with the user's cancel and new commands mixed in.
// An independent reading of the same bytes (ReceiveOracle.h) says which
// blocks may be stored: each stored block must be whole, carried by the
// stream under its code with a matching checksum, and asked for; an image
// file may appear only once every block of it is held.

#include "fuzz/ReceiveOracle.h"
#include "rom/RomFileSet.h"
#include "rom/VeltrinDoc.h"
#include "serial/SerialPort.h"
#include "transfer/LineProtocol.h"
#include "transfer/TransferController.h"

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <numeric>
#include <set>
#include <span>
#include <string>

namespace {

class CBurstPort : public CSerialPort {
public:
    using CSerialPort::Send;
    // Keeps the codes of the requests "ROM:xxxx" CR LF.
    void Send(const char* pData, int nLength) override {
        const std::string_view text(pData, static_cast<std::size_t>(nLength));
        if (text.size() == HEADER_LENGTH + LINE_END.size() && text.starts_with(HEADER_PREFIX)) {
            m_requested.insert(static_cast<RomBlockCode>(std::stoul(
                std::string(text.substr(HEADER_PREFIX.size(), CODE_DIGITS)), nullptr, 16)));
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
    std::set<RomBlockCode> m_requested;
};

class CQuietController : public CTransferController {
public:
    using CTransferController::CTransferController;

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

// Every stored block whole, carried by the stream under its own code, and
// asked for: a header naming another block than the one asked for stores
// nothing.
void CheckStoredBlocks(const CVeltrinDoc& doc, const CBurstPort& port, CReceiveOracle& oracle) {
    const auto carried = oracle.Blocks();
    for (int area = 0; area < ROM_AREA_COUNT; ++area) {
        for (int i = 0; i < GetAreaBlockCount(static_cast<RomArea>(area)); ++i) {
            const RomBlockCode code =
                MakeBlockCode(static_cast<RomArea>(area), static_cast<std::uint8_t>(i));
            if (!doc.HasBlock(code)) {
                continue;
            }
            const std::span<const std::uint8_t> block = doc.GetCompleteBlock(code);
            if (block.size() != ROM_BLOCK_SIZE || !port.m_requested.contains(code) ||
                !carried.contains({code, ByteVector(block.begin(), block.end())})) {
                std::abort();
            }
        }
    }
}

} // namespace

// Layout of an input: a control byte, then a burst of (control & 0x3F) + 1
// bytes; control bit 6 cancels before the burst, bit 7 starts a new command
// for the type (next byte % 15) when none runs.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    const std::filesystem::path dir = OutputDirectory();
    CVeltrinDoc doc;
    doc.SetOutputDirectory(dir);
    CBurstPort port;
    CQuietController controller(doc, port);
    CReceiveOracle oracle;
    controller.ReceiveRom({6});

    std::size_t nPos = 0;
    while (nPos < nSize) {
        const std::uint8_t control = pData[nPos++];
        if ((control & 0x40) != 0 && controller.IsProgressOpen()) {
            controller.OnReceiveCancel();
            oracle.Boundary();
        }
        if ((control & 0x80) != 0 && nPos < nSize && !controller.IsProgressOpen()) {
            controller.ReceiveRom({static_cast<RomFileType>(pData[nPos++] % ROM_FILE_TYPE_COUNT)});
            oracle.Boundary();
            CheckFiles(doc, dir); // a command for blocks all held writes at once
        }
        const std::size_t nLength = std::min<std::size_t>((control & 0x3F) + 1u, nSize - nPos);
        port.m_bursts.emplace_back(pData + nPos, pData + nPos + nLength);
        oracle.Feed(pData + nPos, nLength);
        nPos += nLength;
        const bool bWasReceiving = controller.IsProgressOpen();
        controller.OnSerialReceived();
        controller.CheckInvariants();
        if (bWasReceiving && !controller.IsProgressOpen()) { // files are written as a command ends
            CheckFiles(doc, dir);
        }
    }
    CheckStoredBlocks(doc, port, oracle);
    return 0;
}
