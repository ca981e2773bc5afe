#pragma once
// Faults that the virtual PC-8801 puts on the lines it sends, for tests of
// the PC side. Byte faults strike each byte with a given chance, drawn from a
// generator seeded so that a run repeats exactly; line faults strike the
// target's line N, counting every line it sends from the first on (headers,
// data lines, checksum lines and "ABORT" lines alike), 1 for the first.

#include <cstdint>
#include <random>
#include <string>

struct CLineFaultOptions {
    std::uint32_t nSeed = 1;
    // Chances per byte, 0 to 1: replaced by another byte, left out, or
    // preceded by a random byte.
    double dCorruptRate = 0;
    double dDropRate = 0;
    double dInsertRate = 0;
    // 0 leaves a line fault off.
    int nStopAfterLine = 0; // nothing goes out after this line
    int nAbortAtLine = 0;   // "ABORT" in place of this line, and the block ends there
    int nEscapeAtLine = 0;  // ESC is pressed as this line starts going out
    int nVanishAtLine = 0;  // the line is closed in place of this line
};

class CLineFaults {
public:
    explicit CLineFaults(const CLineFaultOptions& options);

    // One byte the machine sends; appends what goes on the line instead.
    void Process(std::uint8_t nByte, std::string& out);
    // True once, when the machine's ESC key should be pressed now.
    bool TakeEscapePress();
    // The line should be closed once what went before is out.
    bool IsVanishing() const { return m_bVanishing; }
    // Lines the machine has begun to send.
    int GetLineCount() const { return m_nLine; }

private:
    void StartLine(std::string& out);
    void EndLine(std::string& out);
    void ApplyByteFaults(std::uint8_t nByte, std::string& out);
    // Nothing more goes out: the line has vanished or stopped answering.
    bool IsSilenced() const;
    bool Strikes(double dRate);

    CLineFaultOptions m_options;
    std::mt19937 m_random;
    int m_nLine = 0;              // the line under way, 1 for the first
    bool m_bLineStarted = false;  // a byte of line m_nLine has come
    std::string m_strLine;        // the machine's bytes of the line under way
    int m_nLinesSinceHeader = -1; // -1 outside a block
    int m_nBlockLines = 0;        // data lines of the block under way: hex or fast
    bool m_bSwallowing = false;   // an ABORT fault hides the rest of the block
    bool m_bEscapeDue = false;
    bool m_bVanishing = false;
};
