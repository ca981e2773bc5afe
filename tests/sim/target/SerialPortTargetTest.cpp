// The system's own serial port on the virtual PC-8801's line, with the
// settings the real line has: 7 data bits and XON/XOFF on both ends.

#include "serial/SerialPort.h"
#include "tests/sim/target/TargetTestSupport.h"

namespace {

// Wakes the test when the port's reader has bytes.
class CReceivedSignal : public CSerialNotifyTarget {
public:
    // Counts posts instead of setting a flag, so a post that comes while the test is not waiting
    // still ends its next wait.
    void PostSerialReceived() override {
        {
            std::lock_guard lock(m_mutex);
            ++m_nPosts;
        }
        m_changed.notify_all();
    }
    // A failure counts as a post too, so the waiting loop wakes and takes out what has arrived.
    void PostSerialFailed() override { PostSerialReceived(); }

    // Takes bytes out of port until done(received) holds or the patience runs out.
    std::string ReceiveUntil(CSerialPort& port,
                             const std::function<bool(const std::string&)>& done) {
        std::string received;
        int nSeen = 0;
        // One deadline covers the whole call, so bytes that trickle in cannot stretch it.
        const auto deadline = std::chrono::steady_clock::now() + TARGET_PATIENCE;
        while (!done(received)) {
            {
                std::unique_lock lock(m_mutex);
                // False means the deadline passed with no new post; the partial text is returned,
                // and the caller's comparison shows how far it got.
                if (!m_changed.wait_until(lock, deadline, [&] { return m_nPosts > nSeen; })) {
                    break;
                }
                // Noted before Receive: a post that comes during the read is then above nSeen and
                // brings another round. Several posts seen at once cost one read.
                nSeen = m_nPosts;
            }
            ByteVector chunk;
            port.Receive(chunk);
            received.append(chunk.begin(), chunk.end());
        }
        return received;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_nPosts = 0;
};

TEST(SerialPortOnTarget, SendsTheLoaderAndReceivesBlocksWithTheLinesSettings) {
    CVirtualTarget target;
    CVirtualTargetOptions options;
    options.bRunAfterTakeIn = true;
    options.line.bSevenBits = true;
    options.line.bXonXoff = true;
    std::string strError;
    ASSERT_TRUE(target.Start(options, strError)) << strError;

    // Declared before port and so destroyed after it; the port holds a bare pointer to it.
    CReceivedSignal signal;
    CSerialPort port;
    port.m_hNotifyWnd = &signal;
    ASSERT_TRUE(port.OpenDevice(target.GetLinePath(), BAUD_19200, DATABITS_7, STOPBITS_10,
                                PARITY_NONE, true));
    const std::string_view text = GetLoaderText();
    port.Send(text.data(), GetLoaderSendLength(text));
    // The request must wait for this prompt, since until then the loader is not yet reading
    // requests.
    ASSERT_TRUE(target.WaitForStatus(
        [](const CVirtualTargetStatus& status) {
            return status.strScreen.ends_with("Waiting...\r\n");
        },
        TARGET_PATIENCE))
        << target.GetStatus().strScreen;

    for (const RomBlockCode code : {RomBlockCode{0x0000}, RomBlockCode{0x080F}}) {
        const std::string request = HeaderLine(code);
        port.Send(request.data(), static_cast<int>(request.size()));
        const std::string expected = BlockText(code, target.GetRoms().GetBlock(code));
        // Stops at the expected size or beyond; surplus bytes already taken stay in the text and
        // fail the comparison.
        EXPECT_EQ(signal.ReceiveUntil(
                      port, [&](const std::string& got) { return got.size() >= expected.size(); }),
                  expected);
    }
    port.Close();
}

} // namespace
