// The desktop application's decisions without a display: the presenter and
// the journal's side driven through a fake form that records what it was
// asked to show and answers as the test scripted. The texts are the ones the
// user reads, written out here.

#include "desktop/DesktopForm.h"
#include "desktop/StartOptions.h"
#include "desktop/VeltrinPresenter.h"
#include "desktop/ViewJournal.h"
#include "dump/KnownRomFiles.h"
#include "res/ResLanguage.h"
#include "res/Resource.h"
#include "rom/BlockJournal.h"
#include "rom/FolderLock.h"
#include "rom/RomFileSet.h"
#include "rom/VeltrinDoc.h"
#include "serial/SerialFlags.h"
#include "serial/SerialSystem.h"
#include "serial/StartPort.h"
#include "tests/support/ProtocolText.h"
#include "tests/support/RomPatterns.h"
#include "tests/support/ScriptedSerialPort.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* HELD_PREFIX = "前回の受信の 3 ブロックが残っているでおさる\n";
constexpr const char* DAMAGED_PREFIX = "ブロックの記録が壊れているでおさる\n";
constexpr const char* DAMAGED_SUFFIX = "\n記録を捨ててやり直すでおさるか？";
constexpr const char* UNUSABLE_PREFIX =
    "ブロックの記録は使えまへんがな(;_;) 記録なしで続けるでおさる\n";
constexpr const char* TORN_PREFIX = "途中で切れた最後のブロックは、もう一度受信するでおさる\n";
constexpr const char* OTHER_MACHINE_SUFFIX =
    " には別のマシンのブロックが残っているでおさる\n捨てて受信し直すでおさるか？";
constexpr const char* CHECK_FAILED_PREFIX = "残っているブロックを確かめられなかったでおさる\n";
constexpr const char* CHECKING_TEXT = "残っているブロックを確かめているでおさる";
constexpr const char* PORT_LOST_TEXT = "ポートを選び直すでおさる";
constexpr const char* NO_ANSWER_TEXT =
    "応答なしでおさる。速度とローダーを確かめ、回線のチェックをするでおさる";

// The type received in these tests: the BASIC ROM, several blocks of area 0.
constexpr RomFileType RECEIVED_TYPE = 0;

ByteVector ReadAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& path, const ByteVector& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Blocks 0000 and 0001 of area 0 and 0700 of the font: the check asks 0000 and 0700.
BlockMap KeptBlocks() {
    return {{0x0000, PatternBlock(0x0000)},
            {0x0001, PatternBlock(0x0001)},
            {0x0700, PatternBlock(0x0700)}};
}

void WriteKeptJournal(const fs::path& dir) {
    WriteAll(dir / BLOCK_JOURNAL_NAME, EncodeBlockJournal(KeptBlocks()));
}

// The blocks the journal on the disk holds now.
BlockMap LoadJournal(const fs::path& path) {
    CBlockJournal journal(path);
    std::string strError;
    EXPECT_TRUE(journal.Load(strError)) << strError;
    return journal.GetBlocks();
}

// A form that draws nothing: it records each call and answers as scripted.
class CFakeForm : public CDesktopForm {
public:
    struct CQuestion {
        std::string strText;
        DesktopAnswer nDefault;
    };

    void ShowMessageBox(const std::string& strText, MessageTone nTone) override {
        m_messages.push_back(strText);
        m_nWarnings += nTone == MessageTone::Warning ? 1 : 0;
    }
    DesktopAnswer AskQuestion(const std::string& strText, DesktopAnswer nDefault) override {
        m_questions.push_back({strText, nDefault});
        if (m_answers.empty()) {
            ADD_FAILURE() << "an unexpected question: " << strText;
            return nDefault;
        }
        const DesktopAnswer nAnswer = m_answers.front();
        m_answers.pop_front();
        return nAnswer;
    }
    std::optional<CCommChoice>
    RunCommSettings(const std::vector<std::string>& otherPorts) override {
        m_settingsShown.push_back(otherPorts);
        if (m_settingsAnswers.empty()) {
            return std::nullopt;
        }
        const std::optional<CCommChoice> choice = m_settingsAnswers.front();
        m_settingsAnswers.pop_front();
        return choice;
    }
    std::optional<std::vector<RomFileType>> RunRomSelect() override {
        ++m_nRomSelects;
        return m_romChoice;
    }
    void RunSendProgress(CSerialPort&, int nTotalBytes) override {
        m_sendProgress.push_back(nTotalBytes);
    }
    void OpenReceiveProgress() override {
        EXPECT_FALSE(m_bProgressOpen) << "one progress window at a time";
        m_bProgressOpen = true;
        m_progress.clear();
    }
    void UpdateReceiveProgress(int nBytes, int nTotalBytes) override {
        EXPECT_TRUE(m_bProgressOpen);
        m_progress.emplace_back(nBytes, nTotalBytes);
    }
    void ShowReceiveFigures(const std::string& strText) override {
        EXPECT_TRUE(m_bProgressOpen);
        m_figures.push_back(strText);
    }
    void CloseReceiveProgress() override { m_bProgressOpen = false; }
    void OpenLinkCheck() override { m_bLinkCheckOpen = true; }
    void CloseLinkCheck() override { m_bLinkCheckOpen = false; }
    void OpenIdentify(const CVeltrinDoc&, const CKnownRomTable& table) override {
        m_pIdentifyTable = &table;
        ++m_nIdentifyOpened;
    }
    void CloseIdentify() override { m_pIdentifyTable = nullptr; }
    void StartTimer(DesktopTimer nTimer, std::chrono::milliseconds wait) override {
        m_timers[nTimer] = wait;
    }
    void StopTimer(DesktopTimer nTimer) override { m_timers.erase(nTimer); }
    void UpdateCommands() override { ++m_nCommandUpdates; }
    void ShowStatus(const std::string& strText) override { m_strStatus = strText; }
    void RedrawMap() override { ++m_nRedraws; }
    void SoundBeep() override { ++m_nBeeps; }

