// CSerialPort on a scripted device: the writer's chunks and counts, the
// clear during a write, failures of either thread, Open's bookkeeping, and
// the driver's output queue behind a UART (the model in ScriptedSerialDevice.h).

#include "serial/SerialPort.h"
#include "tests/serial/ScriptedSerialDevice.h"
#include "tests/serial/SerialTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

const std::string kForty = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcd";

class SerialPortScripted : public testing::Test {
protected:
    void SetUp() override {
        m_port.m_hNotifyWnd = &m_target;
        ASSERT_TRUE(OpenSystemLine());
    }
    bool OpenSystemLine() {
        return m_port.OpenDevice("/dev/scripted", BAUD_9600, DATABITS_7, STOPBITS_10, PARITY_NONE,
                                 true);
    }
    void Send(const std::string& text) { m_port.Send(text.data(), static_cast<int>(text.size())); }

    CScriptedSerialDevice m_device;
    CRecordingTarget m_target;
    CSerialPort m_port{m_device};
};

// Records every value GetSendCount takes, from another thread, while the test
// runs: shows that no value comes between the whole-chunk steps.
class CSendCountWatch {
public:
    explicit CSendCountWatch(CSerialPort& port)
        : m_thread([this, &port] {
              while (!m_bStop) {
                  const int n = port.GetSendCount();
                  if (m_values.empty() || m_values.back() != n) {
                      m_values.push_back(n);
                  }
                  std::this_thread::yield();
              }
          }) {}
    std::vector<int> Stop() {
        m_bStop = true;
        m_thread.join();
        return m_values;
    }

private:
    std::atomic<bool> m_bStop = false;
    std::vector<int> m_values; // the watch thread's until Stop has joined it
    std::thread m_thread;
};

TEST_F(SerialPortScripted, SendOfFortyGoesOutAsSixteenSixteenEightAndCountsFallByWholeChunks) {
    Send(kForty);
    CSendCountWatch watch(m_port);
    ASSERT_TRUE(m_device.WaitForWriterWaiting(0));
    EXPECT_EQ(m_port.GetSendCount(), 40); // the chunk in flight counts
    m_device.CompleteWrites(1);
    ASSERT_TRUE(m_device.WaitForWriterWaiting(1));
    EXPECT_EQ(m_port.GetSendCount(), 24);
    m_device.CompleteWrites(1);
    ASSERT_TRUE(m_device.WaitForWriterWaiting(2));
    EXPECT_EQ(m_port.GetSendCount(), 8);
    m_device.CompleteWrites(1);
    EXPECT_TRUE(EventuallyTrue([&] { return m_port.GetSendCount() == 0; }));

    // The watch may miss a step, but never sees a value between them.
    const std::vector<int> seen = watch.Stop();
    EXPECT_TRUE(std::is_sorted(seen.rbegin(), seen.rend())) << testing::PrintToString(seen);
    for (const int n : seen) {
        EXPECT_TRUE(n == 40 || n == 24 || n == 8 || n == 0) << testing::PrintToString(seen);
    }
    EXPECT_EQ(
        m_device.Writes(),
        (std::vector<std::string>{kForty.substr(0, 16), kForty.substr(16, 16), kForty.substr(32)}));
}

// A device with little room takes part of a chunk: the rest of it follows
// from where the device stopped, each byte once, and the count falls only
// when a whole chunk has gone.
TEST_F(SerialPortScripted, SendOfFortyInFiveByteWritesArrivesWholeInOrderOnce) {
    m_device.SetWriteSize(5);
    Send(kForty);
    // Per completed write: the bytes the device took, and the count after it.
    const std::vector<std::pair<std::size_t, int>> steps = {
        {5, 40}, {5, 40}, {5, 40}, {1, 24}, {5, 24}, {5, 24}, {5, 24}, {1, 8}, {5, 8}, {3, 0}};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(m_device.WaitForWriterWaiting(i));
        m_device.CompleteWrites(1);
        if (i + 1 < steps.size()) {
            ASSERT_TRUE(m_device.WaitForWriterWaiting(i + 1)); // the count is settled
            EXPECT_EQ(m_port.GetSendCount(), steps[i].second);
        } else {
            EXPECT_TRUE(EventuallyTrue([&] { return m_port.GetSendCount() == 0; }));
        }
        EXPECT_EQ(m_device.Writes().back().size(), steps[i].first);
    }
    EXPECT_EQ(m_device.Written(), kForty);
    EXPECT_EQ(m_device.Writes().size(), steps.size());
}

