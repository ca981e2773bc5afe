#pragma once
// The serial port with --trace: every burst sent or taken in is also
// written to the line trace. Sent bytes are traced when they are handed to
// the port, received bytes when the program takes them from it.

#include "serial/SerialPort.h"
#include "transfer/LineTrace.h"

class CTracingSerialPort final : public CSerialPort {
public:
    // The port's threads end before this part of the object goes.
    ~CTracingSerialPort() override { Close(); }

    // Traces into pTrace from now on (null: no trace); it must outlive the port.
    void SetTrace(CLineTraceWriter* pTrace) { m_pTrace = pTrace; }

    void Receive(ByteVector& out) override;
    void Send(const ByteVector& data) override;
    void Send(const char* pData, int nLength) override;

private:
    CLineTraceWriter* m_pTrace = nullptr;
};