    // Scripted answers.
    std::deque<DesktopAnswer> m_answers;
    std::deque<std::optional<CCommChoice>> m_settingsAnswers;
    std::optional<std::vector<RomFileType>> m_romChoice = std::vector<RomFileType>{RECEIVED_TYPE};

    // What was shown.
    std::vector<std::string> m_messages;
    int m_nWarnings = 0;
    std::vector<CQuestion> m_questions;
    std::vector<std::vector<std::string>> m_settingsShown;
    int m_nRomSelects = 0;
    std::vector<int> m_sendProgress;
    bool m_bProgressOpen = false;
    std::vector<std::pair<int, int>> m_progress; // bytes, whole; since the window opened
    std::vector<std::string> m_figures;          // the lines under the bar, all along
    bool m_bLinkCheckOpen = false;
    const CKnownRomTable* m_pIdentifyTable = nullptr; // while the window is open
    int m_nIdentifyOpened = 0;
    std::map<DesktopTimer, std::chrono::milliseconds> m_timers; // running
    int m_nCommandUpdates = 0;
    std::string m_strStatus;
    int m_nRedraws = 0;
    int m_nBeeps = 0;
};

// A presenter over a scripted port, its port open, and a document that
// writes into a fresh directory; time stands still until a test moves it.
struct CPresenterRig {
    CPresenterRig() {
        m_doc.SetOutputDirectory(m_dir.Path());
        m_presenter.SetClock([this] { return m_now; });
        m_port.ScriptOpens({true});
        m_presenter.SetStartDevice("/dev/ttyTEST");
        EXPECT_TRUE(m_presenter.OpenPortAtStart());
    }

    fs::path JournalPath() const { return m_dir.Path() / BLOCK_JOURNAL_NAME; }

    // The journal of the folder, opened as at start.
    CViewJournal& OpenJournal() {
        m_pJournal = std::make_unique<CViewJournal>(m_presenter);
        m_pJournal->Open();
        return *m_pJournal;
    }

    // Bytes from the machine, and the form's dispatch of the port's notice.
    void Arrive(const std::string& strBytes) {
        m_port.QueueBurst(strBytes);
        m_presenter.OnPortReceived();
    }
    // The machine answers a check's request of nCode with copy's first lines, then stops.
    void AnswerCheck(RomBlockCode nCode, const ByteVector& copy) {
        Arrive(HeaderLine(nCode) + DataLines(copy, 0, MACHINE_CHECK_BYTES));
        Arrive("ABORT\r\n");
    }
    // Time passes to each wake time the exchange names, until it has none.
    void RunOutExchangeTimer() {
        for (int nWake = 0; nWake < 100 && m_form.m_timers.contains(DesktopTimer::Exchange);
             ++nWake) {
            m_now += m_form.m_timers[DesktopTimer::Exchange];
            m_form.m_timers.erase(DesktopTimer::Exchange);
            m_presenter.OnTimer(DesktopTimer::Exchange);
        }
    }
    // The request a receive of RECEIVED_TYPE makes first: its first block the document lacks.
    std::string FirstRequest() const {
        for (int i = 0; i < GetFileBlockCount(RECEIVED_TYPE); ++i) {
            const RomBlockCode nCode = GetFileBlockCode(RECEIVED_TYPE, i);
            if (!m_doc.HasBlock(nCode)) {
                char szLine[16];
                std::snprintf(szLine, sizeof szLine, "ROM:%04X\r\n", nCode);
                return szLine;
            }
        }
        return {};
    }

    CTempDir m_dir;
    CVeltrinDoc m_doc;
    CScriptedSerialPort m_port;
    CFakeForm m_form;
    CVeltrinPresenter m_presenter{m_doc, m_port, m_form};
    std::unique_ptr<CViewJournal> m_pJournal;
    CSilenceWatch::Clock::time_point m_now{1h};
};

class PresenterTest : public ::testing::Test, protected CPresenterRig {};

