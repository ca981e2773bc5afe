// Decoding the answers to all 45 requests (about 784 KB of protocol text):
// through line framing, the receive states and the store, and, for
// comparison, through `xxd -r -p` as a whole process on the same text.

#include "rom/VeltrinDoc.h"
#include "serial/SerialPort.h"
#include "tests/support/ProtocolText.h"
#include "tests/support/TempDir.h"
#include "transfer/TransferController.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>

namespace {

const std::vector<RomFileType> M88_FAMILY = {0, 1, 2, 3, 4, 5, 6, 7, 8};

// The target's answers to the requests for all 45 blocks, in request order.
std::string Transcript() {
    std::string text;
    for (int code = 0; code <= 0x08FF; ++code) {
        if (IsValidBlockCode(static_cast<RomBlockCode>(code))) {
            text += BlockText(static_cast<RomBlockCode>(code));
        }
    }
    return text;
}

// Hands out the transcript in bursts, as the reader thread would collect
// them; what is sent goes nowhere.
class CTranscriptPort : public CSerialPort {
public:
    explicit CTranscriptPort(const ByteVector& text) : m_text(text) {}

    using CSerialPort::Send;
    void Send(const char*, int) override {}
    void Receive(ByteVector& out) override {
        const std::size_t nCount = std::min(BURST_SIZE, m_text.size() - m_nPos);
        const std::uint8_t* pBurst = m_text.data() + m_nPos;
        out.assign(pBurst, pBurst + nCount);
        m_nPos += nCount;
    }

private:
    static constexpr std::size_t BURST_SIZE = 1024;
    const ByteVector& m_text;
    std::size_t m_nPos = 0;
};

// No display, and no files written at the end: only decoding is measured.
class CQuietController : public CTransferController {
public:
    using CTransferController::CTransferController;
    void FinishTransfer() override {}

protected:
    void ShowProgress(int) override {}
    void SetProgress(int, int) override {}
    void HideProgress() override {}
    void ShowMessage(const std::string&) override {}
    void Invalidate() override {}
    void Beep() override {}
};

void BM_DecodeTranscript(benchmark::State& state) {
    const std::string strTranscript = Transcript();
    const ByteVector text(strTranscript.begin(), strTranscript.end());
    for (auto _ : state) {
        CVeltrinDoc doc;
        CTranscriptPort port(text);
        CQuietController controller(doc, port);
        controller.ReceiveRom(M88_FAMILY);
        controller.OnSerialReceived();
        if (controller.IsProgressOpen() || !doc.IsBlockComplete(0x080F)) {
            state.SkipWithError("the transcript did not complete the transfer");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_DecodeTranscript)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs `xxd -r -p file > /dev/null`; false if it could not run or failed.
bool RunXxd(const std::string& strFile) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string strProgram = "xxd";
    std::string strReverse = "-r";
    std::string strPlain = "-p";
    std::string strPath = strFile;
    char* argv[] = {const_cast<char*>(strProgram.c_str()), strReverse.data(), strPlain.data(),
                    strPath.data(), nullptr};
    pid_t pid = 0;
    const int nError = posix_spawnp(&pid, "xxd", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int nStatus = 0;
    return nError == 0 && waitpid(pid, &nStatus, 0) == pid && WIFEXITED(nStatus) &&
           WEXITSTATUS(nStatus) == 0;
}

void BM_XxdReverse(benchmark::State& state) {
    const std::string strText = Transcript();
    CTempDir dir;
    const std::string strFile = (dir.Path() / "transcript.txt").string();
    std::ofstream(strFile, std::ios::binary) << strText;
    for (auto _ : state) {
        if (!RunXxd(strFile)) {
            state.SkipWithError("xxd -r -p did not run");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(strText.size()));
}
BENCHMARK(BM_XxdReverse)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