TEST_F(SerialPortScripted, SendOfNothingQueuesNothing) {
    m_port.Send("x", 0);
    m_port.Send(nullptr, 0);
    m_port.Send(ByteVector{});
    EXPECT_EQ(m_port.GetSendCount(), 0);
    Send("AB");
    m_port.Send("x", 0);
    EXPECT_EQ(m_port.GetSendCount(), 2);
}

TEST_F(SerialPortScripted, ByteVectorSendQueuesTheSameWay) {
    m_device.CompleteAllWrites();
    m_port.Send(ByteVector{'R', 'O', 'M'});
    EXPECT_TRUE(EventuallyTrue([&] { return m_port.GetSendCount() == 0; }));
    EXPECT_EQ(m_device.Written(), "ROM");
}

// A completing chunk must not remove as many bytes as the buffer then holds:
// after a clear, those are bytes queued later, not yet written.
TEST_F(SerialPortScripted, ClearDuringAWriteKeepsTheBytesQueuedAfterIt) {
    Send("ROM:0100\r\n");
    ASSERT_TRUE(m_device.WaitForWriterWaiting(0));
    m_port.ClearSendBuffer();
    EXPECT_EQ(m_port.GetSendCount(), 0);
    Send("ABORT\r\n");
    EXPECT_EQ(m_port.GetSendCount(), 7);

    m_device.CompleteWrites(1); // the chunk that was in flight still goes out
    ASSERT_TRUE(m_device.WaitForWriterWaiting(1));
    EXPECT_EQ(m_port.GetSendCount(), 7); // its completion removed none of ABORT
    m_device.CompleteWrites(1);
    EXPECT_TRUE(EventuallyTrue([&] { return m_port.GetSendCount() == 0; }));
    EXPECT_EQ(m_device.Writes(), (std::vector<std::string>{"ROM:0100\r\n", "ABORT\r\n"}));
}

TEST_F(SerialPortScripted, ClearDuringAWriteLetsTheChunkFinishAndDropsTheRest) {
    Send(kForty);
    ASSERT_TRUE(m_device.WaitForWriterWaiting(0));
    m_port.ClearSendBuffer();
    EXPECT_EQ(m_port.GetSendCount(), 0);
    m_device.CompleteAllWrites();
    Send("!"); // goes out after the chunk; shows the writer has moved on
    EXPECT_TRUE(EventuallyTrue([&] { return m_device.Written().size() == 17; }));
    EXPECT_EQ(m_device.Written(), kForty.substr(0, 16) + "!");
    EXPECT_EQ(m_port.GetSendCount(), 0);
}

TEST_F(SerialPortScripted, ABurstSplitAcrossReadsIsAnnouncedOnce) {
    ASSERT_TRUE(m_device.WaitForReaderWaits(1));
    m_device.SetReadSize(3);
    m_device.Inject("HEADER:0100\r\n0123");      // 17 bytes: six reads
    ASSERT_TRUE(m_device.WaitForReaderWaits(2)); // the pass is over
    EXPECT_EQ(m_target.Events(), "R");
    ByteVector got;
    m_port.Receive(got);
    EXPECT_EQ(std::string(got.begin(), got.end()), "HEADER:0100\r\n0123");
}

