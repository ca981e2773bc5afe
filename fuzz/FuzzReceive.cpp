// Arbitrary bytes in arbitrary bursts through the line framing, the receive
// states and the controller, with the user's cancel and new commands mixed in.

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
    using CSerialPort::Send;
    void Send(const char*, int) override {}
    void Receive(ByteVector& out) override {
        out.clear();
        if (!m_bursts.empty()) {
            out = std::move(m_bursts.front());
            m_bursts.pop_front();
        }
    }
    std::deque<ByteVector> m_bursts;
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

std::filesystem::path OutputDirectory() {
    static const std::filesystem::path dir = [] {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "veltrin-fuzz-XXXXXX").string();
        return std::filesystem::path(::mkdtemp(tmpl.data()) ? tmpl : ".");
    }();
    return dir;
}

} // namespace

// Layout of an input: a control byte, then a burst of (control & 0x3F) + 1
// bytes; control bit 6 cancels before the burst, bit 7 starts a new command
// for the type (next byte % 15) when none runs.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    CVeltrinDoc doc;
    doc.SetOutputDirectory(OutputDirectory());
    CBurstPort port;
    CQuietController controller(doc, port);
    controller.ReceiveRom({6});

    std::size_t nPos = 0;
    while (nPos < nSize) {
        const std::uint8_t control = pData[nPos++];
        if ((control & 0x40) != 0 && controller.IsReceiving()) {
            controller.OnReceiveCancel();
        }
        if ((control & 0x80) != 0 && nPos < nSize && !controller.IsReceiving()) {
            controller.ReceiveRom({static_cast<RomFileType>(pData[nPos++] % ROM_FILE_TYPE_COUNT)});
        }
        const std::size_t nLength = std::min<std::size_t>((control & 0x3F) + 1u, nSize - nPos);
        port.m_bursts.emplace_back(pData + nPos, pData + nPos + nLength);
        nPos += nLength;
        controller.OnSerialReceived();
        controller.CheckInvariants();
    }
    return 0;
}
