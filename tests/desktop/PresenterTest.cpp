// The desktop application's decisions without a display: the presenter and
// the journal's side driven through a fake form that records what it was
// asked to show and answers as the test scripted. The texts are the ones the
// user reads, written out here.

#include "desktop/DesktopForm.h"
#include "desktop/StartOptions.h"
#include "desktop/VeltrinPresenter.h"
#include "desktop/ViewJournal.h"
#include "dump/KnownRomFiles.h"
#include "loader/LoaderProgram.h"
#include "res/ResLanguage.h"
#include "res/Resource.h"
#include "rom/BlockJournal.h"
#include "rom/FolderLock.h"
#include "rom/RomFileSet.h"
#include "rom/VeltrinDoc.h"
#include "serial/SerialFlags.h"
#include "serial/SerialSystem.h"
#include "serial/StartPort.h"
#include "tests/support/FastLineReference.h"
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

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* SEND_STEPS_TEXT =
    "PC-8801で次のようにするでおさる:\n"
    "1. 本体のRS-232Cの速度を 9600 bit/s にする。この回線を開いた速度と同じでなければならないでおさ"
    "る(初代とmkIIは9600まで、SR以降は19200まで。後の機種はPCキーを押しながら電源を入れて出る設定"
    "画面で、前の機種は本体のスイッチで決めるでおさる)\n"
    "2. LOAD \"COM:N71XN\" と打ってリターンキーを押す\n"
    "3. それからOKを押すとプログラムを送るでおさる\n"
    "詳しいことは本体のマニュアルが正しいでおさる";
constexpr const char* SEND_NEXT_TEXT =
    "プログラムを送ったでおさる。\n"
    "うまく読み込めると、ビープ音と \"Direct statement in file\" で終わるでおさる。これが正常な終わ"
    "りで、LIST で行が見えるでおさる。\n"
    "RUN と打つと \"Initializing...\" が出て、ビープ音が3回鳴り、\"Waiting...\" になるでおさる。\n"
    "\"Waiting...\" が出たら、回線のチェックをするでおさるか？";
constexpr const char* FAST_LOADER_TEXT =
    "速いローダーを送るでおさるか？\n"
    "速いローダーは詰めた行を行ごとにCRCで確かめて送り、時間は0.6倍ほどでおさる。\n"
    "いいえなら、いつものローダーを送るでおさる(確かな既定)";

constexpr const char* HELD_PREFIX = "前回の受信の 3 ブロックが残っているでおさる\n";
constexpr const char* DAMAGED_PREFIX = "ブロックの記録が壊れているでおさる\n";
constexpr const char* DAMAGED_SUFFIX = "\n記録を捨ててやり直すでおさるか？";
constexpr const char* UNUSABLE_PREFIX =
    "ブロックの記録は使えまへんがな(;_;) 記録なしで続けるでおさる\n";
constexpr const char* FOLDER_IN_USE_PREFIX =
    "このフォルダは別の受信が使っているでおさる。受信するには別のフォルダを選ぶでおさる\n";
constexpr const char* NEWER_PREFIX =
    "ブロックの記録は新しいVeltrinのものでおさる。そのまま残すでおさる\n";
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

// A journal of a format newer than this program reads.
void WriteNewerJournal(const fs::path& dir) {
    ByteVector bytes = EncodeBlockJournal(KeptBlocks());
    bytes[8] = static_cast<std::uint8_t>(BLOCK_JOURNAL_VERSION + 1);
    WriteAll(dir / BLOCK_JOURNAL_NAME, bytes);
}