TEST_F(SerialPortScripted, AWakeWithNothingToReadAnnouncesNothing) {
    ASSERT_TRUE(m_device.WaitForReaderWaits(1));
    m_device.WakeReaderWithNothing();
    ASSERT_TRUE(m_device.WaitForReaderWaits(2));
    EXPECT_EQ(m_target.Events(), "");
}

TEST_F(SerialPortScripted, ReceiveReplacesWhatTheCallerHeld) {
    ByteVector out{1, 2, 3, 4, 5, 6, 7, 8};
    m_port.Receive(out);
    EXPECT_TRUE(out.empty());

    ASSERT_TRUE(m_device.WaitForReaderWaits(1));
    m_device.Inject("AB");
    ASSERT_TRUE(m_target.WaitFor('R', 1));
    out = {9, 9, 9, 9, 9};
    m_port.Receive(out);
    EXPECT_EQ(out, (ByteVector{'A', 'B'}));
    m_port.Receive(out);
    EXPECT_TRUE(out.empty()); // the first Receive emptied the port
}

// A reader that ended in silence would leave the owner waiting for lines that
// can never come: the cause is kept and told, after the bytes before it.
TEST_F(SerialPortScripted, HangUpIsToldAfterTheBytesThatCameBeforeIt) {
    ASSERT_TRUE(m_device.WaitForReaderWaits(1));
    m_device.Inject("0123456789ABCDEF");
    m_device.HangUp();
    ASSERT_TRUE(m_target.WaitFor('F', 1));
    EXPECT_EQ(m_target.Events(), "RF");
    const CSerialFailure failure = m_port.GetFailure();
    EXPECT_EQ(failure.nError, SerialError::DeviceGone);
    EXPECT_EQ(failure.strText.rfind("/dev/scripted: ", 0), 0U) << failure.strText;
    ByteVector got;
    m_port.Receive(got);
    EXPECT_EQ(std::string(got.begin(), got.end()), "0123456789ABCDEF");
    EXPECT_NE(m_port.m_hComm, -1); // open until the owner closes it
    EXPECT_TRUE(m_port.Close());
}

// POLLHUP with nothing to read: gone, and told, rather than a reader that
// spins on a wait that keeps returning at once.
TEST_F(SerialPortScripted, AHangupThatOnlyPollReportsEndsTheReader) {
    ASSERT_TRUE(m_device.WaitForReaderWaits(1));
    m_device.ReportHangupInWaits(); // the writer is idle: only the reader sees it
    ASSERT_TRUE(m_target.WaitFor('F', 1));
    EXPECT_EQ(m_port.GetFailure().nError, SerialError::DeviceGone);
    EXPECT_TRUE(m_port.Close());
    EXPECT_EQ(m_device.ReaderWaits(), 1); // it did not wait again
}

// The same for the writer: writes that only say EAGAIN after a hang-up.
TEST_F(SerialPortScripted, AHangupThatOnlyPollReportsEndsTheWriter) {
    Send("ROM:0100\r\n");
    ASSERT_TRUE(m_device.WaitForWriterWaiting(0));
    m_device.ReportHangupInWaits();
    ASSERT_TRUE(m_device.WaitForWriteAttempts(2));
    ASSERT_TRUE(m_target.WaitFor('F', 1));
    EXPECT_TRUE(m_port.Close());
    EXPECT_EQ(m_device.WriteAttempts(), 2); // once before, once after the hang-up
    EXPECT_EQ(m_target.Events(), "F");
    EXPECT_EQ(m_port.GetSendCount(), 10);
}

// An errno and the cause it stands for.
struct ErrnoRow {
    const char* pszName;
    int nErrno;
    SerialError nExpected;
};
void PrintTo(const ErrnoRow& row, std::ostream* os) {
    *os << row.pszName;
}

class SerialPortThreadFailure : public SerialPortScripted,
                                public testing::WithParamInterface<ErrnoRow> {};

