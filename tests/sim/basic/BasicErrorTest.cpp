// Small programs that the machine stops, with the message and line it shows.

#include "tests/sim/basic/FakeBasicHost.h"

#include <gtest/gtest.h>

namespace {

struct ErrorCase {
    const char* pszName;
    const char* pszProgram;
    BasicError nError;
    const char* pszText; // as shown on the screen
};

class ProgramError : public testing::TestWithParam<ErrorCase> {};

TEST_P(ProgramError, StopsWithTheMessageAndLine) {
    CFakeBasicHost host;
    CBasicInterpreter basic(host);
    EnterText(basic, GetParam().pszProgram);
    ASSERT_TRUE(basic.EnterLine("RUN"));
    EXPECT_EQ(basic.Step(100000), BasicRunState::Error);
    EXPECT_EQ(basic.GetFailure().nError, GetParam().nError);
    EXPECT_EQ(FormatBasicFailure(basic.GetFailure()), GetParam().pszText);
    const std::string shown = std::string(GetParam().pszText) + "\r\nOk\r\n";
    ASSERT_GE(host.m_strScreen.size(), shown.size());
    EXPECT_EQ(host.m_strScreen.substr(host.m_strScreen.size() - shown.size()), shown);
}

const ErrorCase s_errorCases[] = {
    {"UnknownWords", "10 FOO BAR", BasicError::SyntaxError, "Syntax error in 10"},
    {"StrayParenthesis", "10 PRINT 1:PRINT )", BasicError::SyntaxError, "Syntax error in 10"},
    {"NameStartingWithAKeyword", "10 TOTAL=1", BasicError::SyntaxError, "Syntax error in 10"},
    {"MissingThen", "10 IF 1 PRINT 2", BasicError::SyntaxError, "Syntax error in 10"},
    {"LineNumberTooLarge", "10 GOTO 65530", BasicError::SyntaxError, "Syntax error in 10"},
    {"HexWithoutDigits", "10 A=&H", BasicError::SyntaxError, "Syntax error in 10"},
    {"DataItemNotANumberStopsInTheDataLine", "10 READ A\n20 PRINT 1\n30 DATA 1X",
     BasicError::SyntaxError, "Syntax error in 30"},
    {"QuotedDataForANumber", "10 READ A\n20 DATA \"1\"", BasicError::SyntaxError,
     "Syntax error in 20"},
    {"TextAfterAClosedDataQuote", "10 READ A$\n20 DATA \"A\"B", BasicError::SyntaxError,
     "Syntax error in 20"},
    {"OperandMissing", "10 A=1+", BasicError::MissingOperand, "Missing operand in 10"},
    {"IntegerVariableOverflows", "10 DEFINT A-Z:I=32767:I=I+1", BasicError::Overflow,
     "Overflow in 10"},
    {"LoopCounterOverflows", "10 DEFINT A-Z:I=&H7FF0\n20 I=I+16", BasicError::Overflow,
     "Overflow in 20"},
    {"HexConstantTooLarge", "10 PRINT &H10000", BasicError::Overflow, "Overflow in 10"},
    {"AddressTooLarge", "10 POKE 65536,0", BasicError::Overflow, "Overflow in 10"},
    {"IntegerDivisionOfTheSmallest", "10 PRINT -32768\\-1", BasicError::Overflow, "Overflow in 10"},
    {"NumberIntoString", "10 A$=5", BasicError::TypeMismatch, "Type mismatch in 10"},
    {"StringPlusNumber", "10 A=1+\"X\"", BasicError::TypeMismatch, "Type mismatch in 10"},
    {"StringCondition", "10 IF \"A\" THEN 10", BasicError::TypeMismatch, "Type mismatch in 10"},
    {"LenOfANumber", "10 PRINT LEN(5)", BasicError::TypeMismatch, "Type mismatch in 10"},
    {"CompareStringWithNumber", "10 PRINT \"A\"=1", BasicError::TypeMismatch,
     "Type mismatch in 10"},
    {"ReadPastTheData", "10 READ A,B\n20 DATA 1", BasicError::OutOfData, "Out of DATA in 10"},
    {"CharacterCodeAbove255", "10 PRINT CHR$(256)", BasicError::IllegalFunctionCall,
     "Illegal function call in 10"},
    {"MidFromZero", "10 PRINT MID$(\"A\",0)", BasicError::IllegalFunctionCall,
     "Illegal function call in 10"},
    {"AscOfEmpty", "10 PRINT ASC(\"\")", BasicError::IllegalFunctionCall,
     "Illegal function call in 10"},
    {"PokeAByteAbove255", "10 POKE 0,256", BasicError::IllegalFunctionCall,
     "Illegal function call in 10"},
    {"UsrNotDefined", "10 A=USR1(0)", BasicError::IllegalFunctionCall,
     "Illegal function call in 10"},
    {"InputCountZero", "10 OPEN \"COM:N71XN\" AS #1:A$=INPUT$(0,#1)",
     BasicError::IllegalFunctionCall, "Illegal function call in 10"},
    {"GotoMissingLine", "10 GOTO 100", BasicError::UndefinedLineNumber,
     "Undefined line number in 10"},
    {"GosubMissingLabel", "10 PRINT 1\n20 GOSUB *NOWHERE", BasicError::UndefinedLineNumber,
     "Undefined line number in 20"},
    {"ReturnAlone", "10 RETURN", BasicError::ReturnWithoutGosub, "RETURN without GOSUB in 10"},
    {"WendAlone", "10 WEND", BasicError::WendWithoutWhile, "WEND without WHILE in 10"},
    {"WhileFalseWithoutWend", "10 WHILE 0\n20 PRINT 1", BasicError::WhileWithoutWend,
     "WHILE without WEND in 10"},
    {"PrintToAFileNotOpen", "10 PRINT #1,\"X\"", BasicError::BadFileNumber,
     "Bad file number in 10"},
    {"LocOfAnotherFile", "10 OPEN \"COM:N71XN\" AS #1:PRINT LOC(2)", BasicError::BadFileNumber,
     "Bad file number in 10"},
    {"OpenAsFileZero", "10 OPEN \"COM:N71XN\" AS #0", BasicError::BadFileNumber,
     "Bad file number in 10"},
    {"OpenTwice", "10 OPEN \"COM:N71XN\" AS #1\n20 OPEN \"COM:N71XN\" AS #2",
     BasicError::FileAlreadyOpen, "File already open in 20"},
    {"DivideByZero", "10 PRINT 1/0", BasicError::DivisionByZero, "Division by zero in 10"},
    {"ModByZero", "10 PRINT 1 MOD 0", BasicError::DivisionByZero, "Division by zero in 10"},
    {"StringOf256", "10 A$=\"X\":WHILE 1:A$=A$+A$:WEND", BasicError::StringTooLong,
     "String too long in 10"},
    {"EndlessRecursion", "10 GOSUB 10", BasicError::OutOfMemory, "Out of memory in 10"},
    // GOTO out of a loop leaves its entry on the stack, as on the machine: a
    // loader that left a loop that way on every abort would run out in time.
    {"WhileLeftByGoto", "10 WHILE 1:GOTO 10", BasicError::OutOfMemory, "Out of memory in 10"},
    {"StatementOutsideTheSubset", "10 LOCATE 1,2", BasicError::Unsupported,
     "Unsupported LOCATE in 10"},
    {"ForLoopsAreOutsideTheSubset", "10 FOR I=1 TO 2:NEXT", BasicError::Unsupported,
     "Unsupported FOR in 10"},
    {"OperatorOutsideTheSubset", "10 A=1 XOR 2", BasicError::Unsupported, "Unsupported XOR in 10"},
    {"PrintUsing", "10 PRINT USING \"##\";1", BasicError::Unsupported, "Unsupported USING in 10"},
    {"OnErrorGoto", "10 ON ERROR GOTO 10", BasicError::Unsupported, "Unsupported ERROR in 10"},
    {"FunctionStartingAStatement", "10 SIN(1)", BasicError::SyntaxError, "Syntax error in 10"},
    {"StatementAsAnOperand", "10 A=CLS", BasicError::SyntaxError, "Syntax error in 10"},
    {"FunctionOutsideTheSubset", "10 A=SIN(1)", BasicError::Unsupported, "Unsupported SIN in 10"},
    {"Arrays", "10 A(1)=2", BasicError::Unsupported, "Unsupported array A in 10"},
    {"DoublePrecision", "10 A#=1", BasicError::Unsupported, "Unsupported A# in 10"},
    {"DoubleConstant", "10 A=123456789", BasicError::Unsupported, "Unsupported 123456789 in 10"},
    {"Power", "10 PRINT 2^3", BasicError::Unsupported, "Unsupported ^ in 10"},
    {"OtherDevice", "10 OPEN \"CAS:\" AS #1", BasicError::Unsupported,
     "Unsupported OPEN \"CAS:\" in 10"},
    {"BadComMode", "10 OPEN \"COM:N91XN\" AS #1", BasicError::Unsupported,
     "Unsupported OPEN \"COM:N91XN\" in 10"},
    {"OnExpressionGoto", "10 ON A GOTO 10", BasicError::Unsupported, "Unsupported ON in 10"},
    {"UsrWithAStringArgument", "10 DEF USR=0:A=USR(\"X\")", BasicError::Unsupported,
     "Unsupported USR with a non-integer argument in 10"},
};

INSTANTIATE_TEST_SUITE_P(Programs, ProgramError, testing::ValuesIn(s_errorCases),
                         [](const testing::TestParamInfo<ErrorCase>& row) {
                             return std::string(row.param.pszName);
                         });

TEST(ProgramError, WhatRanBeforeTheErrorStaysOnTheScreen) {
    CFakeBasicHost host;
    CBasicInterpreter basic(host);
    EnterText(basic, "10 PRINT \"A\"\n20 PRINT \"B\";1/0");
    basic.EnterLine("RUN");
    EXPECT_EQ(basic.Step(100), BasicRunState::Error);
    EXPECT_EQ(host.m_strScreen, "A\r\nB\r\nDivision by zero in 20\r\nOk\r\n");
}

TEST(ProgramError, DirectStatementsFailWithoutALineNumber) {
    CFakeBasicHost host;
    CBasicInterpreter basic(host);
    basic.EnterLine("PRINT )");
    EXPECT_EQ(basic.Step(10), BasicRunState::Error);
    EXPECT_EQ(host.m_strScreen, "Syntax error\r\nOk\r\n");
    basic.EnterLine("GOTO 10");
    EXPECT_EQ(basic.Step(10), BasicRunState::Error);
    EXPECT_EQ(FormatBasicFailure(basic.GetFailure()), "Undefined line number");
}

} // namespace
