// Faults that the virtual PC-8801 puts on its line for tests of the PC side:
// each kind once, against the real loader.

#include "tests/sim/target/TargetTestSupport.h"

namespace {

CVirtualTargetOptions WithFaults(const CLineFaultOptions& faults) {
    CVirtualTargetOptions options;
    options.line.faults = faults;
    return options;
}

class TargetFaults : public CTargetTest {};

// What a byte fault does to one block, served by a fresh target.
std::string ServeWithFaults(const CLineFaultOptions& faults, RomBlockCode code) {
    // A new session for each call starts the faults afresh from their seed, which is what lets two
    // calls be compared.
    CTargetSession session;
    session.StartLoader(WithFaults(faults));
    return session.Serve(code);
}

// Compares position by position over the shorter length. This counts faults only where the length
// is kept: one dropped byte shifts all that follow.
std::size_t CountDifferences(const std::string& a, const std::string& b) {
    std::size_t nCount = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        nCount += a[i] != b[i] ? 1u : 0u;
    }
    return nCount;
}

TEST_F(TargetFaults, ByteFaultsStrikeAtTheirRateAndRepeatWithTheSeed) {
    // The fixture's own target runs without faults; its ROMs supply the clean text, while
    // ServeWithFaults starts targets of its own.
    StartLoader();
    const std::string clean = Expected(0x0702);
    const struct {
        const char* pszName;
        // A pointer to member lets one loop body set a different rate for each kind, with the
        // other rates left at their defaults.
        double CLineFaultOptions::*pRate;
    } kinds[] = {
        {"corrupt", &CLineFaultOptions::dCorruptRate},
        {"drop", &CLineFaultOptions::dDropRate},
        {"insert", &CLineFaultOptions::dInsertRate},
    };
    for (const auto& kind : kinds) {
        CLineFaultOptions faults;
        faults.nSeed = 7;
        faults.*kind.pRate = 0.01; // about 174 of the block's 17422 bytes
        const std::string first = ServeWithFaults(faults, 0x0702);
        EXPECT_EQ(ServeWithFaults(faults, 0x0702), first) << kind.pszName << ": same seed";
        faults.nSeed = 8;
        EXPECT_NE(ServeWithFaults(faults, 0x0702), first) << kind.pszName << ": another seed";

        // Signed sizes, so that a difference in the unexpected direction comes out negative and
        // fails the bounds instead of wrapping to a huge number.
        const auto nSize = static_cast<std::ptrdiff_t>(first.size());
        const auto nClean = static_cast<std::ptrdiff_t>(clean.size());
        if (kind.pRate == &CLineFaultOptions::dCorruptRate) {
            EXPECT_EQ(nSize, nClean);
            // The bounds lie well to either side of the expected 174. With the seed fixed the
            // count is the same on each run, so they do not make the test flaky.
            EXPECT_GT(CountDifferences(first, clean), 100u);
            EXPECT_LT(CountDifferences(first, clean), 260u);
        } else if (kind.pRate == &CLineFaultOptions::dDropRate) {
            EXPECT_GT(nClean - nSize, 100) << kind.pszName;
            EXPECT_LT(nClean - nSize, 260) << kind.pszName;
        } else {
            EXPECT_GT(nSize - nClean, 100) << kind.pszName;
            EXPECT_LT(nSize - nClean, 260) << kind.pszName;
        }
        for (const char c : first) {
            EXPECT_EQ(c & 0x80, 0) << kind.pszName << ": faults stay within seven bits";
        }
    }
}

TEST_F(TargetFaults, StopAfterLineSendsNothingMoreButTheLoaderGoesOn) {
    CLineFaultOptions faults;
    faults.nStopAfterLine = 5;
    StartLoader(WithFaults(faults));
    const std::string answer = Serve(0x0100);
    EXPECT_EQ(answer, HeaderLine(0x0100) + DataLines(Block(0x0100), 0, 4 * 16));
    // Serve waits for the screen, not for bytes: the loader reaches "Waiting..." again although
    // nothing was added to the line.
    EXPECT_EQ(Serve(0x0101), "");
    // Once after the start and once after each of the two requests.
    EXPECT_EQ(CountOf(GetStatus().strScreen, "Waiting..."), 3u);
}