// Every way the start finds the folder, with each answer the user can give.
TEST(ViewJournalStartTest, TheStartSaysWhatTheFolderHoldsAndAsksBeforeDroppingAnything) {
    const struct {
        const char* pszName;
        std::function<void(const fs::path&, CFolderLock&)> fnPrepare;
        std::optional<DesktopAnswer> nAnswer; // to the one question, if asked
        std::vector<std::string> messagePrefixes;
        const char* pszCause; // in the last message or the question
        bool bHeld;           // the kept blocks are in the document
        bool bJournalInUse;
        bool bFileLeftAlone; // at the end of the run too
    } cases[] = {
        {"no journal", [](const fs::path&, CFolderLock&) {}, {}, {}, "", false, true, false},
        {"blocks kept",
         [](const fs::path& dir, CFolderLock&) { WriteKeptJournal(dir); },
         {},
         {HELD_PREFIX},
         BLOCK_JOURNAL_NAME,
         true,
         true,
         true},
        {"torn last block",
         [](const fs::path& dir, CFolderLock&) {
             ByteVector bytes = EncodeBlockJournal(KeptBlocks());
             const ByteVector entry = EncodeJournalEntry(0x0002, PatternBlock(0x0002));
             bytes.insert(bytes.end(), entry.begin(), entry.begin() + 100);
             WriteAll(dir / BLOCK_JOURNAL_NAME, bytes);
         },
         {},
         {TORN_PREFIX, HELD_PREFIX},
         BLOCK_JOURNAL_NAME,
         true,
         true,
         false},
        {"damaged, No",
         [](const fs::path& dir, CFolderLock&) {
             WriteAll(dir / BLOCK_JOURNAL_NAME, {'N', 'O', 'T'});
         },
         DesktopAnswer::No,
         {},
         BLOCK_JOURNAL_NAME,
         false,
         false,
         true},
        {"damaged, Yes",
         [](const fs::path& dir, CFolderLock&) {
             WriteAll(dir / BLOCK_JOURNAL_NAME, {'N', 'O', 'T'});
         },
         DesktopAnswer::Yes,
         {},
         BLOCK_JOURNAL_NAME,
         false,
         true,
         true},
        {"read-only",
         [](const fs::path& dir, CFolderLock&) {
             WriteKeptJournal(dir);
             fs::permissions(dir / BLOCK_JOURNAL_NAME, fs::perms::owner_read);
         },
         {},
         {UNUSABLE_PREFIX},
         BLOCK_JOURNAL_NAME,
         false,
         false,
         true},
        {"folder in use",
         [](const fs::path& dir, CFolderLock& other) {
             WriteKeptJournal(dir);
             std::string strError;
             ASSERT_EQ(other.Lock(dir, strError), CFolderLock::Result::Locked);
         },
         {},
         {UNUSABLE_PREFIX},
         "in use",
         false,
         false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        CTempDir dir;
        CFolderLock other;
        c.fnPrepare(dir.Path(), other);
        const ByteVector before = ReadAll(dir.Path() / BLOCK_JOURNAL_NAME);
        CVeltrinDoc doc;
        doc.SetOutputDirectory(dir.Path());
        CScriptedSerialPort port;
        CFakeForm form;
        if (c.nAnswer) {
            form.m_answers.push_back(*c.nAnswer);
        }
        CVeltrinPresenter presenter(doc, port, form);
        {
            CViewJournal journal(presenter);
            journal.Open();

            ASSERT_EQ(form.m_messages.size(), c.messagePrefixes.size());
            for (std::size_t i = 0; i < c.messagePrefixes.size(); ++i) {
                EXPECT_THAT(form.m_messages[i], StartsWith(c.messagePrefixes[i]));
            }
            if (!form.m_messages.empty()) {
                EXPECT_THAT(form.m_messages.back(), HasSubstr(c.pszCause));
            }
            if (c.nAnswer) {
                ASSERT_EQ(form.m_questions.size(), 1u);
                EXPECT_THAT(form.m_questions[0].strText, StartsWith(DAMAGED_PREFIX));
                EXPECT_THAT(form.m_questions[0].strText, HasSubstr(c.pszCause));
                EXPECT_THAT(form.m_questions[0].strText, ::testing::EndsWith(DAMAGED_SUFFIX));
                EXPECT_EQ(form.m_questions[0].nDefault, DesktopAnswer::No);
            } else {
                EXPECT_TRUE(form.m_questions.empty());
            }
            EXPECT_EQ(doc.IsBlockComplete(0x0001), c.bHeld);
            EXPECT_EQ(form.m_nRedraws > 0, c.bHeld) << "the kept blocks drawn as held";
            EXPECT_EQ(journal.GetSession().IsInUse(), c.bJournalInUse);
        }
        if (c.bFileLeftAlone) {
            EXPECT_EQ(ReadAll(dir.Path() / BLOCK_JOURNAL_NAME), before) << "the file was changed";
        }
    }
}

// Each end of the check of the kept blocks, and what the user then sees.
TEST(ViewJournalCheckTest, EachEndOfTheCheckIsSaidAndOnlyAMatchOrAYesReceives) {
    enum class Machine { Same, Other, Silent, Aborts, PortLost, UserCancels };
    const struct {
        const char* pszName;
        Machine nMachine;
        std::optional<DesktopAnswer> nAnswer;
        std::optional<std::string> message; // whole text
        bool bQuestion;
        bool bReceives;
        bool bStillHeld;
        int nBeeps;
    } cases[] = {
        {"same machine", Machine::Same, {}, {}, false, true, true, 0},
        {"another machine, No", Machine::Other, DesktopAnswer::No, {}, true, false, true, 0},
        {"another machine, Yes", Machine::Other, DesktopAnswer::Yes, {}, true, true, false, 0},
        {"no answer",
         Machine::Silent,
         {},
         std::string(CHECK_FAILED_PREFIX) + NO_ANSWER_TEXT,
         false,
         false,
         true,
         0},
        {"the machine aborts",
         Machine::Aborts,
         {},
         std::string(CHECK_FAILED_PREFIX) + "相手のマシンが中止したでおさる",
         false,
         false,
         true,
         0},
        {"the port is lost",
         Machine::PortLost,
         {},
         std::string(CHECK_FAILED_PREFIX) + "エラー：ポートが使えなくなったでおさる\nunplugged",
         false,
         false,
         true,
         0},
        {"cancelled", Machine::UserCancels, {}, {}, false, false, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        CPresenterRig rig;
        WriteKeptJournal(rig.m_dir.Path());
        rig.OpenJournal();
        rig.m_form.m_messages.clear();
        if (c.nAnswer) {
            rig.m_form.m_answers.push_back(*c.nAnswer);
        }
        rig.m_presenter.OnReceiveRom();
        EXPECT_EQ(rig.m_port.TakeSent(), "ROM:0000\r\n");
        EXPECT_TRUE(rig.m_form.m_bProgressOpen);
        EXPECT_EQ(rig.m_form.m_strStatus, CHECKING_TEXT);
        EXPECT_FALSE(rig.m_presenter.IsProgressOpen()) << "no receive before the check";

        switch (c.nMachine) {
        case Machine::Same:
            rig.AnswerCheck(0x0000, PatternBlock(0x0000));
            rig.AnswerCheck(0x0700, PatternBlock(0x0700));
            break;
        case Machine::Other:
            rig.AnswerCheck(0x0000, PatternBlock(0x0200));
            break;
        case Machine::Silent:
            rig.RunOutExchangeTimer();
            break;
        case Machine::Aborts:
            rig.Arrive("ABORT\r\n");
            break;
        case Machine::PortLost:
            rig.m_port.SimulateFailure(SerialError::DeviceGone, "unplugged");
            rig.m_presenter.OnPortFailed();
            break;
        case Machine::UserCancels:
            rig.m_presenter.OnCancelRequested();
            rig.RunOutExchangeTimer(); // the machine settles after the "ABORT"
            break;
        }

        ASSERT_FALSE(rig.m_presenter.IsLineExchangeRunning());
        const bool bLost = c.nMachine == Machine::PortLost;
        EXPECT_EQ(rig.m_form.m_strStatus, bLost ? PORT_LOST_TEXT : "")
            << "the idle text after the check, or the lost port's hint";
        EXPECT_EQ(rig.m_form.m_settingsShown.size(), bLost ? 1u : 0u)
            << "another port is offered after a loss";
        if (c.message) {
            EXPECT_THAT(rig.m_form.m_messages, ElementsAre(*c.message));
        } else {
            EXPECT_TRUE(rig.m_form.m_messages.empty());
        }
        if (c.bQuestion) {
            ASSERT_EQ(rig.m_form.m_questions.size(), 1u);
            EXPECT_EQ(rig.m_form.m_questions[0].strText,
                      rig.JournalPath().string() + OTHER_MACHINE_SUFFIX);
            EXPECT_EQ(rig.m_form.m_questions[0].nDefault, DesktopAnswer::No);
        } else {
            EXPECT_TRUE(rig.m_form.m_questions.empty());
        }
        EXPECT_EQ(rig.m_doc.IsBlockComplete(0x0001), c.bStillHeld);
        EXPECT_EQ(rig.m_presenter.IsProgressOpen(), c.bReceives);
        EXPECT_EQ(rig.m_form.m_bProgressOpen, c.bReceives);
        EXPECT_EQ(rig.m_form.m_nBeeps, c.nBeeps);
        if (c.bReceives) {
            EXPECT_THAT(rig.m_port.TakeSent(), ::testing::EndsWith(rig.FirstRequest()));
        }
    }
}

// The check's progress runs over every block it checks, not over each alone.
TEST_F(PresenterTest, TheChecksProgressCoversEveryBlockChecked) {
    WriteKeptJournal(m_dir.Path());
    OpenJournal();
    m_presenter.OnReceiveRom();
    AnswerCheck(0x0000, PatternBlock(0x0000));
    ASSERT_TRUE(m_presenter.IsLineExchangeRunning());
    ASSERT_FALSE(m_form.m_progress.empty());
    const auto [nBytes, nTotal] = m_form.m_progress.back();
    EXPECT_EQ(nTotal, 2 * MACHINE_CHECK_BYTES);
    EXPECT_GE(nBytes, MACHINE_CHECK_BYTES) << "the first of two blocks is done";
    EXPECT_LT(nBytes, nTotal);
}

// A crash mid-receive loses no block that arrived whole: each is on the disk
// as soon as its checksum line matched, while the receive still runs.
TEST_F(PresenterTest, EachBlockIsKeptOnTheDiskAsItArrives) {
    OpenJournal();
    m_presenter.OnReceiveRom();
    const std::string strRequest = m_port.TakeSent();
    ASSERT_THAT(strRequest, StartsWith("ROM:"));
    const RomBlockCode nCode =
        static_cast<RomBlockCode>(std::stoi(strRequest.substr(4, 4), nullptr, 16));
    Arrive(BlockText(nCode));

    ASSERT_TRUE(m_presenter.IsProgressOpen()) << "the receive goes on";
    const BlockMap kept = LoadJournal(JournalPath());
    ASSERT_TRUE(kept.contains(nCode));
    EXPECT_EQ(kept.at(nCode), PatternBlock(nCode));
    ASSERT_FALSE(m_form.m_progress.empty());
    EXPECT_EQ(m_form.m_progress.back().first, ROM_BLOCK_SIZE);
    EXPECT_EQ(m_form.m_progress.back().second, GetFileBlockCount(RECEIVED_TYPE) * ROM_BLOCK_SIZE);
}

// Cancel at each stage ends that stage only: the blocks stay, the line is free again.
TEST_F(PresenterTest, ACancelEndsTheReceiveOrTheLinkCheckThatHasTheLine) {
    m_presenter.OnReceiveRom();
    m_port.TakeSent();
    m_presenter.OnCancelRequested();
    EXPECT_EQ(m_port.TakeSent(), "ABORT\r\n");
    EXPECT_FALSE(m_form.m_bProgressOpen);
    EXPECT_EQ(m_form.m_nBeeps, 1);

    CLinkCheckSettings settings;
    settings.dTimeoutSeconds = 1;
    m_presenter.SetLinkCheckSettings(settings);
    m_presenter.OnCheckLink();
    ASSERT_TRUE(m_form.m_bLinkCheckOpen);
    EXPECT_FALSE(m_presenter.IsCommandEnabled(ID_RECEIVE_ROM));
    m_presenter.OnCancelRequested();
    RunOutExchangeTimer();
    EXPECT_FALSE(m_form.m_bLinkCheckOpen);
    EXPECT_EQ(m_presenter.GetLinkCheck(), nullptr);
    EXPECT_TRUE(m_form.m_messages.empty()) << "a cancelled check says nothing";
    EXPECT_EQ(m_form.m_nBeeps, 1) << "the receive's cancel was not run";
    EXPECT_TRUE(m_presenter.IsCommandEnabled(ID_RECEIVE_ROM));
}

// One rule for the commands in both forms: the ones that use the line or the
// blocks run only while the line is free, whoever has it; the rest always.
TEST_F(PresenterTest, TheLineCommandsRunOnlyWhileTheLineIsFree) {
    const int lineCommands[] = {ID_SEND_PROGRAM, ID_RECEIVE_ROM, ID_IDENTIFY_DUMP, ID_CHECK_LINK};
    WriteKeptJournal(m_dir.Path());
    OpenJournal();
    for (const int nId : lineCommands) {
        EXPECT_TRUE(m_presenter.IsCommandEnabled(nId)) << nId;
    }
    EXPECT_TRUE(m_presenter.IsCommandEnabled(ID_APP_ABOUT));

    m_presenter.OnReceiveRom(); // the check of the kept blocks has the line
    ASSERT_TRUE(m_presenter.IsLineExchangeRunning());
    for (const int nId : lineCommands) {
        EXPECT_FALSE(m_presenter.IsCommandEnabled(nId)) << nId;
    }
    EXPECT_TRUE(m_presenter.IsCommandEnabled(ID_APP_ABOUT));
    // A key or a queued trigger reaching a command anyway does nothing.
    m_port.TakeSent();
    m_presenter.OnIdentifyDump();
    m_presenter.OnReceiveRom();
    m_presenter.OnSendProgram();
    m_presenter.OnCheckLink();
    EXPECT_EQ(m_form.m_nIdentifyOpened, 0);
    EXPECT_EQ(m_form.m_nRomSelects, 1);
    EXPECT_TRUE(m_form.m_sendProgress.empty());
    EXPECT_FALSE(m_form.m_bLinkCheckOpen);
    EXPECT_EQ(m_port.TakeSent(), "");

    AnswerCheck(0x0000, PatternBlock(0x0000));
    AnswerCheck(0x0700, PatternBlock(0x0700));
    ASSERT_TRUE(m_presenter.IsProgressOpen()); // the receive has the line now
    for (const int nId : lineCommands) {
        EXPECT_FALSE(m_presenter.IsCommandEnabled(nId)) << nId;
    }
    m_presenter.OnIdentifyDump();
    EXPECT_EQ(m_form.m_nIdentifyOpened, 0);
}

// A receive that hears nothing says so in the status bar until bytes come.
TEST_F(PresenterTest, TheNoAnswerHintComesWithSilenceAndGoesWithBytes) {
    m_presenter.OnReceiveRom();
    const std::string strRequest = m_port.TakeSent();
    ASSERT_EQ(m_form.m_timers.at(DesktopTimer::Silence), NO_ANSWER_DELAY);
    m_now += NO_ANSWER_DELAY;
    m_form.m_timers.erase(DesktopTimer::Silence);
    m_presenter.OnTimer(DesktopTimer::Silence);
    EXPECT_EQ(m_form.m_strStatus, NO_ANSWER_TEXT);
    EXPECT_EQ(m_presenter.GetStatusText(), NO_ANSWER_TEXT);
    EXPECT_FALSE(m_form.m_timers.contains(DesktopTimer::Silence)) << "only bytes end the hint";

    const RomBlockCode nCode =
        static_cast<RomBlockCode>(std::stoi(strRequest.substr(4, 4), nullptr, 16));
    Arrive(HeaderLine(nCode));
    EXPECT_EQ(m_form.m_strStatus, "");
    EXPECT_TRUE(m_form.m_timers.contains(DesktopTimer::Silence));
    m_presenter.OnCancelRequested();
    EXPECT_FALSE(m_form.m_timers.contains(DesktopTimer::Silence));
}

// At start the port is opened on the device given, else on the user's
// choice, asking again after each failure until one opens or the user declines.
TEST(PresenterStartTest, ThePortIsAskedForUntilItOpensOrTheUserDeclines) {
    const struct {
        const char* pszName;
        std::string strDevice;
        std::vector<bool> opens;
        std::vector<std::optional<CCommChoice>> choices;
        bool bOpened;
        std::size_t nAsked;
        std::size_t nMessages;
    } cases[] = {
        {"the device given opens", "/dev/ttyTEST", {true}, {}, true, 0, 0},
        {"the device given fails, the choice opens",
         "/dev/ttyTEST",
         {false, true},
         {CCommChoice{1, 3}},
         true,
         1,
         1},
        {"asked again after a failure",
         "",
         {false, true},
         {CCommChoice{}, CCommChoice{}},
         true,
         2,
         1},
        {"declined", "", {}, {std::nullopt}, false, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        CVeltrinDoc doc;
        CScriptedSerialPort port;
        port.ScriptOpens(c.opens);
        CFakeForm form;
        form.m_settingsAnswers.assign(c.choices.begin(), c.choices.end());
        CVeltrinPresenter presenter(doc, port, form);
        presenter.SetStartDevice(c.strDevice);
        presenter.SetOtherPorts({{"仮想PC-8801 (/dev/pts/9)", "/dev/pts/9"}});

        EXPECT_EQ(presenter.OpenPortAtStart(), c.bOpened);
        EXPECT_EQ(form.m_settingsShown.size(), c.nAsked);
        for (const std::vector<std::string>& shown : form.m_settingsShown) {
            EXPECT_THAT(shown, ElementsAre("仮想PC-8801 (/dev/pts/9)"));
        }
        ASSERT_EQ(form.m_messages.size(), c.nMessages);
        for (const std::string& strMessage : form.m_messages) {
            EXPECT_THAT(strMessage, StartsWith("指定されたポートは使えまへんがな(;_;)"));
        }
    }
}

// One rule in both forms: the four COM ports head the list under their
// names, so only the other devices follow them, in the order found.
TEST(PresenterStartTest, TheDevicesAfterTheFourComPortsAreAllTheOthers) {
    std::vector<CSerialPortInfo> ports;
    for (const int nPort : {5, 1, 4}) {
        ports.push_back({});
        ports.back().strDevice = GetComPortPath(nPort);
    }
    ports.push_back({});
    ports.back().strDevice = "/dev/ttyUSB0";

    std::vector<std::string> devices;
    for (const CPortChoice& choice : ListOtherPorts(ports)) {
        EXPECT_EQ(choice.strLabel, choice.strDevice);
        devices.push_back(choice.strDevice);
    }
    EXPECT_THAT(devices, ElementsAre(GetComPortPath(5), "/dev/ttyUSB0"));
}

// The rows of every --known file reach the identification, beside the built-in ones.
TEST_F(PresenterTest, TheRowsOfEveryKnownFileReachTheIdentification) {
    const auto writeTable = [this](const char* pszName, const char* pszMachine) {
        const fs::path file = m_dir.Path() / pszName;
        std::ofstream(file) << "machine\tmodel\tregion\tfile\toffset\tlength\tcrc32\tsha1\tnote\n"
                            << pszMachine << "\tPC-8801\tn88rom\tn88.rom\t0\t32768\t12345678\t"
                            << std::string(40, 'a') << "\t\n";
        return file;
    };
    CKnownRomTable table;
    std::string strError;
    ASSERT_TRUE(LoadKnownRoms(
        {writeTable("one.tsv", "firstset"), writeTable("two.tsv", "secondset")}, table, strError))
        << strError;
    m_presenter.SetKnownRoms(std::move(table));
    m_presenter.OnIdentifyDump();

    ASSERT_NE(m_form.m_pIdentifyTable, nullptr);
    std::set<std::string> machines;
    for (const CKnownRom& row : m_form.m_pIdentifyTable->GetRows()) {
        machines.insert(row.strMachine);
    }
    EXPECT_TRUE(machines.contains("firstset"));
    EXPECT_TRUE(machines.contains("secondset"));
    EXPECT_GT(machines.size(), 2u) << "the built-in rows stay";

    m_presenter.SetKnownRoms(LoadBuiltInKnownRoms());
    EXPECT_EQ(m_form.m_pIdentifyTable, nullptr) << "a window on the old table is closed";
}

// A block that cannot be saved is said as a warning naming the file and the cause.
TEST_F(PresenterTest, SavingFailuresAreSaidWithTheFileAndTheCause) {
    fs::create_directory(m_dir.Path() / GetRomFileName(RECEIVED_TYPE)); // the file cannot be made
    for (int i = 0; i < GetFileBlockCount(RECEIVED_TYPE); ++i) {
        const RomBlockCode nCode = GetFileBlockCode(RECEIVED_TYPE, i);
        m_doc.StoreBlock(nCode, PatternBlock(nCode));
    }
    m_presenter.OnReceiveRom(); // every block held: the file is written at once
    ASSERT_FALSE(m_form.m_messages.empty());
    EXPECT_THAT(m_form.m_messages.front(), HasSubstr(GetRomFileName(RECEIVED_TYPE)));
    EXPECT_EQ(m_form.m_nWarnings, 1);
}

// The settings command reopens the line on the user's choice, asking again
// after a failure, and only while the line is free; a cancel leaves it as it was.
TEST(PresenterSettingsTest, TheSettingsCommandReopensTheLineOnlyWhileItIsFree) {
    enum class Line { Idle, Receiving, CheckingKeptBlocks };
    const struct {
        const char* pszName;
        Line nLine;
        std::vector<std::optional<CCommChoice>> choices;
        std::vector<bool> opens;
        std::size_t nAsked;
        std::string strOpened; // the device of the last open; empty: none since the start
        std::uint32_t nBaudFlag;
        int nBitRate;
        std::size_t nMessages;
    } cases[] = {
        {"COM2 at 19200",
         Line::Idle,
         {CCommChoice{1, 4}},
         {true},
         1,
         GetComPortPath(2),
         BAUD_19200,
         19200,
         0},
        {"cancelled", Line::Idle, {std::nullopt}, {}, 1, "", 0, 9600, 0},
        {"a failure, then the virtual line at 4800",
         Line::Idle,
         {CCommChoice{0, 3}, CCommChoice{4, 2}},
         {false, true},
         2,
         "/dev/pts/9",
         BAUD_4800,
         4800,
         1},
        {"refused while a receive runs",
         Line::Receiving,
         {CCommChoice{1, 4}},
         {true},
         0,
         "",
         0,
         9600,
         0},
        {"refused while the kept blocks are checked",
         Line::CheckingKeptBlocks,
         {CCommChoice{1, 4}},
         {true},
         0,
         "",
         0,
         9600,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        CPresenterRig rig;
        rig.m_presenter.SetOtherPorts({{"仮想PC-8801 (/dev/pts/9)", "/dev/pts/9"}});
        if (c.nLine == Line::CheckingKeptBlocks) {
            WriteKeptJournal(rig.m_dir.Path());
            rig.OpenJournal();
            rig.m_form.m_messages.clear();
        }
        if (c.nLine != Line::Idle) {
            rig.m_presenter.OnReceiveRom();
        }
        rig.m_form.m_settingsAnswers.assign(c.choices.begin(), c.choices.end());
        rig.m_port.ScriptOpens(c.opens);
        EXPECT_EQ(rig.m_presenter.IsCommandEnabled(ID_COMM_SETTINGS), c.nLine == Line::Idle);

        rig.m_presenter.OnCommand(ID_COMM_SETTINGS);

        EXPECT_EQ(rig.m_form.m_settingsShown.size(), c.nAsked);
        ASSERT_EQ(rig.m_port.m_opens.size(), 1 + (c.strOpened.empty() ? 0 : c.opens.size()));
        if (!c.strOpened.empty()) {
            const CScriptedSerialPort::COpenCall& open = rig.m_port.m_opens.back();
            EXPECT_EQ(open.strDevice.empty() ? GetComPortPath(open.nPort) : open.strDevice,
                      c.strOpened);
            EXPECT_EQ(open.baudRate, c.nBaudFlag);
        }
        EXPECT_TRUE(rig.m_presenter.IsPortOpen());
        EXPECT_EQ(rig.m_presenter.GetLineBitRate(), c.nBitRate);
        ASSERT_EQ(rig.m_form.m_messages.size(), c.nMessages);
        for (const std::string& strMessage : rig.m_form.m_messages) {
            EXPECT_THAT(strMessage, StartsWith("指定されたポートは使えまへんがな(;_;)\n"));
        }
    }
}

// After the device is lost the line commands are disabled and another port is
// offered at once; declined, the settings command stays to choose one later.
TEST(PresenterSettingsTest, ALostDeviceDisablesTheLineCommandsAndOffersAnotherPort) {
    const int lineCommands[] = {ID_SEND_PROGRAM, ID_RECEIVE_ROM, ID_CHECK_LINK};
    const struct {
        const char* pszName;
        bool bReceiving;
        std::optional<CCommChoice> choice; // at the offer
    } cases[] = {
        {"mid-receive, another device chosen at once", true, CCommChoice{4, 3}},
        {"idle, declined, then chosen with the command", false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        CPresenterRig rig;
        rig.m_presenter.SetOtherPorts({{"仮想PC-8801 (/dev/pts/9)", "/dev/pts/9"}});
        if (c.bReceiving) {
            rig.m_presenter.OnReceiveRom();
        }
        rig.m_form.m_settingsAnswers.push_back(c.choice);
        rig.m_port.ScriptOpens({true});
        rig.m_port.SimulateFailure(SerialError::DeviceGone, "/dev/ttyTEST: unplugged");
        rig.m_presenter.OnPortFailed();

        EXPECT_THAT(rig.m_form.m_messages,
                    ElementsAre("エラー：ポートが使えなくなったでおさる\n/dev/ttyTEST: unplugged"));
        EXPECT_FALSE(rig.m_form.m_bProgressOpen);
        ASSERT_EQ(rig.m_form.m_settingsShown.size(), 1u) << "offered at once";
        if (!c.choice) {
            EXPECT_FALSE(rig.m_presenter.IsPortOpen());
            for (const int nId : lineCommands) {
                EXPECT_FALSE(rig.m_presenter.IsCommandEnabled(nId)) << nId;
            }
            EXPECT_TRUE(rig.m_presenter.IsCommandEnabled(ID_IDENTIFY_DUMP));
            EXPECT_EQ(rig.m_form.m_strStatus, PORT_LOST_TEXT);
            rig.m_presenter.OnReceiveRom();
            EXPECT_EQ(rig.m_form.m_nRomSelects, 0) << "no receive on no port";
            rig.m_presenter.OnPortFailed(); // a late notice of the port let go
            EXPECT_EQ(rig.m_form.m_messages.size(), 1u);

            rig.m_form.m_settingsAnswers.push_back(CCommChoice{4, 3});
            rig.m_presenter.OnCommand(ID_COMM_SETTINGS);
        }
        EXPECT_TRUE(rig.m_presenter.IsPortOpen());
        EXPECT_EQ(rig.m_port.m_opens.back().strDevice, "/dev/pts/9");
        for (const int nId : lineCommands) {
            EXPECT_TRUE(rig.m_presenter.IsCommandEnabled(nId)) << nId;
        }
        EXPECT_EQ(rig.m_form.m_strStatus, "");
        rig.m_port.TakeSent();
        rig.m_presenter.OnReceiveRom();
        EXPECT_THAT(rig.m_port.TakeSent(), StartsWith("ROM:")) << "the new line is used";
    }
}

// --baud takes the speeds the port offers, as the command-line program does,
// and the device given opens at it.
TEST(PresenterStartTest, TheBaudOptionTakesTheOfferedSpeedsAndTheStartDeviceOpensAtIt) {
    const struct {
        const char* pszValue;
        std::optional<int> nBaud;
    } cases[] = {
        {"1200", 1200},          {"19200", 19200},        {"9601", std::nullopt},
        {"", std::nullopt},      {"9600 ", std::nullopt}, {"-9600", std::nullopt},
        {"38400", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszValue);
        int nBaud = 9600;
        std::string strError;
        EXPECT_EQ(ParseStartBaud(c.pszValue, nBaud, strError), c.nBaud.has_value());
        if (c.nBaud) {
            EXPECT_EQ(nBaud, *c.nBaud);
            EXPECT_EQ(strError, "");
        } else {
            EXPECT_EQ(nBaud, 9600);
            EXPECT_EQ(strError, std::string("--baud: ") + c.pszValue +
                                    " is not a speed offered; give 1200, 2400, 4800, 9600 or "
                                    "19200 (bit/s)");
        }
    }

    CVeltrinDoc doc;
    CScriptedSerialPort port;
    port.ScriptOpens({true});
    CFakeForm form;
    CVeltrinPresenter presenter(doc, port, form);
    presenter.SetStartDevice("/dev/ttyTEST", 19200);
    ASSERT_TRUE(presenter.OpenPortAtStart());
    ASSERT_EQ(port.m_opens.size(), 1u);
    EXPECT_EQ(port.m_opens[0].baudRate, BAUD_19200);
    EXPECT_EQ(presenter.GetLineBitRate(), 19200);
}

// Closing the main window while the line is in use ends the work with an
// "ABORT", so that the machine is ready for the next run; nothing is asked.
TEST(PresenterCloseTest, ClosingMidReceiveOrMidCheckSendsAbortFirst) {
    enum class Work { Nothing, Receive, KeptBlocksCheck, LinkCheck };
    const struct {
        const char* pszName;
        Work nWork;
        const char* pszSent;
    } cases[] = {
        {"idle", Work::Nothing, ""},
        {"mid-receive", Work::Receive, "ABORT\r\n"},
        {"mid-check of the kept blocks", Work::KeptBlocksCheck, "ABORT\r\n"},
        {"mid-link check", Work::LinkCheck, "ABORT\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        CPresenterRig rig;
        switch (c.nWork) {
        case Work::Nothing:
            break;
        case Work::Receive:
            rig.m_presenter.OnReceiveRom();
            break;
        case Work::KeptBlocksCheck:
            WriteKeptJournal(rig.m_dir.Path());
            rig.OpenJournal();
            rig.m_form.m_messages.clear();
            rig.m_presenter.OnReceiveRom();
            // The first block's check passes: its end would start the next.
            rig.Arrive(HeaderLine(0x0000));
            break;
        case Work::LinkCheck:
            rig.m_presenter.OnCheckLink();
            break;
        }
        rig.m_port.TakeSent();

        rig.m_presenter.OnMainWindowClosing();

        EXPECT_THAT(rig.m_port.TakeSent(), ::testing::EndsWith(c.pszSent));
        EXPECT_FALSE(rig.m_presenter.IsProgressOpen()) << "no receive goes on or starts";
        EXPECT_FALSE(rig.m_presenter.IsLineExchangeRunning());
        EXPECT_FALSE(rig.m_form.m_bProgressOpen);
        EXPECT_FALSE(rig.m_form.m_bLinkCheckOpen);
        EXPECT_TRUE(rig.m_form.m_messages.empty());
        EXPECT_TRUE(rig.m_form.m_questions.empty());
        EXPECT_EQ(rig.m_form.m_nBeeps, 0);
    }
}

// The line under the bar gives blocks, bytes, rate and time left, in the
// application's language, at the receive's own time.
TEST(PresenterProgressTest, TheProgressLineCountsBlocksBytesRateAndTimeLeft) {
    const struct {
        UiLanguage nLanguage;
        const char* pszStart;
        const char* pszAfterOne;
    } cases[] = {
        {UiLanguage::Japanese, "0/4 ブロック  0/32768 バイト  0%",
         "1/4 ブロック  8192/32768 バイト  25%  1.0 KB/s  残り 0:24"},
        {UiLanguage::English, "0/4 blocks  0/32768 bytes  0%",
         "1/4 blocks  8192/32768 bytes  25%  1.0 KB/s  0:24 left"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszStart);
        SetResLanguage(c.nLanguage);
        CPresenterRig rig;
        rig.m_presenter.OnReceiveRom();
        ASSERT_FALSE(rig.m_form.m_figures.empty());
        EXPECT_EQ(rig.m_form.m_figures.back(), c.pszStart);
        rig.m_now += 8s;
        rig.Arrive(BlockText(0x0000));
        EXPECT_EQ(rig.m_form.m_figures.back(), c.pszAfterOne);
    }
    SetResLanguage(UiLanguage::Japanese);
}

// A resumed receive counts the blocks kept before it as done, but not
// towards its rate; the check before it says that it is checking.
TEST_F(PresenterTest, AResumedReceiveCountsTheKeptBlocksAsDone) {
    WriteKeptJournal(m_dir.Path());
    OpenJournal();
    m_presenter.OnReceiveRom();
    ASSERT_THAT(m_form.m_figures, ElementsAre(CHECKING_TEXT));
    AnswerCheck(0x0000, PatternBlock(0x0000));
    AnswerCheck(0x0700, PatternBlock(0x0700));
    ASSERT_TRUE(m_presenter.IsProgressOpen());
    EXPECT_EQ(m_form.m_figures.back(), "2/4 ブロック  16384/32768 バイト  50%");
    EXPECT_EQ(m_form.m_progress.back(), std::make_pair(16384, 32768));

    m_now += 4s;
    Arrive(BlockText(0x0002));
    EXPECT_EQ(m_form.m_figures.back(),
              "3/4 ブロック  24576/32768 バイト  75%  2.0 KB/s  残り 0:04");
    EXPECT_EQ(m_form.m_progress.back(), std::make_pair(24576, 32768));
}

} // namespace
