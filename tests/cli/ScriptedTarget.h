#pragma once
// The target machine in-process, behind the port's interface: it answers each
// request as the loader does (header, 512 data lines, checksum), one line per
// notification, so that the PC's "ABORT" can arrive in the middle of a block.
// Like the loader, it finishes the data line under way and answers "ABORT",
// and it loses a request that arrives while it is sending. Faults are
// scripted per answer; those that play out over time run on the test's fake clock.

#include "cli/EventLoop.h"
#include "serial/SerialPort.h"
#include "sim/machine/Pc88Roms.h"
#include "tests/cli/FakeWaitClock.h"
#include "tests/support/ProtocolText.h"

#include <csignal>
#include <map>
#include <string>
#include <vector>

enum class TargetFault {
    BadDigit,         // a data line carries a character that is not a digit
    FlippedByte,      // a data byte changed on the way: the checksum no longer matches
    Silent,           // the request is taken but never answered
    Abort,            // ESC at the machine: "ABORT" after the first data line
    OtherBlock,       // a whole, correct answer whose bytes differ from the ROM's
    WrongHeader,      // the header names the next block, as a damaged digit can
    LineGone,         // the device vanishes after the first data line
    Interrupt,        // the user presses Ctrl-C after the first data line
    Trickle,          // after the first data line only an empty line a second, until "ABORT"
    Babble,           // a bad digit, then no "ABORT" back but a byte every 200 ms, for ever
    Stall,            // the machine stops for 3 s after the first data line, and takes
                      // in what came meanwhile only then
    HoldAndInterrupt, // XOFF holds the PC's output for good; then Ctrl-C
    Slow,             // each line a second after the one before: slow, but never silent long
    Noise,            // the request is taken, and answered only by a byte every 200 ms
    HoldAfterAnswer,  // the whole answer, then XOFF holds the PC's output for good
};

class CScriptedTarget : public CSerialPort {
public:
    // Answers start counting at 0 with the first request taken.
    void SetFault(int nAnswer, TargetFault nFault) { m_faults[nAnswer] = nFault; }

    using CSerialPort::Send;
    void Send(const char* pData, int nLength) override {
        if (m_bHoldingPc) {
            m_strHeld.append(pData, static_cast<std::size_t>(nLength));
            return;
        }
        m_strSent.append(pData, static_cast<std::size_t>(nLength));
        TakeSentLines();
    }

    void Receive(ByteVector& out) override {
        out.clear();
        if (m_bStalled) {
            m_bGaveLine = false;
            return;
        }
        if (m_bGaveLine || m_nNext >= m_lines.size()) {
            // One line per notification: the next one comes with the next wake-up.
            if (m_bGaveLine && m_nNext < m_lines.size()) {
                if (m_nFault == TargetFault::Slow) {
                    m_pClock->At(std::chrono::seconds(1),
                                 [this] { m_hNotifyWnd->PostSerialReceived(); });
                } else {
                    m_hNotifyWnd->PostSerialReceived();
                }
            }
            m_bGaveLine = false;
            return;
        }
        const std::string& strLine = m_lines[m_nNext++];
        out.assign(strLine.begin(), strLine.end());
        m_bGaveLine = true;
        if (m_nNext == 2) {
            OnFirstDataLine();
        }
        if (m_nNext == m_lines.size() && m_nFault == TargetFault::HoldAfterAnswer) {
            m_bHoldingPc = true;
        }
    }
    int GetSendCount() override { return static_cast<int>(m_strHeld.size()); }
    void ClearSendBuffer() override {}

    void SimulateFailure(SerialError nError, std::string strText) {
        std::lock_guard lock(m_csFailure);
        m_failure = {nError, std::move(strText)};
    }

    CFakeWaitClock* m_pClock = nullptr; // for the faults that take time
    const CPc88Roms m_roms;
    std::vector<RomBlockCode> m_requests; // every request taken, in order
    int m_nLostRequests = 0;              // requests that came while it was sending
    int m_nAborts = 0;                    // "ABORT" lines from the PC

private:
    bool IsSending() const { return m_nNext < m_lines.size(); }

    void TakeSentLines() {
        for (std::size_t nEnd = m_strSent.find("\r\n"); nEnd != std::string::npos && !m_bStalled;
             nEnd = m_strSent.find("\r\n")) {
            const std::string strLine = m_strSent.substr(0, nEnd);
            m_strSent.erase(0, nEnd + 2);
            OnLine(strLine);
        }
    }

    // Adds bytes to what the PC receives next.
    void Give(std::string strBytes) {
        m_lines.push_back(std::move(strBytes));
        m_hNotifyWnd->PostSerialReceived();
    }

