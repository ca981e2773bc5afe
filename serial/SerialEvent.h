#pragma once
// A manual-reset event that the serial device's waits can include: on POSIX
// an eventfd that stays readable from Set until Reset, on Windows an event
// object whose handle Fd() gives. Used for the port's stop event and for
// waking its idle writer.

class CSerialEvent {
public:
    CSerialEvent();
    ~CSerialEvent();
    CSerialEvent(const CSerialEvent&) = delete;
    CSerialEvent& operator=(const CSerialEvent&) = delete;

    // False when the eventfd could not be created (out of descriptors).
    bool IsValid() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    void Set();
    void Reset();

    // Waits until first or second is set: 0 or 1 (first wins when both
    // are), or -1 with errno set when the wait failed.
    static int WaitForAny(const CSerialEvent& first, const CSerialEvent& second);

private:
    int m_fd; // Windows handles fit in 32 bits, so both systems keep an int
};
