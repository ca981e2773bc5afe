// The fast loader's routine on the Z80 test machine: what it sends is read
// back by the test's own decoder and checked against CRCs written here.

#include "tests/loader/LoaderMachineTest.h"
#include "tests/support/FastLineReference.h"

#include <fstream>
#include <iterator>
#include <regex>

namespace {

constexpr std::uint16_t USR3_ENTRY = 0xB1C0;
constexpr std::uint16_t USR4_ENTRY = 0xB1C3;
constexpr std::uint16_t USR5_ENTRY = 0xB1C6;

class FastLoaderRoutineTest : public CLoaderMachineTest {
protected:
    FastLoaderRoutineTest() { PokeLoaderRoutine(m_machine, GetFastLoaderText()); }

    // The lines USR3, 32 USR4 and USR5 send for the buffer as it is.
    std::vector<std::string> SendFastBlock(std::uint16_t nCode) {
        CallUsr(USR3_ENTRY, nCode);
        std::uint16_t nAddress = 0xC000;
        for (int nLine = 0; nLine < 32; ++nLine) {
            const std::uint16_t nNext = CallUsr(USR4_ENTRY, nAddress);
            EXPECT_EQ(nNext, static_cast<std::uint16_t>(nAddress + 256)) << "line " << nLine;
            nAddress = nNext;
        }
        CallUsr(USR5_ENTRY, 0);
        return SplitLoaderLines(std::exchange(m_strSent, std::string()));
    }

    // Checks lines as the fast block of nCode holding block; says what is wrong.
    static std::string CheckLines(const std::vector<std::string>& lines, std::uint16_t nCode,
                                  const ByteVector& block) {
        if (lines.size() != 33) {
            return std::to_string(lines.size()) + " lines";
        }
        ByteVector received;
        for (int nLine = 0; nLine < 32; ++nLine) {
            const std::optional<fastref::CLine> line =
                fastref::ReadDataLine(lines[static_cast<std::size_t>(nLine)]);
            if (!line) {
                return "line " + std::to_string(nLine) + " has no data line's form";
            }
            if (line->nCrc != fastref::LineCrc(nCode, nLine, line->bytes)) {
                return "line " + std::to_string(nLine) + ": CRC-16 differs";
            }
            received.insert(received.end(), line->bytes.begin(), line->bytes.end());
        }
        if (received != block) {
            return "the bytes differ";
        }
        if (lines[32] != "CRC:" + fastref::Digits(fastref::Crc32(block), 5)) {
            return "end line " + lines[32];
        }
        return "";
    }
};

} // namespace

TEST_F(FastLoaderRoutineTest, SendsEveryAreasBlockAsLinesTheTestDecodes) {
    // One block of each area, as USR0 brings it.
    for (const std::uint16_t nCode : std::initializer_list<std::uint16_t>{
             0x0000, 0x0103, 0x0200, 0x0300, 0x0400, 0x0500, 0x0600, 0x070F, 0x0801}) {
        CallUsr(USR0_ENTRY, nCode);
        const ByteVector block = GetBuffer();
        EXPECT_EQ(block, m_machine.GetRoms().GetBlock(nCode)) << std::hex << nCode;
        EXPECT_EQ(CheckLines(SendFastBlock(nCode), nCode, block), "") << std::hex << nCode;
    }
}

TEST_F(FastLoaderRoutineTest, DigitAndCheckEdgesComeOutRight) {
    const struct {
        const char* pszName;
        std::uint8_t nFill;
        std::uint16_t nCode;
    } cases[] = {
        {"all zeros: every digit 0", 0x00, 0x0000},
        {"all FFh: the greatest group", 0xFF, 0x0803},
        {"the area and index enter the CRC", 0x5A, 0x0701},
        {"the same bytes under another code", 0x5A, 0x0702},
    };
    for (const auto& c : cases) {
        FillBuffer(c.nFill);
        const std::vector<std::string> lines = SendFastBlock(c.nCode);
        EXPECT_EQ(CheckLines(lines, c.nCode, GetBuffer()), "") << c.pszName;
        EXPECT_TRUE(lines.empty() ||
                    lines[0].find_first_not_of("!\"#$%&'()*+,-./0123456789:;<=>?@"
                                               "ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
                                               "abcdefghijklmnopqrstu") == std::string::npos)
            << c.pszName;
    }
    // FFFFFFFFh is 0, 12, 54, 23, 82 in base 85, least significant digit first.
    FillBuffer(0xFF);
    EXPECT_TRUE(SendFastBlock(0x0803)[0].starts_with("!-W8s!-W8s"));
}

