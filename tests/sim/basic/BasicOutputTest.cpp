// Small programs and what they print: the values, operators, functions and
// statements of the subset, one row per behaviour.

#include "tests/sim/basic/FakeBasicHost.h"

#include <gtest/gtest.h>

namespace {

struct OutputCase {
    const char* pszName;
    const char* pszProgram;
    const char* pszScreen; // what the program prints before "Ok"
};

class ProgramOutput : public testing::TestWithParam<OutputCase> {};

TEST_P(ProgramOutput, PrintsWhatTheMachinePrints) {
    CFakeBasicHost host;
    CBasicInterpreter basic(host);
    EnterText(basic, GetParam().pszProgram);
    ASSERT_TRUE(basic.EnterLine("RUN"));
    EXPECT_EQ(basic.Step(100000), BasicRunState::Ended) << FormatBasicFailure(basic.GetFailure());
    EXPECT_EQ(host.m_strScreen, std::string(GetParam().pszScreen) + "Ok\r\n");
}

const OutputCase s_outputCases[] = {
    {"NumbersHaveASignPlaceAndATrailingBlank", "10 PRINT 1;-2;0", " 1 -2  0 \r\n"},
    {"CommaMovesToTheNextZoneOf14", "10 PRINT \"AB\",\"C\";\"D\"", "AB            CD\r\n"},
    {"TrailingSemicolonKeepsTheLine", "10 PRINT \"A\";:PRINT \"B\"", "AB\r\n"},
    {"QuestionMarkIsPrint", "10 ?\"Q\"", "Q\r\n"},
    {"HexConstantsAreIntegers", "10 DEFINT A-Z:A=&HC000:PRINT A;&HFFFF;&H7FFF;&h1b",
     "-16384 -1  32767  27 \r\n"},
    {"IntegerDivisionAndModTruncate", "10 PRINT 7\\2;-7\\2;7 MOD 3;-7 MOD 3;7.6\\2",
     " 3 -3  1 -1  4 \r\n"},
    {"SlashDividesInSinglePrecision", "10 PRINT 7/2;1/4;-1/3;1/1000",
     " 3.5  .25 -.3333333  1E-03 \r\n"},
    {"OperatorPrecedence", "10 PRINT 2+3*4;-2*3;10-4-3;(2+3)*4;1+7 MOD 4*2",
     " 14 -6  3  20  8 \r\n"},
    {"IntegerSumPastTheRangeWidensInAnExpression", "10 DEFINT A-Z:A=32767:PRINT A+1;A*2",
     " 32768  65534 \r\n"},
    {"AssignmentToAnIntegerRounds", "10 A%=2.5:B%=-2.5:C%=7/2:PRINT A%;B%;C%", " 3 -3  4 \r\n"},
    {"SingleVariablesByDefault", "10 A=2.5:B!=1E7:PRINT A;B!", " 2.5  1E+07 \r\n"},
    {"DefstrMakesStrings", "10 DEFSTR S-T:S=\"X\":T=S+\"Y\":PRINT S;T", "XXY\r\n"},
    {"ComparisonsGiveMinusOneOrZero",
     "10 PRINT 1<2;2<=1;3<>3;3=3;\"A\"<\"B\";\"AB\">\"A\";\"\"=\"\";2=>2;1><2",
     "-1  0  0 -1 -1 -1 -1 -1 -1 \r\n"},
    {"LogicOnSixteenBits", "10 PRINT NOT 0;5 AND 3;5 OR 2;NOT 1=1;&HFF00 AND &H0FF0",
     "-1  1  7  0  3840 \r\n"},
    {"StringFunctions",
     "10 A$=\"ROM:0703\":PRINT LEFT$(A$,4);\"|\";MID$(A$,5,2);\"|\";RIGHT$(A$,2);LEN(A$);"
     "ASC(A$);CHR$(65)",
     "ROM:|07|03 8  82 A\r\n"},
    {"SubstringsPastTheEndAreEmptyOrShort",
     "10 PRINT \"[\";MID$(\"AB\",3);MID$(\"AB\",2,9);LEFT$(\"AB\",9);RIGHT$(\"AB\",0);\"]\"",
     "[BAB]\r\n"},
    {"HexAndVal",
     "10 PRINT HEX$(1795);\" \";HEX$(-1);\" \";HEX$(65535);VAL(\"&H0703\");VAL(\" 12AB\");"
     "VAL(\"ROM\");VAL(\"&H\");VAL(\"-3\");VAL(\"&HFFFF\")",
     "703 FFFF FFFF 1795  12  0  0 -3 -1 \r\n"},
    {"LoaderPaddingIdioms",
     "10 DEFINT A-Z:R=&H703:S=15:PRINT RIGHT$(\"000\"+HEX$(R),4);\" \";"
     "RIGHT$(\"0\"+HEX$(S),2);\" \";RIGHT$(\"000\"+HEX$(&H1234),4)",
     "0703 0F 1234\r\n"},
    {"LongNamesAreKeptWithEmbeddedKeywords",
     "10 DEFINT A-Z:ROMKIND=1:ROMKINDX=2:ABORT=3:SUM=4:PRINT ROMKIND;ROMKINDX;ABORT;SUM",
     " 1  2  3  4 \r\n"},
    {"NamesDifferOnlyInTheFirst16Characters",
     "10 ABCDEFGHIJKLMNOPQ=1:ABCDEFGHIJKLMNOPR=2:PRINT ABCDEFGHIJKLMNOPQ", " 2 \r\n"},
    {"TypeMarksMakeSeparateVariables", "10 A=1:A%=2:A$=\"S\":PRINT A;A%;A$", " 1  2 S\r\n"},
    {"LowerCaseIsFolded", "10 print \"a\";chr$(66):x=1:PRINT X", "aB\r\n 1 \r\n"},
    {"RemarksEndTheLine", "10 PRINT \"A\" ' PRINT \"X\"\n20 REM PRINT \"Y\"\n30 PRINT \"C\":REM",
     "A\r\nC\r\n"},
    {"WhileLoop", "10 WHILE I<3:PRINT I;:I=I+1:WEND:PRINT \"E\"", " 0  1  2 E\r\n"},
    {"NestedWhileLoops", "10 WHILE I<2:J=0:WHILE J<2:PRINT I*10+J;:J=J+1:WEND:I=I+1:WEND",
     " 0  1  10  11 \r\n"},
    {"FalseWhileSkipsNestedLoops",
     "10 WHILE 0\n20 WHILE 1\n30 WEND\n40 PRINT \"X\"\n50 WEND\n60 PRINT \"DONE\"", "DONE\r\n"},
    {"GosubReturnAndLabels", "10 GOSUB *SUB:PRINT \"B\":END\n20 *SUB\n30 PRINT \"A\";:RETURN",
     "AB\r\n"},
    {"ReturnGoesOnAfterTheGosubStatement", "10 GOSUB 30:PRINT \"B\"\n20 END\n30 RETURN", "B\r\n"},
    {"IfThenElse",
     "10 IF 1 THEN PRINT \"T\" ELSE PRINT \"F\"\n20 IF 0 THEN PRINT \"T\" ELSE PRINT \"F\"\n"
     "30 IF 0 THEN 50\n40 PRINT \"N\"\n50 IF 1 GOTO 70\n60 PRINT \"X\"\n70 IF 1 THEN *L\n"
     "80 PRINT \"Y\"\n90 *L:PRINT \"E\"",
     "T\r\nF\r\nN\r\nE\r\n"},
    {"NestedIfTakesItsOwnElse",
     "10 IF 0 THEN IF 1 THEN PRINT \"A\" ELSE PRINT \"B\" ELSE PRINT \"C\"\n"
     "20 IF 1 THEN IF 0 THEN PRINT \"A\" ELSE PRINT \"B\" ELSE PRINT \"C\"",
     "C\r\nB\r\n"},
    {"FalseIfWithoutElseSkipsTheLine", "10 IF 0 THEN PRINT \"A\":PRINT \"B\"\n20 PRINT \"C\"",
     "C\r\n"},
    {"ReadData",
     "10 READ N,A$,B$,C$:PRINT N;A$;\"|\";B$;\"|\";C$;\"|\"\n20 DATA 537, \"X,Y\" ,,\n"
     "30 DATA \"3E0A:B",
     " 537 X,Y|||\r\n"},
    {"DataStringOpenedWithAQuoteRunsToTheLineEnd",
     "10 READ A$,B:PRINT A$;B\n20 DATA \"3E0A:B\n30 DATA &H10", "3E0A:B 16 \r\n"},
    {"UnquotedDataKeepsInnerBlanks",
     "10 READ A$,B$:PRINT \"[\";A$;\"][\";B$;\"]\"\n"
     "20 DATA  AB C ,-5",
     "[AB C][-5]\r\n"},
    {"NegativeAndSignedNumericData", "10 READ A,B%,C:PRINT A;B%;C\n20 DATA -1.5,+7,",
     "-1.5  7  0 \r\n"},
    {"ClearForgetsVariables", "10 A=5:CLEAR ,&HAFFF:PRINT A:CLEAR:PRINT A", " 0 \r\n 0 \r\n"},
    {"DefintAfterClearApplies", "10 CLEAR, &HAFFF:DEFINT A-Z:A=7/2:PRINT A", " 4 \r\n"},
    {"PokeAndPeekTakeNegativeAddresses",
     "10 POKE &HC000,&H12:POKE 65535,255:PRINT PEEK(-16384);PEEK(&HFFFF);PEEK(49152!)",
     " 18  255  18 \r\n"},
    {"StopSaysWhere", "10 PRINT \"A\"\n20 STOP\n30 PRINT \"B\"", "A\r\nBreak in 20\r\n"},
    {"EndStops", "10 PRINT \"A\":END:PRINT \"B\"", "A\r\n"},
    {"StringsUpTo255Bytes",
     "10 A$=\"X\":WHILE LEN(A$)<128:A$=A$+A$:WEND:A$=A$+LEFT$(A$,127):PRINT LEN(A$)", " 255 \r\n"},
};

INSTANTIATE_TEST_SUITE_P(Programs, ProgramOutput, testing::ValuesIn(s_outputCases),
                         [](const testing::TestParamInfo<OutputCase>& row) {
                             return std::string(row.param.pszName);
                         });

} // namespace
