// Taking lines in at the prompt, running step by step, and the BASIC's
// dealings with its host: USR calls, the COM device and its handler, the
// keyboard and the beeper.

#include "tests/sim/basic/FakeBasicHost.h"

#include <gtest/gtest.h>

namespace {

class BasicRun : public testing::Test {
protected:
    // Enters the program and RUN.
    void Start(std::string_view program) {
        EnterText(m_basic, program);
        ASSERT_TRUE(m_basic.EnterLine("RUN"));
    }
    bool ScreenHas(std::string_view text) const {
        return m_host.m_strScreen.find(text) != std::string::npos;
    }

    CFakeBasicHost m_host;
    CBasicInterpreter m_basic{m_host};
};

TEST_F(BasicRun, NumberedLinesAreStoredInOrderReplacedAndDeleted) {
    Start("30 PRINT 3\n10 PRINT 1\n20 PRINT 2\n10 PRINT 10\n30\n");
    EXPECT_EQ(m_basic.Step(100), BasicRunState::Ended);
    EXPECT_EQ(m_host.m_strScreen, " 10 \r\n 2 \r\nOk\r\n");
}

TEST_F(BasicRun, DeletingALineThatIsNotThereIsAnError) {
    EXPECT_TRUE(m_basic.EnterLine("10"));
    EXPECT_EQ(m_basic.GetState(), BasicRunState::Error);
    EXPECT_EQ(m_host.m_strScreen, "Undefined line number\r\nOk\r\n");
    EXPECT_TRUE(m_basic.EnterLine("10 PRINT 1"));
    EXPECT_EQ(m_basic.GetState(), BasicRunState::Ready);
}

TEST_F(BasicRun, PromptRejectsOverlongLinesAndLineNumbers) {
    m_basic.EnterLine("65530 PRINT 1");
    EXPECT_EQ(m_basic.GetFailure().nError, BasicError::SyntaxError);
    m_basic.EnterLine("PRINT \"" + std::string(250, 'X') + "\"");
    EXPECT_EQ(m_basic.GetFailure().nError, BasicError::LineBufferOverflow);
    m_basic.EnterLine("65529 PRINT 1");
    EXPECT_EQ(m_basic.GetState(), BasicRunState::Ready);
}

TEST_F(BasicRun, DirectStatementRunsOnTheNextStepAndLeavesTheProgramAlone) {
    EnterText(m_basic, "10 PRINT \"P\"");
    EXPECT_TRUE(m_basic.EnterLine("BEEP:PRINT \"D\""));
    EXPECT_EQ(m_basic.GetState(), BasicRunState::Running);
    EXPECT_EQ(m_host.m_nBeeps, 0);
    EXPECT_EQ(m_basic.Step(10), BasicRunState::Ready);
    EXPECT_EQ(m_host.m_nBeeps, 1);
    EXPECT_EQ(m_host.m_strScreen, "D\r\nOk\r\n");
    m_basic.EnterLine("GOTO 10");
    EXPECT_EQ(m_basic.Step(10), BasicRunState::Ended);
    EXPECT_EQ(m_host.m_strScreen, "D\r\nOk\r\nP\r\nOk\r\n");
}

TEST_F(BasicRun, NoLineIsTakenWhileAStatementRuns) {
    Start("10 GOTO 10");
    EXPECT_EQ(m_basic.Step(1000), BasicRunState::Running);
    EXPECT_FALSE(m_basic.EnterLine("20 PRINT 1"));
    EXPECT_FALSE(m_basic.EnterLine("BEEP"));
    EXPECT_EQ(m_host.m_nBeeps, 0);
}

TEST_F(BasicRun, StepRunsAtMostTheStatementsAskedFor) {
    Start("10 A=1:A=2:A=3\n20 WHILE 1:WEND");
    EXPECT_EQ(m_basic.Step(2), BasicRunState::Running);
    EXPECT_EQ(m_basic.GetStatementCount(), 2u);
    EXPECT_EQ(m_basic.Step(1000), BasicRunState::Running); // a spinning loop never blocks
    EXPECT_EQ(m_basic.GetStatementCount(), 1002u);
}

TEST_F(BasicRun, RunStartsAfreshAndAtAGivenLine) {
    Start("10 PRINT A;:A=A+1\n20 PRINT \"X\"");
    m_basic.Step(100);
    m_basic.EnterLine("RUN 20");
    m_basic.Step(100);
    m_basic.EnterLine("RUN");
    m_basic.Step(100);
    EXPECT_EQ(m_host.m_strScreen, " 0 X\r\nOk\r\nX\r\nOk\r\n 0 X\r\nOk\r\n");
}

TEST_F(BasicRun, UsrPassesTheIntegerAndReturnsTheRoutinesResult) {
    m_host.m_onUsr = [](std::uint16_t address, std::int16_t value) {
        return static_cast<std::int16_t>(address == 0xB003 ? value * 2 : value);
    };
    Start("10 DEFINT A-Z:DEF USR0=&HB000:DEF USR1=&HB003\n"
          "20 R=&H703:A=USR0(R):PRINT A;USR1(21);USR(-1)");
    EXPECT_EQ(m_basic.Step(100), BasicRunState::Ended);
    ASSERT_EQ(m_host.m_usrCalls.size(), 3u);
    EXPECT_EQ(m_host.m_usrCalls[0].nAddress, 0xB000);
    EXPECT_EQ(m_host.m_usrCalls[0].nArgument, 0x0703);
    EXPECT_EQ(m_host.m_usrCalls[1].nAddress, 0xB003);
    EXPECT_EQ(m_host.m_usrCalls[2].nArgument, -1);
    EXPECT_EQ(m_host.m_strScreen, " 1795  42 -1 \r\nOk\r\n");
}

TEST_F(BasicRun, UsrRoutineThatTakesSeveralStepsIsWaitedForAndCalledOnce) {
    m_host.m_nUsrSteps = 3;
    m_host.m_onUsr = [](std::uint16_t, std::int16_t value) {
        return static_cast<std::int16_t>(value + 100);
    };
    Start("10 DEF USR=&HB000:PRINT \"A\";USR(1)+USR(2)");
    int waits = 0;
    for (BasicRunState state = m_basic.Step(1);
         state == BasicRunState::Running || state == BasicRunState::Waiting;
         state = m_basic.Step(1)) {
        waits += state == BasicRunState::Waiting ? 1 : 0;
    }
    EXPECT_EQ(m_basic.GetState(), BasicRunState::Ended);
    EXPECT_EQ(waits, 6); // two routines, three steps each
    ASSERT_EQ(m_host.m_usrCalls.size(), 2u);
    EXPECT_EQ(m_host.m_usrCalls[1].nArgument, 2);
    EXPECT_EQ(m_host.m_strScreen, "A 203 \r\nOk\r\n");
}

TEST_F(BasicRun, InputWaitsForAllItsCharactersWithoutRepeatingOutput) {
    Start("10 OPEN \"COM:N81NN\" AS #1\n20 PRINT \"<\";INPUT$(3,#1);\">\"");
    EXPECT_EQ(m_basic.Step(100), BasicRunState::Waiting);
    m_host.Receive("AB");
    EXPECT_EQ(m_basic.Step(100), BasicRunState::Waiting);
    EXPECT_EQ(m_basic.Step(100), BasicRunState::Waiting);
    m_host.Receive("CD");
    EXPECT_EQ(m_basic.Step(100), BasicRunState::Ended);
    EXPECT_EQ(m_host.m_strScreen, "<ABC>\r\nOk\r\n");
    EXPECT_EQ(m_host.GetComWaiting(), 1);
}

TEST_F(BasicRun, OpenPassesTheFramingOfItsMode) {
    Start("10 OPEN \"COM:N71XN\" AS #1:END\n20 OPEN \"COM:E82NS\" AS 1");
    m_basic.Step(100);
    EXPECT_EQ(m_host.m_openMode, (CComMode{'N', 7, 1, true, false}));
    EXPECT_EQ(m_host.m_nCloseCount, 1); // END closes the files
    m_basic.EnterLine("RUN 20");
    m_basic.Step(100);
    EXPECT_EQ(m_host.m_openMode, (CComMode{'E', 8, 2, false, true}));
    EXPECT_FALSE(m_host.m_bComOpen);
}

TEST_F(BasicRun, PrintToTheLineEndsLinesWithCrLf) {
    Start("10 OPEN \"COM:N71XN\" AS #1\n20 PRINT #1,\"ROM:\";\"0703\"\n30 PRINT #1,\"A\";:PRINT "
          "#1,12\n40 PRINT #1,\"X\",\"Y\"");
    EXPECT_EQ(m_basic.Step(100), BasicRunState::Ended);
    EXPECT_EQ(m_host.m_strComOut, "ROM:0703\r\nA 12 \r\nX             Y\r\n");
    EXPECT_EQ(m_host.m_strScreen, "Ok\r\n");
}

TEST_F(BasicRun, LocAndEofTellWhatWaits) {
    m_host.Receive("XY");
    Start("10 OPEN \"COM:N71XN\" AS #1:PRINT LOC(1);EOF(1);:A$=INPUT$(2,#1):PRINT LOC(1);EOF(1)");
    EXPECT_EQ(m_basic.Step(100), BasicRunState::Ended);
    EXPECT_EQ(m_host.m_strScreen, " 2  0  0 -1 \r\nOk\r\n");
}

TEST_F(BasicRun, ComHandlerRunsWhileCharactersWaitButNotWithinItself) {
    Start("10 ON COM GOSUB *H:OPEN \"COM:N71XN\" AS #1:COM ON\n"
          "20 WHILE N<3:WEND:PRINT \"DONE\";N:END\n"
          "30 *H:N=N+1:PRINT \"H\";LOC(1);\n"
          "40 X$=INPUT$(1,#1):RETURN");
    EXPECT_EQ(m_basic.Step(1000), BasicRunState::Running);
    EXPECT_EQ(m_host.m_strScreen, "");
    m_host.Receive("AB");
    EXPECT_EQ(m_basic.Step(1000), BasicRunState::Running);
    EXPECT_EQ(m_host.m_strScreen, "H 2 H 1 ");
    m_host.Receive("C");
    EXPECT_EQ(m_basic.Step(1000), BasicRunState::Ended);
    EXPECT_EQ(m_host.m_strScreen, "H 2 H 1 H 1 DONE 3 \r\nOk\r\n");
}

TEST_F(BasicRun, ComHandlerStaysQuietUntilComOnAndAfterComOff) {
    Start("10 ON COM GOSUB 100:OPEN \"COM:N71XN\" AS #1\n"
          "20 IF LOC(1)=0 THEN 20\n"
          "30 PRINT \"ON\":COM ON\n"
          "40 IF LOC(1)>0 THEN 40\n"
          "50 COM OFF:PRINT \"OFF\"\n"
          "60 IF LOC(1)=0 THEN 60\n"
          "70 PRINT \"END\";LOC(1):END\n"
          "100 PRINT \"H\":X$=INPUT$(1,#1):RETURN");
    EXPECT_EQ(m_basic.Step(100), BasicRunState::Running);
    m_host.Receive("A");
    EXPECT_EQ(m_basic.Step(100), BasicRunState::Running);
    EXPECT_EQ(m_host.m_strScreen, "ON\r\nH\r\nOFF\r\n");
    m_host.Receive("B");
    EXPECT_EQ(m_basic.Step(100), BasicRunState::Ended);
    EXPECT_EQ(m_host.m_strScreen, "ON\r\nH\r\nOFF\r\nEND 1 \r\nOk\r\n");
}

TEST_F(BasicRun, InkeyTakesOneKeyOrNothing) {
    m_host.m_keys = {0x1B, 'a'};
    Start("10 PRINT ASC(INKEY$);INKEY$;LEN(INKEY$)");
    m_basic.Step(100);
    EXPECT_EQ(m_host.m_strScreen, " 27 a 0 \r\nOk\r\n");
}

TEST_F(BasicRun, ClearAndRunCloseTheLineAndForgetTheHandler) {
    m_host.Receive("A");
    Start("10 ON COM GOSUB 100:OPEN \"COM:N71XN\" AS #1:CLEAR:COM ON\n"
          "20 PRINT \"E\":END\n"
          "100 PRINT \"H\":RETURN");
    EXPECT_EQ(m_basic.Step(100), BasicRunState::Ended);
    EXPECT_EQ(m_host.m_strScreen, "E\r\nOk\r\n");
    EXPECT_EQ(m_host.m_nCloseCount, 1);
}

TEST_F(BasicRun, ChangingTheProgramForgetsTheVariables) {
    Start("10 PRINT A:A=5");
    m_basic.Step(100);
    m_basic.EnterLine("PRINT A");
    m_basic.Step(100);
    m_basic.EnterLine("20 REM");
    m_basic.EnterLine("PRINT A");
    m_basic.Step(100);
    EXPECT_EQ(m_host.m_strScreen, " 0 \r\nOk\r\n 5 \r\nOk\r\n 0 \r\nOk\r\n");
}

} // namespace
