#pragma once
// A serial port without a device: opens or fails as the test scripted,
// records what is sent, and hands the test's bytes to Receive in the bursts
// the test chose, with or without the notification the reader thread posts.

#include "serial/SerialPort.h"
#include "serial/SerialSystem.h"

#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CScriptedSerialPort : public CSerialPort {
public:
    // The descriptor set by a scripted open is not a real one: the base must
    // not close it.
    ~CScriptedSerialPort() override { m_hComm = -1; }

    // One Open or OpenDevice call: the COM number (0 for a device path) or the path.
    struct COpenCall {
        int nPort;
        std::string strDevice;
        std::uint32_t baudRate, dataBits, stopBits, parity;
        bool bXonXoff;
    };

    // The results of the coming opens, in order; an open beyond them fails.
    void ScriptOpens(std::vector<bool> results) {
        m_openResults.assign(results.begin(), results.end());
    }

    bool Open(int port, std::uint32_t baudRate, std::uint32_t dataBits, std::uint32_t stopBits,
              std::uint32_t parity, bool xonXoff) override {
        m_opens.push_back({port, {}, baudRate, dataBits, stopBits, parity, xonXoff});
        return NextOpen(GetComPortPath(port));
    }
    bool OpenDevice(const std::string& strDevice, std::uint32_t baudRate, std::uint32_t dataBits,
                    std::uint32_t stopBits, std::uint32_t parity, bool xonXoff) override {
        m_opens.push_back({0, strDevice, baudRate, dataBits, stopBits, parity, xonXoff});
        return NextOpen(strDevice);
    }
    bool Close() override {
        m_hComm = -1;
        return true;
    }

    using CSerialPort::Send;
    void Send(const char* pData, int nLength) override {
        m_strSent.append(pData, static_cast<std::size_t>(nLength));
    }
    void Receive(ByteVector& out) override {
        out.clear();
        if (!m_bursts.empty()) {
            out = std::move(m_bursts.front());
            m_bursts.pop_front();
        }
    }

    // One burst for the next Receive, as the reader thread would have collected it.
    void QueueBurst(std::string_view bytes) { m_bursts.emplace_back(bytes.begin(), bytes.end()); }
    // Bytes arrive as one burst and the owner is told, as the reader thread would.
    void Arrive(std::string_view bytes) {
        QueueBurst(bytes);
        m_hNotifyWnd->PostSerialReceived();
    }
    // The port's failure becomes nError with strText; nobody is told.
    void SimulateFailure(SerialError nError, std::string strText) {
        std::lock_guard lock(m_csFailure);
        m_failure = {nError, std::move(strText)};
    }
    // The device goes away with the given cause, and the owner is told.
    void Fail(std::string strCause) {
        SimulateFailure(SerialError::DeviceGone, std::move(strCause));
        m_hNotifyWnd->PostSerialFailed();
    }
    // Everything sent since the last call.
    std::string TakeSent() { return std::exchange(m_strSent, {}); }

    std::vector<COpenCall> m_opens;

private:
    bool NextOpen(const std::string& strDevice) {
        const bool bOpen = !m_openResults.empty() && m_openResults.front();
        if (!m_openResults.empty()) {
            m_openResults.pop_front();
        }
        std::lock_guard lock(m_csFailure);
        if (bOpen) {
            m_hComm = 99; // any descriptor: nothing reads it
            m_failure = {};
        } else {
            m_failure = {SerialError::NoSuchDevice, strDevice + ": No such file or directory"};
        }
        return bOpen;
    }

    std::deque<bool> m_openResults;
    std::deque<ByteVector> m_bursts;
    std::string m_strSent;
};
