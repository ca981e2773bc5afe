#include "transfer/TracingSerialPort.h"

void CTracingSerialPort::Receive(ByteVector& out) {
    CSerialPort::Receive(out);
    if (m_pTrace != nullptr) {
        m_pTrace->Record(TraceDirection::Received, out);
    }
}

void CTracingSerialPort::Send(const ByteVector& data) {
    if (m_pTrace != nullptr) {
        m_pTrace->Record(TraceDirection::Sent, data);
    }
    CSerialPort::Send(data);
}

void CTracingSerialPort::Send(const char* pData, int nLength) {
    if (m_pTrace != nullptr && nLength > 0) {
        m_pTrace->Record(TraceDirection::Sent,
                         std::span(reinterpret_cast<const std::uint8_t*>(pData),
                                   static_cast<std::size_t>(nLength)));
    }
    CSerialPort::Send(pData, nLength);
}