TEST_P(SerialPortThreadFailure, AFailedReadIsToldWithItsCause) {
    m_device.FailReads(GetParam().nErrno);
    ASSERT_TRUE(m_target.WaitFor('F', 1));
    EXPECT_EQ(m_target.Events(), "F");
    EXPECT_EQ(m_port.GetFailure().nError, GetParam().nExpected);
}

TEST_P(SerialPortThreadFailure, AFailedWriteIsToldAndLeavesTheQueue) {
    m_device.FailWrites(GetParam().nErrno);
    Send(kForty);
    ASSERT_TRUE(m_target.WaitFor('F', 1));
    EXPECT_EQ(m_target.Events(), "F");
    EXPECT_EQ(m_port.GetFailure().nError, GetParam().nExpected);
    EXPECT_EQ(m_port.GetSendCount(), 40);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, SerialPortThreadFailure,
    testing::Values(ErrnoRow{"EioIsDeviceGone", EIO, SerialError::DeviceGone},
                    ErrnoRow{"EnxioIsDeviceGone", ENXIO, SerialError::DeviceGone},
                    ErrnoRow{"EnodevIsDeviceGone", ENODEV, SerialError::DeviceGone},
                    ErrnoRow{"EinvalIsIo", EINVAL, SerialError::Io}),
    RowName<ErrnoRow>);

TEST_F(SerialPortScripted, OnlyTheFirstFailureIsToldAndKept) {
    m_device.HangUp();
    ASSERT_TRUE(m_target.WaitFor('F', 1));
    m_device.FailWrites(EINVAL); // the writer fails too, later
    Send("ABORT\r\n");
    ASSERT_TRUE(m_device.WaitForWriteAttempts(1));
    EXPECT_TRUE(m_port.Close()); // joins the writer, which has then reported
    EXPECT_EQ(m_target.Events(), "F");
    EXPECT_EQ(m_port.GetFailure().nError, SerialError::DeviceGone);
}

TEST_F(SerialPortScripted, CloseWithAWriteOutstandingReturnsAndKeepsTheQueue) {
    Send(kForty);
    ASSERT_TRUE(m_device.WaitForWriterWaiting(0));
    m_device.Inject("AB");
    ASSERT_TRUE(m_target.WaitFor('R', 1));
    EXPECT_TRUE(m_port.Close());
    EXPECT_EQ(m_port.m_hComm, -1);
    EXPECT_EQ(m_device.Closes(), 1);
    EXPECT_EQ(m_port.GetSendCount(), 40); // Close leaves both buffers
    ByteVector got;
    m_port.Receive(got);
    EXPECT_EQ(got, (ByteVector{'A', 'B'}));

    // Opened again, the port sends what was left.
    m_device.CompleteAllWrites();
    ASSERT_TRUE(OpenSystemLine());
    EXPECT_TRUE(EventuallyTrue([&] { return m_port.GetSendCount() == 0; }));
    EXPECT_EQ(m_device.Written(), kForty);
}

TEST_F(SerialPortScripted, CloseTwiceClosesOnce) {
    EXPECT_TRUE(m_port.Close());
    EXPECT_TRUE(m_port.Close());
    EXPECT_EQ(m_device.Closes(), 1);
}

TEST(SerialPortScriptedLife, DestroyingAnOpenPortClosesIt) {
    CScriptedSerialDevice device;
    {
        CSerialPort port(device);
        ASSERT_TRUE(port.OpenDevice("/dev/scripted", BAUD_9600, DATABITS_7, STOPBITS_10,
                                    PARITY_NONE, true));
        port.Send("ROM:0100\r\n", 10);
        ASSERT_TRUE(device.WaitForWriterWaiting(0));
    }
    EXPECT_EQ(device.Closes(), 1);
}