// Each block starts its lines from 0 and its CRC-32 afresh, whatever the
// block before left; the tables are built once and stay right.
TEST_F(FastLoaderRoutineTest, ABlockAfterAnotherOrAfterAnAbandonedOneStartsAfresh) {
    FillBuffer(0x11);
    SendFastBlock(0x0000);
    CallUsr(USR3_ENTRY, 0x0001);
    CallUsr(USR4_ENTRY, 0xC000); // abandoned after one line
    m_strSent.clear();
    CallUsr(USR0_ENTRY, 0x0002);
    EXPECT_EQ(CheckLines(SendFastBlock(0x0002), 0x0002, GetBuffer()), "");
}

TEST_F(FastLoaderRoutineTest, NonIntegerArgumentsDoNothing) {
    for (const std::uint16_t nEntry : {USR3_ENTRY, USR4_ENTRY, USR5_ENTRY}) {
        std::uint16_t nArgument = 0xC000;
        ASSERT_TRUE(m_machine.CallUsr(nEntry, 4, nArgument)) << m_machine.GetLastError();
        EXPECT_EQ(nArgument, 0xC000);
    }
    EXPECT_EQ(m_strSent, "");
}

// The routine keeps to B000h-BFFFh (code, variables, tables and the stack of
// USR1 below BFFFh) and leaves BASIC's memory and the buffer alone.
TEST_F(FastLoaderRoutineTest, WritesOnlyItsOwnMemory) {
    m_machine.SetRetracePeriod(0);
    CallUsr(USR0_ENTRY, 0x0000);
    const ByteVector before(m_machine.GetRam().begin(), m_machine.GetRam().end());
    SendFastBlock(0x0000);
    const auto ram = m_machine.GetRam();
    for (std::size_t i = 0; i < ram.size(); ++i) {
        if (ram[i] == before[i]) {
            continue;
        }
        const bool bOwn = i >= LOADER_ORIGIN && i < 0xBFFF;
        const bool bArgument =
            i == CPc88Machine::USR_ARGUMENT || i == CPc88Machine::USR_ARGUMENT + 1u;
        // The call's frame and the few words USR3 pushes while it builds the tables.
        const bool bCallerStack =
            i < CPc88Machine::USR_STACK_TOP && i >= CPc88Machine::USR_STACK_TOP - 8u;
        EXPECT_TRUE(bOwn || bArgument || bCallerStack) << "changed " << std::hex << i;
    }
}

TEST(FastLoaderTextTest, HoldsTheStandardRoutineFirstAndEntersBothRequests) {
    const ByteVector standard = DecodeDataStrings(GetLoaderText());
    const ByteVector fast = DecodeDataStrings(GetFastLoaderText());
    std::ifstream file(VELTRIN_FAST_LOADER_ROUTINE_BIN, std::ios::binary);
    const ByteVector assembled{std::istreambuf_iterator<char>(file),
                               std::istreambuf_iterator<char>()};
    EXPECT_EQ(fast, assembled);
    ASSERT_GT(fast.size(), standard.size());
    EXPECT_TRUE(std::equal(standard.begin(), standard.end(), fast.begin()));
    // Poked from B000h, the routine ends before the tables it builds at B800h.
    EXPECT_LT(LOADER_ORIGIN + fast.size(), 0xB800u);

    const std::string text(GetFastLoaderText());
    const std::vector<std::string> lines = SplitLoaderLines(text);
    const std::regex count(R"(\d+ DATA (\d+))");
    std::smatch match;
    const auto countLine = std::find_if(lines.begin(), lines.end(), [&](const std::string& s) {
        return std::regex_match(s, match, count);
    });
    ASSERT_NE(countLine, lines.end());
    EXPECT_EQ(std::stoul(match[1]), fast.size());
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_TRUE(lines[i].starts_with(std::to_string(1000 + 10 * i) + " ")) << lines[i];
        EXPECT_LE(lines[i].size(), 255u) << lines[i];
    }
    EXPECT_EQ(lines.back(), "BEEP");
    EXPECT_NE(text.find("DEF USR3=&HB1C0:DEF USR4=&HB1C3:DEF USR5=&HB1C6"), std::string::npos);
}