    void TrickleEmptyLines() {
        m_pClock->At(std::chrono::seconds(1), [this] {
            if (m_bTrickling) {
                Give("\r\n");
                TrickleEmptyLines();
            }
        });
    }

    void Babble() {
        m_pClock->At(std::chrono::milliseconds(200), [this] {
            Give("0");
            Babble();
        });
    }

    void OnLine(const std::string& strLine) {
        if (strLine == "ABORT") {
            ++m_nAborts;
            if (m_bTrickling) {
                m_bTrickling = false;
                Give("ABORT\r\n");
                return;
            }
            if (m_nFault == TargetFault::Babble && IsSending()) {
                m_lines.resize(m_nNext);
                Babble();
                return;
            }
            // The loader looks at its flag after each data line; the
            // header is line 0 and the checksum comes after line 512.
            if (IsSending() && m_nNext >= 1) {
                m_lines.resize(std::min<std::size_t>(m_nNext + 1, 513));
                m_lines.push_back("ABORT\r\n");
            }
            return;
        }
        if (strLine.rfind("ROM:", 0) != 0) {
            return;
        }
        if (IsSending()) {
            ++m_nLostRequests;
            return;
        }
        const auto nCode = static_cast<RomBlockCode>(std::stoul(strLine.substr(4), nullptr, 16));
        m_requests.push_back(nCode);
        Answer(nCode, static_cast<int>(m_requests.size()) - 1);
    }

    void Answer(RomBlockCode nCode, int nAnswer) {
        ByteVector block = m_roms.GetBlock(nCode);
        const auto it = m_faults.find(nAnswer);
        m_nFault = it == m_faults.end() ? std::nullopt : std::optional(it->second);
        if (m_nFault == TargetFault::Silent) {
            return;
        }
        if (m_nFault == TargetFault::Noise) {
            Babble();
            return;
        }
        if (m_nFault == TargetFault::OtherBlock) {
            block[100] ^= 0x5A;
        }
        m_lines.clear();
        m_nNext = 0;
        m_lines.push_back(HeaderLine(m_nFault == TargetFault::WrongHeader ? nCode + 1 : nCode));
        const std::string strData = DataLines(block);
        for (std::size_t nPos = 0; nPos < strData.size(); nPos += 34) {
            m_lines.push_back(strData.substr(nPos, 34));
        }
        m_lines.push_back(CheckSumLine(block));
        if (m_nFault == TargetFault::BadDigit || m_nFault == TargetFault::Babble) {
            m_lines[10][5] = 'G';
        } else if (m_nFault == TargetFault::FlippedByte) {
            m_lines[10][5] = m_lines[10][5] == '0' ? '1' : '0';
        }
        m_hNotifyWnd->PostSerialReceived();
    }

    void OnFirstDataLine() {
        if (m_nFault == TargetFault::Abort) {
            m_lines.resize(2);
            m_lines.push_back("ABORT\r\n");
        } else if (m_nFault == TargetFault::LineGone) {
            m_lines.resize(2);
            SimulateFailure(SerialError::DeviceGone, "/dev/ttyFAKE: the device is gone");
            m_hNotifyWnd->PostSerialFailed();
        } else if (m_nFault == TargetFault::Interrupt) {
            ::kill(::getpid(), SIGINT);
        } else if (m_nFault == TargetFault::Trickle) {
            m_lines.resize(2);
            m_bTrickling = true;
            TrickleEmptyLines();
        } else if (m_nFault == TargetFault::Stall) {
            m_bStalled = true;
            m_pClock->At(std::chrono::seconds(3), [this] {
                m_bStalled = false;
                TakeSentLines();
                m_hNotifyWnd->PostSerialReceived();
            });
        } else if (m_nFault == TargetFault::HoldAndInterrupt) {
            m_bHoldingPc = true;
            ::kill(::getpid(), SIGINT);
        }
    }

    std::map<int, TargetFault> m_faults;
    std::optional<TargetFault> m_nFault; // of the answer under way
    std::string m_strSent;
    std::vector<std::string> m_lines; // the answer under way, each with its CR LF
    std::size_t m_nNext = 0;          // its next line to give
    bool m_bGaveLine = false;         // a line went out on the current notification
    bool m_bTrickling = false;        // Trickle: empty lines go out
    bool m_bStalled = false;          // Stall: nothing goes out, nothing is taken in
    bool m_bHoldingPc = false;        // the PC's bytes stay in its queue
    std::string m_strHeld;            // those bytes
};