TEST(SerialPortScriptedOpen, OpenTakesTheComNumberAndTheLineSettings) {
    CScriptedSerialDevice device;
    CSerialPort port(device);
    ASSERT_TRUE(port.Open(3, BAUD_19200, DATABITS_7, STOPBITS_10, PARITY_NONE, true));
    EXPECT_EQ(device.OpenedPath(), "/dev/ttyS2");
    EXPECT_EQ(device.Settings(),
              MakeLineSettings(BAUD_19200, DATABITS_7, STOPBITS_10, PARITY_NONE, true));
    EXPECT_NE(port.m_hComm, -1);
    EXPECT_EQ(port.GetFailure().nError, SerialError::None);
}

TEST(SerialPortScriptedOpen, AFailedOpenKeepsTheCauseAndThePortClosed) {
    CScriptedSerialDevice device;
    CSerialPort port(device);
    device.FailNextOpen(MakeOpenFailure(EACCES, {"dialout", true}));
    EXPECT_FALSE(port.Open(1, BAUD_9600, DATABITS_7, STOPBITS_10, PARITY_NONE, true));
    EXPECT_EQ(port.m_hComm, -1);
    const CSerialFailure failure = port.GetFailure();
    EXPECT_EQ(failure.nError, SerialError::PermissionDenied);
    EXPECT_EQ(failure.strText.rfind("/dev/ttyS0: permission denied", 0), 0U) << failure.strText;
    EXPECT_NE(failure.strText.find("dialout"), std::string::npos);
    EXPECT_TRUE(port.Close());
    EXPECT_EQ(device.Closes(), 0);

    // A later success forgets the cause.
    ASSERT_TRUE(port.Open(1, BAUD_9600, DATABITS_7, STOPBITS_10, PARITY_NONE, true));
    EXPECT_EQ(port.GetFailure().nError, SerialError::None);
}

TEST(SerialPortScriptedOpen, ARefusedConfigurationClosesTheDeviceAgain) {
    CScriptedSerialDevice device;
    CSerialPort port(device);
    device.FailNextConfigure({SerialError::Configuration, "the device does not support 7 bits."});
    EXPECT_FALSE(
        port.OpenDevice("/dev/ttyUSB0", BAUD_9600, DATABITS_7, STOPBITS_10, PARITY_NONE, true));
    EXPECT_EQ(port.m_hComm, -1);
    EXPECT_EQ(device.Opens(), 1);
    EXPECT_EQ(device.Closes(), 1);
    EXPECT_EQ(port.GetFailure().nError, SerialError::Configuration);
}

TEST(SerialPortScriptedOpen, ComZeroDoesNotExist) {
    CScriptedSerialDevice device;
    CSerialPort port(device);
    EXPECT_FALSE(port.Open(0, BAUD_9600, DATABITS_7, STOPBITS_10, PARITY_NONE, true));
    EXPECT_EQ(port.GetFailure().nError, SerialError::NoSuchDevice);
    EXPECT_EQ(device.Opens(), 0);
}

TEST_F(SerialPortScripted, OpenWhileOpenIsRefusedAndTheOpenPortGoesOn) {
    const int fd = m_port.m_hComm;
    EXPECT_FALSE(OpenSystemLine());
    EXPECT_EQ(m_port.GetFailure().nError, SerialError::Busy);
    EXPECT_EQ(m_port.m_hComm, fd);
    EXPECT_EQ(m_device.Opens(), 1);
    m_device.CompleteAllWrites();
    Send("ABORT\r\n");
    EXPECT_TRUE(EventuallyTrue([&] { return m_port.GetSendCount() == 0; }));
    EXPECT_EQ(m_device.Written(), "ABORT\r\n");
}

// ---- the line behind the device ----
// A UART's driver takes 4 KB at once; a pty shows none of it, so these run on
// the device's line model. The target holds XOFF after 40 of 100 bytes.