// The block ends with "ABORT" in place of line N, and the loader is waiting
// again for the next request.
struct CAbortAtLineCase {
    const char* pszName;
    int nLine;      // counted from the header of the first block
    int nDataLines; // data lines before the "ABORT"
};

// The name becomes part of the test's name, where GoogleTest takes only letters, digits and
// underscores.
std::string AbortCaseName(const testing::TestParamInfo<CAbortAtLineCase>& row) {
    return row.param.pszName;
}

class AbortAtLine : public CTargetTest, public testing::WithParamInterface<CAbortAtLineCase> {};

TEST_P(AbortAtLine, ReplacesTheLineAndEndsTheBlock) {
    CLineFaultOptions faults;
    faults.nAbortAtLine = GetParam().nLine;
    StartLoader(WithFaults(faults));
    const std::string answer = Serve(0x0001);
    const int nDataLines = GetParam().nDataLines;
    // With the header itself replaced nothing precedes "ABORT"; AbortedBlockText would put the
    // header in front.
    const std::string expected = GetParam().nLine == 1
                                     ? std::string("ABORT\r\n")
                                     : AbortedBlockText(0x0001, Block(0x0001), nDataLines);
    EXPECT_EQ(answer, expected);
    // The second block comes whole because the line count runs on from the first block; a count
    // restarted at each header would strike again here.
    EXPECT_EQ(Serve(0x0002), Expected(0x0002));
}

INSTANTIATE_TEST_SUITE_P(TargetFaults, AbortAtLine,
                         testing::Values(CAbortAtLineCase{"Header", 1, 0},
                                         CAbortAtLineCase{"ThirdDataLine", 4, 2},
                                         CAbortAtLineCase{"LastDataLine", 513, 511},
                                         CAbortAtLineCase{"CheckSum", 514, 512}),
                         AbortCaseName);

TEST_F(TargetFaults, EscapeAtLineEndsTheBlockAfterThatLine) {
    const struct {
        int nLine;
        int nDataLines;
    } cases[] = {{3, 2}, {513, 512}}; // the last data line: "ABORT" replaces the checksum
    for (const auto& c : cases) {
        CLineFaultOptions faults;
        faults.nEscapeAtLine = c.nLine;
        // Each case needs a target of its own, as the fault is set at the start; the fixture's
        // target is not started in this test.
        CTargetSession session;
        session.StartLoader(WithFaults(faults));
        EXPECT_EQ(session.Serve(0x0300),
                  AbortedBlockText(0x0300, session.Block(0x0300), c.nDataLines))
            << "line " << c.nLine;
    }
}

TEST_F(TargetFaults, VanishAtLineClosesTheLineInItsPlace) {
    CLineFaultOptions faults;
    faults.nVanishAtLine = 3;
    StartLoader(WithFaults(faults));
    // Written directly, since Serve would wait for another "Waiting..." and the end looked for
    // here is the hang-up.
    m_pc.Write(HeaderLine(0x0800));
    const std::string answer = m_pc.ReadToHangUp();
    // ReadToHangUp also returns when the patience runs out, so the hang-up itself has to be
    // checked.
    EXPECT_TRUE(m_pc.HasHungUp());
    EXPECT_EQ(answer, HeaderLine(0x0800) + DataLines(Block(0x0800), 0, 16));
    ASSERT_TRUE(WaitFor([](const CVirtualTargetStatus& status) { return status.bLineClosed; }));
    // A line closed by the fault must not be reported as one that broke.
    EXPECT_FALSE(GetStatus().bLineFailed);
}

} // namespace