// Whether another program could take the folder's lock now.
bool IsFolderHeld(const fs::path& dir) {
    CFolderLock other;
    std::string strError;
    return other.Lock(dir, strError) == CFolderLock::Result::InUse;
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
    std::optional<fs::path> ChooseFolder(const fs::path& current) override {
        m_foldersShownAt.push_back(current);
        if (m_folderAnswers.empty()) {
            ADD_FAILURE() << "an unexpected folder dialog";
            return std::nullopt;
        }
        const std::optional<fs::path> dir = m_folderAnswers.front();
        m_folderAnswers.pop_front();
        return dir;
    }
    std::optional<std::vector<RomFileType>> RunRomSelect() override {
        ++m_nRomSelects;
        return m_romChoice;
    }
    bool AskOkCancel(const std::string& strText) override {
        m_okCancelTexts.push_back(strText);
        return m_bOkAnswer;
    }
    bool RunSendProgress(CSerialPort&, int nTotalBytes) override {
        m_sendProgress.push_back(nTotalBytes);
        return m_bSendCompletes;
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
    void CloseReceiveProgress() override {
        m_bProgressOpen = false;
        m_strHeading.clear();
        m_strSilence.clear();
    }
    void ShowReceiveHeading(const std::string& strText) override {
        EXPECT_TRUE(m_bProgressOpen);
        m_strHeading = strText;
    }
    void ShowReceiveSilence(const std::string& strText) override {
        EXPECT_TRUE(m_bProgressOpen);
        m_strSilence = strText;
    }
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
    void ShowTitle(const std::string& strTitle) override { m_strTitle = strTitle; }
    void RedrawMap() override { ++m_nRedraws; }
    void SoundBeep() override { ++m_nBeeps; }

    // Scripted answers.
    std::deque<DesktopAnswer> m_answers;
    std::deque<std::optional<CCommChoice>> m_settingsAnswers;
    std::deque<std::optional<fs::path>> m_folderAnswers;
    bool m_bOkAnswer = true;
    bool m_bSendCompletes = true; // false: the user cancelled the send
    std::optional<std::vector<RomFileType>> m_romChoice = std::vector<RomFileType>{RECEIVED_TYPE};

    // What was shown.
    std::vector<std::string> m_messages;
    int m_nWarnings = 0;
    std::vector<CQuestion> m_questions;
    std::vector<std::string> m_okCancelTexts;
    std::vector<std::vector<std::string>> m_settingsShown;
    int m_nRomSelects = 0;
    std::vector<int> m_sendProgress;
    bool m_bProgressOpen = false;
    std::vector<std::pair<int, int>> m_progress; // bytes, whole; since the window opened
    std::vector<std::string> m_figures;          // the lines under the bar, all along
    bool m_bLinkCheckOpen = false;
    std::string m_strHeading; // the progress window's line above the bar; empty: the receive's
    std::string m_strSilence; // the progress window's silence line; empty: hidden with its offer
    const CKnownRomTable* m_pIdentifyTable = nullptr; // while the window is open
    int m_nIdentifyOpened = 0;
    std::map<DesktopTimer, std::chrono::milliseconds> m_timers; // running
    int m_nCommandUpdates = 0;
    std::string m_strStatus;
    std::vector<fs::path> m_foldersShownAt;
    std::string m_strTitle;
    int m_nRedraws = 0;
    int m_nBeeps = 0;
};

// A presenter over a scripted port, its port open, and a document that
// writes into a fresh directory; time stands still until a test moves it.
struct CPresenterRig {
    CPresenterRig() {
        m_doc.SetOutputDirectory(m_dir.Path());
        m_presenter.SetClock([this] { return m_now; });
        // Every request is "ROM:" as the standard loader's; the probe's own tests turn it on.
        m_presenter.SetLoaderProbe(false);
        m_port.ScriptOpens({true});
        m_presenter.SetStartDevice("/dev/ttyTEST");
        EXPECT_TRUE(m_presenter.OpenPortAtStart());
    }

    fs::path JournalPath() const { return m_dir.Path() / BLOCK_JOURNAL_NAME; }

    // The journal of the folder, opened as at start.
    const CViewJournal& OpenJournal() {
        m_presenter.OpenJournal();
        return *m_presenter.GetJournal();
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
    // The machine answers each request with its block until none comes.
    void ServeRequests() {
        for (std::string strSent = m_port.TakeSent(); strSent.starts_with("ROM:");
             strSent = m_port.TakeSent()) {
            Arrive(
                BlockText(static_cast<RomBlockCode>(std::stoi(strSent.substr(4, 4), nullptr, 16))));
        }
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
         {FOLDER_IN_USE_PREFIX},
         "in use",
         false,
         false,
         true},
        {"from a newer Veltrin",
         [](const fs::path& dir, CFolderLock&) { WriteNewerJournal(dir); },
         {},
         {NEWER_PREFIX},
         BLOCK_JOURNAL_NAME,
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

// A folder another run holds takes no receive: the user is offered another
// folder, and one chosen takes the receive, its own journal and its lock.
TEST(PresenterFolderTest, AFolderHeldByAnotherRunIsRefusedWithTheOfferOfAnother) {
    for (const DesktopAnswer nAnswer : {DesktopAnswer::No, DesktopAnswer::Yes}) {
        SCOPED_TRACE(nAnswer == DesktopAnswer::Yes ? "Yes" : "No");
        CPresenterRig rig;
        CFolderLock other;
        std::string strError;
        ASSERT_EQ(other.Lock(rig.m_dir.Path(), strError), CFolderLock::Result::Locked);
        CTempDir chosen;
        rig.m_form.m_folderAnswers.push_back(chosen.Path());
        rig.OpenJournal();
        rig.m_form.m_messages.clear();
        rig.m_form.m_answers.push_back(nAnswer);

        rig.m_presenter.OnReceiveRom();
        ASSERT_EQ(rig.m_form.m_questions.size(), 1u);
        EXPECT_EQ(rig.m_form.m_questions[0].strText,
                  "このフォルダは別の受信が使っているので、受信できまへんがな(;_;)\n" +
                      rig.m_dir.Path().string() +
                      ": in use by another run (a receive, write or import into this folder); "
                      "let it end, or choose another folder\n別のフォルダを選ぶでおさるか？");
        EXPECT_EQ(rig.m_form.m_questions[0].nDefault, DesktopAnswer::Yes);
        EXPECT_EQ(rig.m_form.m_nRomSelects, 0);
        EXPECT_EQ(rig.m_port.TakeSent(), "") << "nothing received into the held folder";
        EXPECT_FALSE(rig.m_presenter.IsProgressOpen());
        if (nAnswer == DesktopAnswer::No) {
            EXPECT_TRUE(rig.m_form.m_foldersShownAt.empty());
            rig.m_form.m_folderAnswers.clear();
            continue;
        }
        EXPECT_THAT(rig.m_form.m_foldersShownAt, ElementsAre(rig.m_dir.Path()));
        EXPECT_EQ(rig.m_form.m_strTitle, chosen.Path().string() + " - Veltrin");
        EXPECT_TRUE(IsFolderHeld(chosen.Path()));
        EXPECT_TRUE(rig.m_presenter.GetJournal()->GetSession().IsInUse());
        rig.m_presenter.OnReceiveRom();
        rig.ServeRequests();
        EXPECT_TRUE(fs::exists(chosen.Path() / GetRomFileName(RECEIVED_TYPE)));
        EXPECT_FALSE(fs::exists(rig.m_dir.Path() / GetRomFileName(RECEIVED_TYPE)));
        EXPECT_FALSE(LoadJournal(chosen.Path() / BLOCK_JOURNAL_NAME).empty());
    }
}

// A journal that cannot be used is no reason to receive without one: only the
// user's Yes (No by default, asked once) lets a receive go on without it, and
// the folder stays held meanwhile whatever the answer.
TEST(PresenterFolderTest, AReceiveWithoutTheJournalNeedsTheUsersWord) {
    const struct {
        const char* pszName;
        std::function<void(const fs::path&)> fnPrepare;
        std::vector<DesktopAnswer> startAnswers;
        const char* pszStartPrefix; // the message at start, if any
    } cases[] = {
        {"damaged, kept on the user's No",
         [](const fs::path& dir) {
             WriteAll(dir / BLOCK_JOURNAL_NAME, {'N', 'O', 'T'});
         },
         {DesktopAnswer::No},
         nullptr},
        {"from a newer Veltrin",
         [](const fs::path& dir) { WriteNewerJournal(dir); },
         {},
         NEWER_PREFIX},
        {"read-only",
         [](const fs::path& dir) {
             WriteKeptJournal(dir);
             fs::permissions(dir / BLOCK_JOURNAL_NAME, fs::perms::owner_read);
         },
         {},
         UNUSABLE_PREFIX},
    };
    for (const auto& c : cases) {
        for (const DesktopAnswer nAnswer : {DesktopAnswer::No, DesktopAnswer::Yes}) {
            SCOPED_TRACE(std::string(c.pszName) +
                         (nAnswer == DesktopAnswer::Yes ? ", Yes" : ", No"));
            CPresenterRig rig;
            c.fnPrepare(rig.m_dir.Path());
            const ByteVector before = ReadAll(rig.JournalPath());
            rig.m_form.m_answers.assign(c.startAnswers.begin(), c.startAnswers.end());
            rig.OpenJournal();
            if (c.pszStartPrefix != nullptr) {
                ASSERT_EQ(rig.m_form.m_messages.size(), 1u);
                EXPECT_THAT(rig.m_form.m_messages[0], StartsWith(c.pszStartPrefix));
            }
            EXPECT_TRUE(IsFolderHeld(rig.m_dir.Path()));
            rig.m_form.m_questions.clear();
            rig.m_form.m_answers.push_back(nAnswer);

            rig.m_presenter.OnReceiveRom();
            ASSERT_EQ(rig.m_form.m_questions.size(), 1u);
            EXPECT_EQ(rig.m_form.m_questions[0].strText,
                      "ブロックの記録なしで受信するでおさるか？ "
                      "途中で止まると、受信したブロックは残らないでおさる");
            EXPECT_EQ(rig.m_form.m_questions[0].nDefault, DesktopAnswer::No);
            EXPECT_EQ(rig.m_presenter.IsProgressOpen(), nAnswer == DesktopAnswer::Yes);
            EXPECT_EQ(rig.m_port.TakeSent().empty(), nAnswer == DesktopAnswer::No);
            EXPECT_TRUE(IsFolderHeld(rig.m_dir.Path())) << "the lock was dropped";
            if (nAnswer == DesktopAnswer::Yes) {
                rig.m_presenter.OnCancelRequested();
                rig.m_presenter.OnReceiveRom();
                EXPECT_EQ(rig.m_form.m_questions.size(), 1u) << "asked once for the run";
                EXPECT_TRUE(rig.m_presenter.IsProgressOpen());
            }
            rig.m_presenter.FinishJournal();
            EXPECT_EQ(ReadAll(rig.JournalPath()), before) << "the file was changed";
            EXPECT_FALSE(IsFolderHeld(rig.m_dir.Path())) << "let go at the end";
        }
    }
}

// A folder the images cannot go to is said before the receive starts.
TEST(PresenterFolderTest, AFolderThatCannotTakeTheImagesIsSaidBeforeTheReceive) {
    const struct {
        const char* pszName;
        std::function<fs::path(const fs::path&)> fnPrepare; // the folder chosen
        fs::path named;                                     // in the rig's folder; empty: itself
        const char* pszCause;
    } cases[] = {
        {"read-only folder",
         [](const fs::path& dir) {
             fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
             return dir;
         },
         {},
         ": cannot write into it: "},
        {"a folder in the image's place",
         [](const fs::path& dir) {
             fs::create_directory(dir / GetRomFileName(RECEIVED_TYPE));
             return dir;
         },
         GetRomFileName(RECEIVED_TYPE), ": cannot write: "},
        {"no such folder", [](const fs::path& dir) { return dir / "gone"; }, "gone",
         ": the folder does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        CPresenterRig rig;
        const fs::path dir = c.fnPrepare(rig.m_dir.Path());
        if (c.named.empty() && std::ofstream(dir / "probe")) {
            fs::permissions(rig.m_dir.Path(), fs::perms::owner_all);
            continue; // a system that ignores a folder's modes (Windows) has no such case
        }
        const fs::path named = c.named.empty() ? rig.m_dir.Path() : rig.m_dir.Path() / c.named;
        rig.m_doc.SetOutputDirectory(dir);
        rig.m_presenter.OnReceiveRom();
        ASSERT_EQ(rig.m_form.m_messages.size(), 1u);
        EXPECT_THAT(rig.m_form.m_messages[0],
                    StartsWith("このフォルダには書き込めないので、受信しないでおさる\n" +
                               named.string() + c.pszCause));
        EXPECT_EQ(rig.m_form.m_nWarnings, 1);
        EXPECT_EQ(rig.m_port.TakeSent(), "");
        EXPECT_FALSE(rig.m_presenter.IsProgressOpen());
        fs::permissions(rig.m_dir.Path(), fs::perms::owner_all);
    }
}

// An image that cannot be written stops neither the images after it nor the
// report of each: the completion never follows, and the message says where
// the blocks received are.
TEST(PresenterFolderTest, AnImageThatCannotBeWrittenLeavesTheOthersWrittenAndNoCompletion) {
    constexpr RomFileType FIRST = 2, MIDDLE = 10, LAST = 13; // N88_0.ROM, PC88.FNT, 8801-4TH.ROM
    for (const bool bJournal : {true, false}) {
        SCOPED_TRACE(bJournal ? "with the journal" : "without a journal");
        CPresenterRig rig;
        if (bJournal) {
            rig.OpenJournal();
        }
        rig.m_form.m_romChoice = std::vector<RomFileType>{FIRST, MIDDLE, LAST};
        rig.m_presenter.OnReceiveRom();
        ASSERT_TRUE(rig.m_presenter.IsProgressOpen());
        // Taken by a folder after the check at the start.
        const fs::path blocked = rig.m_dir.Path() / GetRomFileName(MIDDLE);
        fs::create_directory(blocked);
        rig.ServeRequests();

        const std::string strDir = rig.m_dir.Path().string();
        ASSERT_EQ(rig.m_form.m_messages.size(), 2u);
        EXPECT_THAT(rig.m_form.m_messages[0], StartsWith(blocked.string() + "\n"));
        EXPECT_EQ(rig.m_form.m_messages[1],
                  "書き出せなかったイメージ: PC88.FNT\n" +
                      (bJournal ? "受信したブロックは " + rig.JournalPath().string() +
                                      " に残っているでおさる"
                                : std::string("受信したブロックは、Veltrinを終了するまで"
                                              "メモリに残っているでおさる")) +
                      "\n" + strDir + " に書き出したでおさる:\n  N88_0.ROM\n  8801-4TH.ROM");
        EXPECT_EQ(rig.m_form.m_nWarnings, 2);
        EXPECT_TRUE(fs::is_regular_file(rig.m_dir.Path() / GetRomFileName(FIRST)));
        EXPECT_TRUE(fs::is_regular_file(rig.m_dir.Path() / GetRomFileName(LAST)));
        EXPECT_EQ(rig.m_form.m_nIdentifyOpened, 0) << "identified only after a completion";
        EXPECT_TRUE(rig.m_doc.IsBlockComplete(GetFileBlockCode(MIDDLE, 0)));
        if (bJournal) {
            EXPECT_EQ(LoadJournal(rig.JournalPath()).size(), 2u);
        }
    }
}

// A trace that stops mid-receive (a full disk, a stalled reader): said once,
// as soon as it is seen, the receive goes on to its images, and its end says
// that the trace is incomplete.
TEST_F(PresenterTest, ATraceThatStopsMidReceiveIsSaidOnceAndTheEndSaysItIsIncomplete) {
    const std::string strFailure = "trace.txt: cannot write: No space left on device";
    std::string strTraceFailure;
    m_presenter.SetTraceFailureSource([&strTraceFailure] { return strTraceFailure; });

    m_presenter.OnReceiveRom();
    ASSERT_TRUE(m_presenter.IsProgressOpen());
    strTraceFailure = strFailure; // the burst the port traced last did not fit
    const std::string strSent = m_port.TakeSent();
    Arrive(BlockText(static_cast<RomBlockCode>(std::stoi(strSent.substr(4, 4), nullptr, 16))));
    ASSERT_EQ(m_form.m_messages.size(), 1u) << "said before the receive ends";
    EXPECT_EQ(m_form.m_messages[0], "回線の記録を書けなくなったでおさる。記録はここまでで、"
                                    "受信は続けるでおさる\n" +
                                        strFailure);
    EXPECT_TRUE(m_presenter.IsProgressOpen()) << "the receive goes on";
    ServeRequests();

    ASSERT_EQ(m_form.m_messages.size(), 2u) << "the failure once, then the end";
    EXPECT_THAT(m_form.m_messages[1], StartsWith("ROMの読み込みが完了したでおさる\n"));
    EXPECT_THAT(m_form.m_messages[1],
                ::testing::EndsWith("\n回線の記録は途中までしかないでおさる: " + strFailure));
    EXPECT_TRUE(fs::is_regular_file(m_dir.Path() / GetRomFileName(RECEIVED_TYPE)));
}

// The File menu's folder: the dialog opens at the folder in use, and the
// title, the journal, the lock and the identification follow the one chosen.
TEST_F(PresenterTest, TheChosenFolderTakesTheTitleTheJournalAndTheLock) {
    WriteKeptJournal(m_dir.Path());
    OpenJournal();
    EXPECT_EQ(m_form.m_strTitle, m_dir.Path().string() + " - Veltrin");
    m_presenter.OnIdentifyDump();
    ASSERT_NE(m_form.m_pIdentifyTable, nullptr);
    CTempDir chosen;
    WriteAll(chosen.Path() / BLOCK_JOURNAL_NAME,
             EncodeBlockJournal({{0x0200, PatternBlock(0x0200)}}));
    m_form.m_folderAnswers = {std::nullopt, chosen.Path()};

    m_presenter.OnCommand(ID_CHOOSE_FOLDER); // cancelled: nothing changes
    EXPECT_EQ(m_form.m_strTitle, m_dir.Path().string() + " - Veltrin");
    EXPECT_NE(m_form.m_pIdentifyTable, nullptr);
    m_form.m_messages.clear();
    m_presenter.OnCommand(ID_CHOOSE_FOLDER);

    EXPECT_THAT(m_form.m_foldersShownAt, ElementsAre(m_dir.Path(), m_dir.Path()));
    EXPECT_EQ(m_form.m_strTitle, chosen.Path().string() + " - Veltrin");
    EXPECT_EQ(m_form.m_pIdentifyTable, nullptr) << "the old folder's identification stays open";
    EXPECT_FALSE(IsFolderHeld(m_dir.Path()));
    EXPECT_TRUE(IsFolderHeld(chosen.Path()));
    EXPECT_FALSE(m_doc.HasBlock(0x0001)) << "the old folder's blocks are its journal's";
    EXPECT_TRUE(m_doc.IsBlockComplete(0x0200));
    EXPECT_THAT(m_form.m_messages,
                ElementsAre(StartsWith("前回の受信の 1 ブロックが残っているでおさる\n" +
                                       (chosen.Path() / BLOCK_JOURNAL_NAME).string())));
    EXPECT_EQ(LoadJournal(JournalPath()).size(), 3u) << "the old journal keeps its blocks";

    // Busy, the command does nothing.
    m_presenter.OnReceiveRom();
    m_presenter.OnCommand(ID_CHOOSE_FOLDER);
    EXPECT_EQ(m_form.m_foldersShownAt.size(), 2u);
}

// Blocks no journal keeps are dropped with a change of folder only on the user's Yes.
TEST(PresenterFolderTest, BlocksNoJournalKeepsGoWithTheFolderOnlyOnTheUsersWord) {
    for (const DesktopAnswer nAnswer : {DesktopAnswer::No, DesktopAnswer::Yes}) {
        CPresenterRig rig;
        rig.m_doc.StoreBlock(0x0700, PatternBlock(0x0700));
        CTempDir chosen;
        rig.m_form.m_folderAnswers = {chosen.Path()};
        rig.m_form.m_answers = {nAnswer};
        rig.m_presenter.OnChooseOutputFolder();
        ASSERT_EQ(rig.m_form.m_questions.size(), 1u);
        EXPECT_EQ(rig.m_form.m_questions[0].strText,
                  "受信したブロックは記録されていないので、フォルダを変えると消えるでおさる。"
                  "変えるでおさるか？");
        EXPECT_EQ(rig.m_form.m_questions[0].nDefault, DesktopAnswer::No);
        EXPECT_EQ(rig.m_doc.HasBlock(0x0700), nAnswer == DesktopAnswer::No);
        EXPECT_EQ(rig.m_doc.GetOutputDirectory(),
                  nAnswer == DesktopAnswer::Yes ? chosen.Path() : rig.m_dir.Path());
    }
}

// A journal removed while the run uses it is made again, and the user is told.
TEST_F(PresenterTest, AJournalRemovedMidRunIsMadeAgainAndSaid) {
    OpenJournal();
    m_presenter.OnReceiveRom();
    const std::string strFirst = m_port.TakeSent();
    Arrive(BlockText(static_cast<RomBlockCode>(std::stoi(strFirst.substr(4, 4), nullptr, 16))));
    ASSERT_TRUE(fs::remove(JournalPath()));
    ServeRequests();
    // Said when the system lets it be seen: at the next append, or at the end.
    m_presenter.FinishJournal();
    EXPECT_THAT(m_form.m_messages,
                Contains(StartsWith("ブロックの記録が消されていたので、作り直したでおさる\n")));
    EXPECT_EQ(LoadJournal(JournalPath()).size(),
              static_cast<std::size_t>(GetFileBlockCount(RECEIVED_TYPE)));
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

// A silent line ends the check after one block's time-out, not after every
// retry of it, with the no-answer cause; the window says it checks all along.
TEST_F(PresenterTest, OnASilentLineTheCheckGivesUpAfterOneUnansweredRequest) {
    WriteKeptJournal(m_dir.Path());
    OpenJournal();
    m_form.m_messages.clear();
    const auto start = m_now;
    m_presenter.OnReceiveRom();
    EXPECT_EQ(m_form.m_strHeading, CHECKING_TEXT) << "not the receive's heading";
    RunOutExchangeTimer();

    ASSERT_FALSE(m_presenter.IsLineExchangeRunning());
    EXPECT_LE(m_now - start, 15s) << "a 10 s time-out and the settling after it";
    EXPECT_EQ(m_port.TakeSent(), "ROM:0000\r\nABORT\r\n") << "asked once";
    EXPECT_THAT(m_form.m_messages, ElementsAre(std::string(CHECK_FAILED_PREFIX) + NO_ANSWER_TEXT));
    EXPECT_THAT(m_form.m_figures, ::testing::Each(std::string(CHECKING_TEXT)));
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

constexpr const char* PROGRESS_SILENT_TEXT =
    "しばらく何も届かないでおさる。回線をチェックするでおさるか？";

// A receive that hears nothing says so in the status bar and in its progress
// window, which offers the link check, until bytes come.
TEST_F(PresenterTest, TheNoAnswerHintComesWithSilenceAndGoesWithBytes) {
    m_presenter.OnReceiveRom();
    const std::string strRequest = m_port.TakeSent();
    EXPECT_EQ(m_form.m_strSilence, "") << "no offer before the silence";
    ASSERT_EQ(m_form.m_timers.at(DesktopTimer::Silence), NO_ANSWER_DELAY);
    m_now += NO_ANSWER_DELAY;
    m_form.m_timers.erase(DesktopTimer::Silence);
    m_presenter.OnTimer(DesktopTimer::Silence);
    EXPECT_EQ(m_form.m_strSilence, PROGRESS_SILENT_TEXT);
    EXPECT_EQ(m_form.m_strStatus, NO_ANSWER_TEXT);
    EXPECT_EQ(m_presenter.GetStatusText(), NO_ANSWER_TEXT);
    EXPECT_FALSE(m_form.m_timers.contains(DesktopTimer::Silence)) << "only bytes end the hint";

    const RomBlockCode nCode =
        static_cast<RomBlockCode>(std::stoi(strRequest.substr(4, 4), nullptr, 16));
    Arrive(HeaderLine(nCode));
    EXPECT_EQ(m_form.m_strStatus, "");
    EXPECT_EQ(m_form.m_strSilence, "") << "the offer goes with the silence";
    m_presenter.OnCheckLineAfterSilence(); // a click that came too late
    EXPECT_TRUE(m_presenter.IsProgressOpen()) << "the receive goes on";
    EXPECT_FALSE(m_form.m_bLinkCheckOpen);
    EXPECT_TRUE(m_form.m_timers.contains(DesktopTimer::Silence));
    m_presenter.OnCancelRequested();
    EXPECT_FALSE(m_form.m_timers.contains(DesktopTimer::Silence));
}

// The offer taken: the receive ends as a cancel ends it, with an "ABORT",
// before the link check takes the line; its verdict then comes as usual.
TEST_F(PresenterTest, TheCheckOfferedAfterASilenceEndsTheReceiveFirst) {
    CLinkCheckSettings settings;
    settings.dTimeoutSeconds = 1;
    m_presenter.SetLinkCheckSettings(settings);
    m_presenter.OnReceiveRom();
    const std::string strRequest = m_port.TakeSent();
    m_now += NO_ANSWER_DELAY;
    m_form.m_timers.erase(DesktopTimer::Silence);
    m_presenter.OnTimer(DesktopTimer::Silence);
    ASSERT_EQ(m_form.m_strSilence, PROGRESS_SILENT_TEXT);

    m_presenter.OnCheckLineAfterSilence();
    EXPECT_FALSE(m_presenter.IsProgressOpen());
    EXPECT_FALSE(m_form.m_bProgressOpen);
    EXPECT_TRUE(m_form.m_bLinkCheckOpen);
    EXPECT_TRUE(m_presenter.IsLineExchangeRunning());
    const std::string strSent = m_port.TakeSent();
    EXPECT_THAT(strSent, StartsWith("ABORT\r\n")) << "the receive ended first";
    EXPECT_GT(strSent.size(), std::string("ABORT\r\n").size()) << "then the check asked";
    EXPECT_NE(m_form.m_strStatus, NO_ANSWER_TEXT) << "the receive's hint went with it";

    RunOutExchangeTimer(); // the line stays silent
    EXPECT_FALSE(m_form.m_bLinkCheckOpen);
    ASSERT_EQ(m_form.m_messages.size(), 1u) << "the check's verdict";
    EXPECT_TRUE(m_presenter.IsCommandEnabled(ID_RECEIVE_ROM));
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

// The send as a guide: the choice of loader, the steps at the machine, nothing
// sent unless OK; after a whole send, the next steps and the check only on Yes.
TEST_F(PresenterTest, TheSendGuideSendsTheChosenLoaderOnlyOnOkAndOffersTheCheckAfterAWholeSend) {
    const auto sendable = [](std::string_view text) {
        return std::string(text.substr(0, static_cast<std::size_t>(GetLoaderSendLength(text))));
    };
    const std::string strLoader = sendable(GetLoaderText());
    const std::string strFast = sendable(GetFastLoaderText());
    ASSERT_NE(strLoader, strFast);
    using enum DesktopAnswer;
    const struct {
        const char* pszName;
        DesktopAnswer nLoader; // to the choice of loader
        bool bOk;
        bool bSendCompletes;
        std::vector<DesktopAnswer> answers; // after the choice
        std::string strSent;
        bool bNextStepsAsked;
        bool bCheckRuns;
    } cases[] = {
        {"Cancel at the steps", No, false, true, {}, "", false, false},
        {"the fast loader, Cancel at the steps", Yes, false, true, {}, "", false, false},
        {"the send cancelled", No, true, false, {}, strLoader, false, false},
        {"sent, no check", No, true, true, {No}, strLoader, true, false},
        {"sent, the check at once", No, true, true, {Yes}, strLoader, true, true},
        {"the fast loader sent, no check", Yes, true, true, {No}, strFast, true, false},
        {"the fast loader sent, the check at once", Yes, true, true, {Yes}, strFast, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        CPresenterRig rig;
        rig.m_form.m_bOkAnswer = c.bOk;
        rig.m_form.m_bSendCompletes = c.bSendCompletes;
        rig.m_form.m_answers = {c.nLoader};
        rig.m_form.m_answers.insert(rig.m_form.m_answers.end(), c.answers.begin(), c.answers.end());

        rig.m_presenter.OnSendProgram();
        ASSERT_FALSE(rig.m_form.m_questions.empty());
        EXPECT_EQ(rig.m_form.m_questions[0].strText, FAST_LOADER_TEXT);
        EXPECT_EQ(rig.m_form.m_questions[0].nDefault, No) << "the standard loader by default";
        EXPECT_THAT(rig.m_form.m_okCancelTexts, ElementsAre(SEND_STEPS_TEXT));
        const std::string strSent = rig.m_port.TakeSent();
        EXPECT_EQ(strSent.substr(0, c.strSent.size()), c.strSent);
        if (!c.bCheckRuns) {
            EXPECT_EQ(strSent.size(), c.strSent.size()) << "nothing more was sent";
        }
        EXPECT_EQ(rig.m_form.m_sendProgress.size(), c.bOk ? 1U : 0U);
        ASSERT_EQ(rig.m_form.m_questions.size(), c.bNextStepsAsked ? 2U : 1U);
        if (c.bNextStepsAsked) {
            EXPECT_EQ(rig.m_form.m_questions[1].strText, SEND_NEXT_TEXT);
            EXPECT_EQ(rig.m_form.m_questions[1].nDefault, No);
        }
        EXPECT_EQ(rig.m_form.m_bLinkCheckOpen, c.bCheckRuns);
        EXPECT_EQ(rig.m_presenter.GetLinkCheck() != nullptr, c.bCheckRuns);
        if (c.bCheckRuns) {
            EXPECT_NE(strSent.find("ROM:", c.strSent.size()), std::string::npos)
                << "the check's request follows the loader";
        }
    }
}

// The speed the steps name is the one the port was opened at.
TEST(PresenterSendTest, TheStepsNameTheSpeedTheLineWasOpenedAt) {
    CVeltrinDoc doc;
    CScriptedSerialPort port;
    port.ScriptOpens({true});
    CFakeForm form;
    form.m_settingsAnswers.push_back(CCommChoice{0, 4});
    form.m_bOkAnswer = false;
    form.m_answers = {DesktopAnswer::No}; // the standard loader
    CVeltrinPresenter presenter(doc, port, form);
    ASSERT_TRUE(presenter.OpenPortAtStart());
    ASSERT_EQ(presenter.GetLineBitRate(), 19200);

    presenter.OnSendProgram();
    ASSERT_EQ(form.m_okCancelTexts.size(), 1U);
    EXPECT_THAT(form.m_okCancelTexts[0], HasSubstr("本体のRS-232Cの速度を 19200 bit/s にする"));
}

// With a second loader text the user chooses; the standard one is the default.
TEST_F(PresenterTest, WithASecondLoaderTheUserChoosesAndNoKeepsTheStandardOne) {
    const std::string strStandard = "10 REM STANDARD\r\nBEEP\r\n";
    const std::string strFast = "10 REM FAST\r\nBEEP\r\n";
    m_presenter.SetLoaderTexts({strStandard, strFast});
    for (const auto& [nAnswer, strExpected] :
         {std::pair{DesktopAnswer::No, strStandard}, std::pair{DesktopAnswer::Yes, strFast}}) {
        m_form.m_questions.clear();
        m_form.m_answers = {nAnswer, DesktopAnswer::No};
        m_presenter.OnSendProgram();
        EXPECT_EQ(m_port.TakeSent(), strExpected);
        ASSERT_EQ(m_form.m_questions.size(), 2U);
        EXPECT_EQ(m_form.m_questions[0].strText, FAST_LOADER_TEXT);
        EXPECT_EQ(m_form.m_questions[0].nDefault, DesktopAnswer::No);
    }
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

// Which loader runs, found out by the first request of each receive command.
namespace {

constexpr const char* FAST_FOUND_TEXT = "高速ローダーが応答したでおさる";
constexpr const char* STANDARD_FOUND_TEXT =
    "高速の要求に1500 ms応答なし。標準ローダーで受信するでおさる";

class PresenterProbeTest : public PresenterTest {
protected:
    PresenterProbeTest() { m_presenter.SetLoaderProbe(true); }

    // The wait for the fast answer runs out: time passes, the form's timer fires.
    void RunOutProbe() {
        ASSERT_EQ(m_form.m_timers.at(DesktopTimer::LoaderProbe), 1500ms);
        m_now += 1500ms;
        m_form.m_timers.erase(DesktopTimer::LoaderProbe);
        m_presenter.OnTimer(DesktopTimer::LoaderProbe);
    }
    void ArriveFastBlock(RomBlockCode nCode) {
        Arrive(fastref::BlockText(nCode, PatternBlock(nCode)));
    }
};

} // namespace

TEST_F(PresenterProbeTest, AFastAnswerIsTakenAndSaid) {
    m_presenter.OnReceiveRom();
    EXPECT_EQ(m_port.TakeSent(), "FAST:0000\r\n");
    EXPECT_TRUE(m_form.m_timers.contains(DesktopTimer::LoaderProbe));
    ArriveFastBlock(0x0000);
    EXPECT_TRUE(m_doc.HasBlock(0x0000));
    EXPECT_FALSE(m_form.m_timers.contains(DesktopTimer::LoaderProbe));
    EXPECT_EQ(m_port.TakeSent(), "FAST:0001\r\n");
    EXPECT_EQ(m_form.m_strStatus, FAST_FOUND_TEXT);
}

// Silence: after the wait the standard loader is said once, and every later
// request of the receive is "ROM:" with no second wait.
TEST_F(PresenterProbeTest, SilenceMeansTheStandardLoaderSaidOnceAfterTheWait) {
    m_presenter.OnReceiveRom();
    EXPECT_EQ(m_port.TakeSent(), "FAST:0000\r\n");
    m_now += 1000ms;
    m_presenter.OnTimer(DesktopTimer::Silence); // another timer before the wait is over
    EXPECT_EQ(m_port.TakeSent(), "");
    RunOutProbe();
    EXPECT_EQ(m_port.TakeSent(), "ROM:0000\r\n");
    EXPECT_EQ(m_form.m_strStatus, STANDARD_FOUND_TEXT);
    m_presenter.OnTimer(DesktopTimer::LoaderProbe); // a late one asks nothing again
    EXPECT_EQ(m_port.TakeSent(), "");
    Arrive(BlockText(0x0000));
    EXPECT_EQ(m_port.TakeSent(), "ROM:0001\r\n");
    EXPECT_FALSE(m_form.m_timers.contains(DesktopTimer::LoaderProbe));
    EXPECT_EQ(m_form.m_strStatus, STANDARD_FOUND_TEXT);

    // The next receive command finds out again: the user may have started
    // the fast loader meanwhile.
    m_presenter.OnCancelRequested();
    m_port.TakeSent();
    m_presenter.OnReceiveRom();
    EXPECT_EQ(m_port.TakeSent(), "FAST:0001\r\n");
    EXPECT_EQ(m_form.m_strStatus, "");
    ArriveFastBlock(0x0001);
    EXPECT_EQ(m_form.m_strStatus, FAST_FOUND_TEXT);
}

TEST_F(PresenterProbeTest, ACancelDuringTheWaitStopsItAndAsksNothingMore) {
    m_presenter.OnReceiveRom();
    m_port.TakeSent();
    m_presenter.OnCancelRequested();
    EXPECT_EQ(m_port.TakeSent(), "ABORT\r\n");
    EXPECT_FALSE(m_form.m_timers.contains(DesktopTimer::LoaderProbe));
    m_presenter.OnTimer(DesktopTimer::LoaderProbe); // already queued by the form
    EXPECT_EQ(m_port.TakeSent(), "");
    EXPECT_EQ(m_form.m_strStatus, "");
}

// The fast loader answered after the wait: its block is taken, and the run goes on fast.
TEST_F(PresenterProbeTest, ALateFastAnswerIsTakenAndSaid) {
    m_presenter.OnReceiveRom();
    m_port.TakeSent();
    RunOutProbe();
    EXPECT_EQ(m_port.TakeSent(), "ROM:0000\r\n");
    ArriveFastBlock(0x0000);
    EXPECT_TRUE(m_doc.HasBlock(0x0000));
    EXPECT_EQ(m_port.TakeSent(), "FAST:0001\r\n");
    EXPECT_EQ(m_form.m_strStatus, FAST_FOUND_TEXT);
}

// A failed receive's message: its fixed first line, then what came in answer
// to the request, with the advice to lower the speed for damage above 9600.
TEST(PresenterFailureTest, TheFailureSaysWhatCameInAnswer) {
    constexpr const char* BAD_DATA = "エラー：データが不正でおさる\n";
    constexpr const char* BAD_SUM = "エラー：チェックサムが不正でおさる\n";
    constexpr const char* SPEEDS =
        "届いたのはローダーの行ではないでおさる。速度かデータビットが違うようでおさる(このPCは";
    constexpr const char* LOWER = "\n19200 bit/sでは化けるでおさる。両方を9600 bit/sにするでおさる";
    const ByteVector block = PatternBlock(0x0000);
    const std::string strBadSum = HeaderLine(0x0000) + DataLines(block) +
                                  HexByte(static_cast<std::uint8_t>(CheckSumOf(block) + 1)) +
                                  "\r\n";
    const struct {
        const char* pszName;
        int nBaudRow; // of the settings dialog: 3 is 9600, 4 is 19200
        bool bProbe;
        std::string strAnswer;
        std::string strMessage;
    } cases[] = {
        {"noise", 3, false, "\x93\xA1\xFF\x0F\r\n", BAD_DATA + std::string(SPEEDS) + "9600 bit/s)"},
        {"noise at 19200", 4, false, "\x93\xA1\xFF\x0F\r\n",
         BAD_DATA + std::string(SPEEDS) + "19200 bit/s)" + LOWER},
        {"an 8th bit", 3, false, "\xD2\xCF\xCD\xBA\xB0\xB0\xB0\xB0\r\n",
         BAD_DATA + std::string("届いたのは8ビット目のついた文字でおさる。"
                                "データビットが違うようでおさる(7ビットにするでおさる)")},
        {"a damaged line after the header", 3, false, HeaderLine(0x0000) + "12G4\r\n",
         BAD_DATA + std::string(SPEEDS) + "9600 bit/s)"},
        {"our fast request echoed", 4, true, "FAST:0000\r\n",
         BAD_DATA + std::string("届いたのはこちらの要求そのものでおさる。"
                                "折り返しプラグか、こだまを返す機器がつながっているでおさる")},
        {"a whole block with a wrong sum", 3, false, strBadSum,
         BAD_SUM + std::string("ブロックは最後まで届いたが、途中で化けたでおさる")},
        {"a wrong sum at 19200", 4, false, strBadSum,
         BAD_SUM + std::string("ブロックは最後まで届いたが、途中で化けたでおさる") + LOWER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        CTempDir dir;
        CVeltrinDoc doc;
        doc.SetOutputDirectory(dir.Path());
        CScriptedSerialPort port;
        port.ScriptOpens({true});
        CFakeForm form;
        form.m_settingsAnswers.push_back(CCommChoice{0, c.nBaudRow});
        CVeltrinPresenter presenter(doc, port, form);
        presenter.SetLoaderProbe(c.bProbe);
        ASSERT_TRUE(presenter.OpenPortAtStart());

        presenter.OnReceiveRom();
        port.TakeSent();
        port.QueueBurst(c.strAnswer);
        presenter.OnPortReceived();
        EXPECT_THAT(form.m_messages, ElementsAre(c.strMessage));
    }
}

// A receive whose line falls silent says in its hint what came before.
TEST_F(PresenterTest, TheSilenceHintSaysWhatCame) {
    const struct {
        const char* pszName;
        std::string strAnswer;
        std::string strHint;
    } cases[] = {
        {"nothing", "", NO_ANSWER_TEXT},
        {"our request echoed", "ROM:0000\r\n",
         "届いたのはこちらの要求そのものでおさる。"
         "折り返しプラグか、こだまを返す機器がつながっているでおさる"},
        {"a stall part-way", HeaderLine(0x0000) + DataLines(PatternBlock(0x0000), 0, 32),
         "ローダーの行が途中で止まったでおさる。PC-8801の画面を見るでおさる"},
        {"noise without a line end", "\x93\xA1\xFF\x13\x0F",
         "届いたのはローダーの行ではないでおさる。速度かデータビットが違うようでおさる("
         "このPCは9600 "
         "bit/s)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        m_presenter.OnReceiveRom();
        ASSERT_EQ(m_port.TakeSent(), "ROM:0000\r\n");
        if (!c.strAnswer.empty()) {
            Arrive(c.strAnswer);
        }
        m_now += NO_ANSWER_DELAY;
        m_form.m_timers.erase(DesktopTimer::Silence);
        m_presenter.OnTimer(DesktopTimer::Silence);
        EXPECT_EQ(m_form.m_strStatus, c.strHint);
        m_presenter.OnCancelRequested();
        m_port.TakeSent();
    }
}