class SerialPortOnALine : public SerialPortScripted {
protected:
    void SetUp() override {
        m_device.ModelLine();
        SerialPortScripted::SetUp();
    }
    // Sends the text and waits until the writer waits for the held line.
    void SendUntilHeld() {
        m_device.HoldAfter(40);
        Send(m_strText);
        ASSERT_TRUE(m_device.WaitForWriterHeld());
        ASSERT_GT(m_device.OutputQueue(), 0U);
    }
    const std::string m_strText = kForty + kForty + kForty.substr(0, 20);
};

TEST_F(SerialPortOnALine, TheCountFollowsTheLineAndTheDriverQueueStaysShallow) {
    SendUntilHeld();
    EXPECT_EQ(m_port.GetSendCount(), 60); // exactly what has not crossed
    EXPECT_LT(m_device.OutputQueue(), 2 * SERIAL_SEND_CHUNK);
    m_device.Release();
    EXPECT_TRUE(EventuallyTrue([&] { return m_port.GetSendCount() == 0; }));
    EXPECT_EQ(m_device.OutputQueue(), 0U); // 0 means on the line
    EXPECT_EQ(m_device.Wire(), m_strText);
}

// The send dialog's Cancel must stop the text, not leave the driver with
// all of it to send once the target lets go.
TEST_F(SerialPortOnALine, AClearLeavesOnlyWhatTheDriverHoldsToGoOut) {
    SendUntilHeld();
    const std::size_t nInDriver = m_device.OutputQueue();
    m_port.ClearSendBuffer();
    EXPECT_EQ(m_port.GetSendCount(), static_cast<int>(nInDriver)); // still on its way
    m_device.Release();
    EXPECT_TRUE(EventuallyTrue([&] { return m_port.GetSendCount() == 0; }));
    EXPECT_EQ(m_device.Wire(), m_strText.substr(0, 40 + nInDriver));
}

TEST_F(SerialPortOnALine, CloseLetsTheLineCarryWhatTheDriverHoldsThroughAPause) {
    SendUntilHeld();
    const std::size_t nInDriver = m_device.OutputQueue();
    // The target takes in a line for half a second, then lets us go on:
    // longer than a fixed quarter of a second, well inside the limit.
    m_device.ReleaseDuringDrain(std::chrono::milliseconds(500));
    EXPECT_TRUE(m_port.Close());
    EXPECT_EQ(m_port.GetDroppedAtClose(), 0);
    EXPECT_EQ(m_device.DroppedAtClose(), 0U);
    EXPECT_EQ(m_device.Wire(), m_strText.substr(0, 40 + nInDriver));
}

TEST_F(SerialPortOnALine, CloseDropsWhatATargetHoldsForGoodAndCountsIt) {
    SendUntilHeld();
    const std::size_t nInDriver = m_device.OutputQueue();
    EXPECT_TRUE(m_port.Close());
    EXPECT_EQ(m_port.GetDroppedAtClose(), static_cast<int>(nInDriver));
    EXPECT_EQ(m_device.DroppedAtClose(), nInDriver);
    EXPECT_EQ(m_device.Wire(), m_strText.substr(0, 40));
    EXPECT_EQ(m_port.GetSendCount(),
              static_cast<int>(60 - nInDriver)); // the port's own queue stays
}

// The drain rule: twice the line time of the queued bytes, plus a second.
struct DrainRow {
    const char* pszName;
    CSerialLineSettings settings;
    std::size_t nQueued;
    long long nByteMicros;
    long long nLimitMillis;
};
void PrintTo(const DrainRow& row, std::ostream* os) {
    *os << row.pszName;
}

class SerialDrainRule : public testing::TestWithParam<DrainRow> {};

TEST_P(SerialDrainRule, LimitComesFromTheBytesAndTheSpeed) {
    const std::chrono::microseconds byteTime = GetByteTime(GetParam().settings);
    EXPECT_EQ(byteTime.count(), GetParam().nByteMicros);
    EXPECT_EQ(GetDrainLimit(GetParam().nQueued, byteTime).count(), GetParam().nLimitMillis);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SerialDrainRule,
    testing::Values(
        // 7N1: 9 bits a byte.
        DrainRow{"TwoChunksAt1200",
                 MakeLineSettings(BAUD_1200, DATABITS_7, STOPBITS_10, PARITY_NONE, true), 31, 7500,
                 1465},
        DrainRow{"ABORTAt9600",
                 MakeLineSettings(BAUD_9600, DATABITS_7, STOPBITS_10, PARITY_NONE, true), 7, 938,
                 1014},
        DrainRow{"AFull4KDriverAt1200",
                 MakeLineSettings(BAUD_1200, DATABITS_7, STOPBITS_10, PARITY_NONE, true), 4096,
                 7500, 62440},
        // 8E2: 12 bits a byte.
        DrainRow{"EightEvenTwoAt19200",
                 MakeLineSettings(BAUD_19200, DATABITS_8, STOPBITS_20, PARITY_EVEN, false), 16, 625,
                 1020},
        DrainRow{"NothingQueued",
                 MakeLineSettings(BAUD_9600, DATABITS_7, STOPBITS_10, PARITY_NONE, true), 0, 938,
                 1000}),
    RowName<DrainRow>);

class SerialOpenErrorTable : public testing::TestWithParam<ErrnoRow> {};

TEST_P(SerialOpenErrorTable, ErrnoGivesTheCause) {
    EXPECT_EQ(MakeOpenFailure(GetParam().nErrno, {"dialout", true}).nError, GetParam().nExpected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SerialOpenErrorTable,
    testing::Values(ErrnoRow{"NoEntry", ENOENT, SerialError::NoSuchDevice},
                    ErrnoRow{"NoDeviceBehindTheNode", ENXIO, SerialError::NoSuchDevice},
                    ErrnoRow{"PhantomPortAnswersEio", EIO, SerialError::NoSuchDevice},
                    ErrnoRow{"Access", EACCES, SerialError::PermissionDenied},
                    ErrnoRow{"Perm", EPERM, SerialError::PermissionDenied},
                    ErrnoRow{"ExclusiveTty", EBUSY, SerialError::Busy},
                    ErrnoRow{"FlockHeld", EWOULDBLOCK, SerialError::Busy},
                    ErrnoRow{"NotATerminal", ENOTTY, SerialError::NotASerialDevice},
                    ErrnoRow{"Directory", EISDIR, SerialError::NotASerialDevice},
                    ErrnoRow{"AnythingElse", EMFILE, SerialError::Io}),
    RowName<ErrnoRow>);

// A group is worth joining only when it may read and write the device, and
// root's never is: otherwise only an administrator can help.
struct CAccessRow {
    const char* pszName;
    CDeviceGroup group;
    const char* pszAdvice;
};

class SerialAccessAdvice : public ::testing::TestWithParam<CAccessRow> {};

TEST_P(SerialAccessAdvice, NamesAGroupOnlyWhenJoiningItHelps) {
    const CSerialFailure f = MakeOpenFailure(EACCES, GetParam().group);
    EXPECT_EQ(f.nError, SerialError::PermissionDenied);
    EXPECT_NE(f.strText.find(GetParam().pszAdvice), std::string::npos) << f.strText;
    const bool bJoin = std::string_view(GetParam().pszAdvice).starts_with("join");
    EXPECT_EQ(f.strText.find("usermod") != std::string::npos, bJoin) << f.strText;
}

INSTANTIATE_TEST_SUITE_P(
    Groups, SerialAccessAdvice,
    ::testing::Values(
        CAccessRow{"DialoutWithAccess",
                   {"dialout", true},
                   "join the group dialout (sudo usermod -aG dialout $USER)"},
        CAccessRow{"RootsGroup", {"root", true}, "an administrator must grant access"},
        CAccessRow{"GroupWithoutAccess", {"dialout", false}, "an administrator must grant access"},
        CAccessRow{"UnknownGroup", {"", true}, "An administrator must grant access"}),
    RowName<CAccessRow>);

} // namespace
