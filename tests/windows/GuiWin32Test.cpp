// The Win32 desktop application, driven through its real windows as a user
// would: start-up and the settings dialog, the loader send with its
// progress, the ROM selection, the map and the modeless receive progress,
// cancel, the messages of a transfer's end and the About box. The same
// behaviours the Qt form's tests (tests/app/) check.

#include "GuiDriverWin32.h"
#include "app/MainFrameWin32.h"
#include "app/VeltrinAppWin32.h"
#include "desktop/IdentifyDlgWin32.h"
#include "desktop/LinkCheckDlgWin32.h"
#include "desktop/VeltrinViewWin32.h"
#include "dump/MachineCheck.h"
#include "loader/LoaderProgram.h"
#include "res/ResLanguage.h"
#include "res/Resource.h"
#include "res/ResourceWin32.h"
#include "rom/BlockJournal.h"
#include "rom/VeltrinDoc.h"
#include "serial/SerialLine.h"
#include "tests/support/BadDumpCases.h"
#include "tests/support/IndependentImage.h"
#include "tests/support/LinkCheckCases.h"
#include "tests/support/MachineTable.h"
#include "tests/support/ProtocolText.h"
#include "tests/support/RomPatterns.h"
#include "tests/support/ScriptedSerialPort.h"
#include "tests/support/TempDir.h"
#include "tests/support/TransferFailureCases.h"

#include <commctrl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <shlobj.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <mutex>

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

namespace {

// These captions are search keys as well as texts: the scripts hand them to WaitForDialog, which
// finds a window by its caption, so a caption changed in the resources makes a wait come back null
// rather than show a wrong word. They are the Japanese ones; the test of --lang en spells out its
// own.
const std::wstring SETTINGS = L"通信パラメータの設定";
const std::wstring ROM_SELECT = L"ROMの読み出し";
const std::wstring SEND_PROGRESS = L"プログラム送信";
const std::wstring RECEIVE_PROGRESS = L"データ送信";
const std::wstring ABOUT = L"バージョン情報(Veltrin)";
const std::wstring MESSAGE = L"Veltrin"; // a message box's caption, as the main window's

// Pixel's result is compared with these for equality, so the view has to paint a cell's inside in
// exactly one of them, without blending at the places the tests sample.
constexpr COLORREF GREY = RGB(192, 192, 192);
constexpr COLORREF YELLOW = RGB(255, 255, 0);
constexpr COLORREF GREEN = RGB(0, 255, 0);

// A scripted port whose queue of unsent bytes the test sets.
class CQueuedPort : public CScriptedSerialPort {
public:
    // The count is whatever the test last stored, whatever was really written to the port. A send
    // therefore drains only when a test lowers m_nQueued, and with the initial 0 the line looks
    // empty at once.
    int GetSendCount() override { return m_nQueued; }
    void ClearSendBuffer() override {
        m_nQueued = 0;
        m_bCleared = true;
    }
    // Both members are atomic because the scripts touch them directly from the driver's thread,
    // without OnGuiThread, while the application is using the port on its own.
    std::atomic<int> m_nQueued = 0;
    std::atomic<bool> m_bCleared = false;
};

// The current directory moved into path for a while, as a user starts the
// application in the folder the images and the kept blocks belong in.
class CInDirectory {
public:
    // The old directory is read in the initialiser, before the body moves away from it. The
    // current directory belongs to the whole process, so two of these must end in the reverse
    // order of their making, or the wrong folder is left behind.
    explicit CInDirectory(const std::filesystem::path& path)
        : m_previous(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    ~CInDirectory() { std::filesystem::current_path(m_previous); }
    CInDirectory(const CInDirectory&) = delete;
    CInDirectory& operator=(const CInDirectory&) = delete;

private:
    std::filesystem::path m_previous;
};

// What the application tells its standard error while this lives, into file.
class CStandardErrorToFile {
public:
    // The members are initialised in their declared order: the old handle is fetched before
    // anything is replaced. SetStdHandle changes what GetStdHandle returns, not the C runtime's
    // stderr, so what is caught is output written through the Win32 handle. CREATE_ALWAYS empties
    // the file, so a test that loops over cases with one file name starts each pass with nothing
    // in it.
    explicit CStandardErrorToFile(const std::filesystem::path& file)
        : m_file(file), m_hSaved(GetStdHandle(STD_ERROR_HANDLE)),
          m_hFile(CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {
        // When the file could not be made, the standard error stays as it was and Restore has
        // nothing to do. Tests ask IsOpen first, since Take would otherwise return an empty text
        // that looks like silence.
        if (m_hFile != INVALID_HANDLE_VALUE) {
            SetStdHandle(STD_ERROR_HANDLE, m_hFile);
        }
    }
    ~CStandardErrorToFile() { Restore(); }
    CStandardErrorToFile(const CStandardErrorToFile&) = delete;
    CStandardErrorToFile& operator=(const CStandardErrorToFile&) = delete;

    bool IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE; }
    // Everything written so far; the standard error is the old one again.
    std::string Take() {
        // The handle is closed before the file is read, so the reader opens a finished file.
        // Whatever the application writes after this goes to the old standard error and is not in
        // the result.
        Restore();
        std::ifstream file(m_file, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

private:
    // Runs once for its effect: m_hFile turns invalid on the first call, so the destructor after a
    // Take neither closes the handle twice nor puts an outdated one back. The old handle is set
    // before the close, so that the process never has a closed handle as its standard error.
    void Restore() {
        if (m_hFile != INVALID_HANDLE_VALUE) {
            SetStdHandle(STD_ERROR_HANDLE, m_hSaved);
            CloseHandle(m_hFile);
            m_hFile = INVALID_HANDLE_VALUE;
        }
    }

    std::filesystem::path m_file;
    HANDLE m_hSaved;
    HANDLE m_hFile;
};

// The application over a scripted port, writing into a fresh directory,
// started with arguments while a script drives it.
struct CGuiRig {
    // The raw pointer is taken before the move, because the application owns the port from then
    // on; m_pPort stays usable as long as m_pApp lives, which is what lets tests read m_opens
    // after Run. The body runs after the members' initialisers, so the application is already
    // constructed with m_dir as the current directory.
    CGuiRig() {
        auto pPort = std::make_unique<CQueuedPort>();
        m_pPort = pPort.get();
        m_pApp = std::make_unique<CVeltrinApp>(std::move(pPort));
    }

    // Start-up, then the message loop if it started; the script ends it.
    void Run(const std::vector<std::wstring>& arguments, const std::function<void()>& script) {
        // Drive gets two callables: the first is the program itself on the GUI thread, the second
        // the script that plays the user from another thread. InitInstance shows its dialogs
        // inside the first, so the script has to answer them before InitInstance can return. When
        // it returns false there is no loop and the script must not wait for the main window.
        m_driver.Drive(
            [&] {
                m_bStarted = m_pApp->InitInstance(arguments);
                if (m_bStarted) {
                    // Set between InitInstance and the message loop, because the view exists only
                    // after a successful start and a posted command is handled only once the loop
                    // runs. The folder is the one the program was started in, so the title that
                    // WaitForFrame looks for stays true.
                    m_pApp->GetView()->GetDocument().SetOutputDirectory(m_dir.Path());
                    // The scripts answer "ROM:" requests, as the standard loader does.
                    m_pApp->GetView()->SetLoaderProbe(false);
                    m_pApp->Run();
                }
            },
            script);
    }

    // Both accessors need the window that InitInstance creates, so a script calls them only after
    // WaitForFrame, or after a later dialog, has shown that the start is through.
    HWND Frame() const { return m_pApp->GetMainWnd()->GetSafeHwnd(); }
    HWND View() const { return m_pApp->GetView()->GetSafeHwnd(); }
    // The main window once it is shown, its title naming the folder it
    // started in (m_dir) as the output folder.
    HWND WaitForFrame() {
        return m_driver.WaitForWindow(L"VeltrinFrame",
                                      std::filesystem::current_path().wstring() + L" - Veltrin");
    }
    // Posted, not sent: the script goes on at once while the GUI thread closes the window and
    // leaves its loop, which ends CVeltrinApp::Run.
    void Close() { PostMessageW(Frame(), WM_CLOSE, 0, 0); }

    bool IsMenuItemEnabled(int nId) const {
        // Reads the flags stored in the menu without opening it, so the application must have
        // updated them by itself. GetMenuState also searches the submenus, and for an unknown
        // command it returns -1, whose MF_GRAYED bit is set: a command missing from the menu
        // counts as disabled.
        return (GetMenuState(GetMenu(Frame()), static_cast<UINT>(nId), MF_BYCOMMAND) & MF_GRAYED) ==
               0;
    }
    // Four states are read: menu item and toolbar button, for sending and for receiving. True
    // needs all four enabled. A mismatch between the two commands is recorded as a failure and
    // gives false, but a menu item that disagrees with its own button shows only as false, so a
    // test expecting disabled commands would not notice it.
    bool AreTransferCommandsEnabled() {
        HWND hToolBar = m_pApp->GetMainWnd()->GetToolBar();
        const auto button = [hToolBar](int nId) {
            return SendMessageW(hToolBar, TB_ISBUTTONENABLED, static_cast<WPARAM>(nId), 0) != 0;
        };
        const bool bSend = IsMenuItemEnabled(ID_SEND_PROGRAM) && button(ID_SEND_PROGRAM);
        const bool bReceive = IsMenuItemEnabled(ID_RECEIVE_ROM) && button(ID_RECEIVE_ROM);
        m_driver.Check(bSend == bReceive, "the two transfer commands disagree");
        return bSend && bReceive;
    }
    // The colour of the view's pixel (x, y) once it has painted.
    COLORREF Pixel(int x, int y) {
        // UpdateWindow makes a pending WM_PAINT happen now; without it the pixel could still show
        // the state before the last change. CLR_INVALID, which GetPixel also returns for a point
        // outside the clipping region, equals none of the colours the tests compare with.
        COLORREF colour = CLR_INVALID;
        m_driver.OnGuiThread([&] {
            UpdateWindow(View());
            HDC hDC = GetDC(View());
            colour = GetPixel(hDC, x, y);
            ReleaseDC(View(), hDC);
        });
        return colour;
    }
    void Arrive(const std::string& strBytes) {
        // The port is handed the bytes on the GUI thread, where the application uses it. The view
        // takes them through a WM_SERIAL_RECEIVED message, so their effect may still be pending
        // when this returns; tests wait for a pixel, a request or a dialog afterwards.
        m_driver.OnGuiThread([&] { m_pPort->Arrive(strBytes); });
    }
    std::string TakeSent() {
        // Taking empties the port's record, so each call returns what was sent since the one
        // before, and a comparison with one exact request also proves that nothing else went out.
        // The trip through the GUI thread puts the reading behind work that thread is already
        // doing.
        std::string strSent;
        m_driver.OnGuiThread([&] { strSent = m_pPort->TakeSent(); });
        return strSent;
    }
    // The message box's text once it shows; nButton answers it.
    std::wstring AnswerBox(int nButton) {
        // The text is read before the click, as the box is destroyed by its answer. Waiting until
        // it is gone matters when boxes follow each other: they share one caption, and the next
        // WaitForDialog could otherwise find this one again. An empty text means that no box came.
        HWND hBox = m_driver.WaitForDialog(MESSAGE);
        if (hBox == nullptr) {
            return {};
        }
        const std::wstring strText = CGuiDriver::GetMessageText(hBox);
        CGuiDriver::Click(hBox, nButton);
        m_driver.WaitUntilGone(hBox);
        return strText;
    }
    // The message box's text once it shows; Enter dismisses it.
    std::wstring TakeMessage() {
        HWND hBox = m_driver.WaitForDialog(MESSAGE);
        if (hBox == nullptr) {
            return {};
        }
        const std::wstring strText = CGuiDriver::GetMessageText(hBox);
        // Works through the keyboard where AnswerBox clicks, so it also covers that Enter reaches
        // the box. It suits boxes with an OK button only; GetDlgItem finds none in a Yes/No
        // question.
        CGuiDriver::PressKey(GetDlgItem(hBox, IDOK), VK_RETURN);
        m_driver.WaitUntilGone(hBox);
        return strText;
    }
    // Opens the ROM selection and receives file nFile of family nKind alone,
    // saying Yes to receiving without the journal when bWithoutJournal; the
    // receive progress dialog once it shows.
    HWND StartReceive(int nKind, int nFile, bool bWithoutJournal = false) {
        // nKind and nFile are zero-based rows of the two lists. For example (0, 0) is N88.ROM,
        // whose first request is ROM:0000, and (1, 1) is PC88.FNT with ROM:0700. Null comes back
        // when an expected window did not show, and the callers then end their script.
        CGuiDriver::Command(Frame(), ID_RECEIVE_ROM);
        HWND hDlg = m_driver.WaitForDialog(ROM_SELECT);
        if (hDlg == nullptr) {
            return nullptr;
        }
        HWND hKinds = GetDlgItem(hDlg, IDC_KIND_LIST);
        SendMessageW(hKinds, LB_SETCURSEL, static_cast<WPARAM>(nKind), 0);
        // LB_SETCURSEL changes the row without telling the parent, unlike a user's click. The
        // notification is sent by hand so that the dialog can react to the new family, and it is
        // sent before the file list is touched because the rows chosen there belong to that
        // family.
        SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDC_KIND_LIST, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(hKinds));
        HWND hFiles = GetDlgItem(hDlg, IDC_FILE_LIST);
        // With -1 as the index LB_SETSEL applies to every row. The dialog opens with all files of
        // the family selected, so they are cleared first; otherwise the receive would ask for more
        // than the one file.
        SendMessageW(hFiles, LB_SETSEL, FALSE, -1);
        SendMessageW(hFiles, LB_SETSEL, TRUE, nFile);
        CGuiDriver::Click(hDlg, IDOK);
        m_driver.WaitUntilGone(hDlg);
        if (bWithoutJournal) {
            // This question comes only when the journal is not in use, as after a damaged one was
            // left alone. A caller that leaves bWithoutJournal false in that situation waits in
            // vain for the progress dialog, since the box is still open in front of it.
            HWND hBox = m_driver.WaitForDialog(MESSAGE);
            if (hBox == nullptr) {
                return nullptr;
            }
            m_driver.Check(CGuiDriver::GetMessageText(hBox) ==
                               L"ブロックの記録なしで受信するでおさるか？ "
                               L"途中で止まると、受信したブロックは残らないでおさる",
                           "asked before receiving without the journal");
            CGuiDriver::Click(hBox, IDYES);
            m_driver.WaitUntilGone(hBox);
        }
        // The dialog also shows while kept blocks are being checked against the machine, so a
        // handle from here does not yet mean that missing blocks are being requested.
        return m_driver.WaitForDialog(RECEIVE_PROGRESS);
    }

    // Declared first, so it exists before m_inDir, whose initialiser takes its path, and goes
    // last. m_inDir, declared at the end, is destroyed first and moves the process out of the
    // folder; Windows does not remove a directory that is a process's current one.
    CTempDir m_dir;
    CGuiDriver m_driver;
    CQueuedPort* m_pPort;
    std::unique_ptr<CVeltrinApp> m_pApp;
    // Written on the GUI thread inside Drive and read by the tests after Run has returned. It
    // stays false when InitInstance refused or the user gave up.
    bool m_bStarted = false;
    // Started in m_dir: the blocks kept there are the application's journal.
    CInDirectory m_inDir{m_dir.Path()};
};

// The completion message of a receive into rig's folder that wrote strFiles.
std::wstring Completion(const CGuiRig& rig, const std::wstring& strFiles) {
    return L"ROMの読み込みが完了したでおさる\n" + rig.m_dir.Path().wstring() +
           L" に書き出したでおさる:\n  " + strFiles;
}

// The settings dialog: port row nPort and speed row nBaud chosen, then OK.
void ChooseSettings(CGuiDriver& driver, HWND hDlg, int nPort, int nBaud) {
    // Rows count from zero, ports from one: rows 2 and 4 give COM3 at 19200 bit/s, as the start-up
    // test asserts. CB_SETCURSEL sends no notification, so this relies on the dialog reading its
    // boxes when OK is pressed.
    SendDlgItemMessageW(hDlg, IDC_PORT, CB_SETCURSEL, static_cast<WPARAM>(nPort), 0);
    SendDlgItemMessageW(hDlg, IDC_BAUD_RATE, CB_SETCURSEL, static_cast<WPARAM>(nBaud), 0);
    CGuiDriver::Click(hDlg, IDOK);
    driver.WaitUntilGone(hDlg);
}

} // namespace

// The shape the tests share: the script runs on the driver's thread and reports through Check,
// which collects failures, and the gtest macros judge the collected list and the port's records
// after Run has returned. A script that misses a window returns early, because the steps after it
// would only wait in vain.
TEST(GuiWin32Test, StartUpAsksAgainUntilThePortOpens) {
    CGuiRig rig;
    // One answer per attempt: the first open is refused, the second succeeds. The two entries in
    // m_opens further down are the proof that the application really tried twice.
    rig.m_pPort->ScriptOpens({false, true});
    CGuiDriver& d = rig.m_driver;
    rig.Run({}, [&] {
        HWND hFirst = d.WaitForDialog(SETTINGS);
        if (hFirst == nullptr) {
            return;
        }
        d.Check(SendDlgItemMessageW(hFirst, IDC_PORT, CB_GETCOUNT, 0, 0) >= 4, "four COM ports");
        // Row 1 is COM2, which is why the refusal below names COM2. Choosing a row other than the
        // first is also what gives the check for COM1 in the second dialog its meaning.
        ChooseSettings(d, hFirst, 1, 3);
        d.Check(rig.TakeMessage() ==
                    L"指定されたポートは使えまへんがな(;_;)\nCOM2: No such file or directory",
                "the port's failure is named");
        HWND hDlg = d.WaitForDialog(SETTINGS);
        if (hDlg == nullptr) {
            return;
        }
        // A fresh dialog: the first one's choice is not remembered.
        d.Check(CGuiDriver::GetItemText(hDlg, IDC_PORT) == L"COM1", "starts at COM1");
        d.Check(CGuiDriver::GetItemText(hDlg, IDC_BAUD_RATE) == L"9600", "starts at 9600");
        ChooseSettings(d, hDlg, 2, 4);
        if (rig.WaitForFrame() != nullptr) {
            rig.Close();
        }
    });
    EXPECT_THAT(d.GetFailures(), IsEmpty());
    EXPECT_TRUE(rig.m_bStarted);
    // Asserted, not merely expected, because the lines after it index the vector. The script chose
    // only port and speed; the seven data bits and the Xon/Xoff flow control are what the
    // application asks for by itself.
    ASSERT_EQ(rig.m_pPort->m_opens.size(), 2u);
    EXPECT_EQ(rig.m_pPort->m_opens[0].nPort, 2);
    EXPECT_EQ(rig.m_pPort->m_opens[1].nPort, 3);
    EXPECT_EQ(rig.m_pPort->m_opens[1].baudRate, BAUD_19200);
    EXPECT_EQ(rig.m_pPort->m_opens[1].dataBits, DATABITS_7);
    EXPECT_TRUE(rig.m_pPort->m_opens[1].bXonXoff);
}

// No open is scripted, since none may be attempted: leaving the settings dialog ends the start
// before the port is touched. The exit code is 0, so giving up is an ordinary end and not an
// error.
TEST(GuiWin32Test, EscAtStartEndsWithoutAMessageOrAWindow) {
    CGuiRig rig;
    CGuiDriver& d = rig.m_driver;
    rig.Run({}, [&] {
        HWND hDlg = d.WaitForDialog(SETTINGS);
        if (hDlg != nullptr) {
            CGuiDriver::PressKey(GetDlgItem(hDlg, IDOK), VK_ESCAPE);
            d.WaitUntilGone(hDlg);
        }
    });
    EXPECT_THAT(d.GetFailures(), IsEmpty());
    EXPECT_FALSE(rig.m_bStarted);
    EXPECT_EQ(rig.m_pApp->GetExitCode(), 0);
    EXPECT_TRUE(rig.m_pPort->m_opens.empty());
}

// COM7 lies beyond the four ports the settings test requires, and it arrives as a device name in
// strDevice instead of a row number in nPort. With no dialog shown, the speed is the default of
// 9600 bit/s.
TEST(GuiWin32Test, DeviceOnTheCommandLineOpensWithoutAsking) {
    CGuiRig rig;
    rig.m_pPort->ScriptOpens({true});
    CGuiDriver& d = rig.m_driver;
    rig.Run({L"--device", L"COM7"}, [&] {
        if (rig.WaitForFrame() != nullptr) {
            rig.Close();
        }
    });
    EXPECT_THAT(d.GetFailures(), IsEmpty());
    ASSERT_EQ(rig.m_pPort->m_opens.size(), 1u);
    EXPECT_EQ(rig.m_pPort->m_opens[0].strDevice, "COM7");
    EXPECT_EQ(rig.m_pPort->m_opens[0].baudRate, BAUD_9600);
}

// Arguments that end the program before any window, with their exit codes.
TEST(GuiWin32Test, CommandLinesThatEndAtOnce) {
    const struct {
        std::vector<std::wstring> arguments;
        int nExitCode;
    } cases[] = {
        {{L"--simulate"}, 1},       // no virtual PC-8801 on Windows
        {{L"--no-such-option"}, 2}, // a usage error
        {{L"--device"}, 2},         // its value missing
        {{L"COM1"}, 2},             // no positional arguments
        {{L"--lang", L"de"}, 2},    // a language it does not speak
        {{L"--version"}, 0},
    };
    for (const auto& c : cases) {
        CGuiRig rig;
        // The script is empty, as no window may appear for it to answer. Each case has at least
        // one argument, so arguments[0] can label a failure.
        rig.Run(c.arguments, [] {});
        EXPECT_FALSE(rig.m_bStarted) << CGuiDriver::Narrow(c.arguments[0]);
        EXPECT_EQ(rig.m_pApp->GetExitCode(), c.nExitCode) << CGuiDriver::Narrow(c.arguments[0]);
        EXPECT_TRUE(rig.m_pPort->m_opens.empty());
    }
}

// The standard loader unless the user chooses the fast one; either text goes
// out whole while the progress shows the line draining.
TEST(GuiWin32Test, SendProgramSendsTheChosenLoaderShowingTheLineDrainingThenCloses) {
    const struct {
        const char* pszName;
        int nChoice; // the answer to the choice of loader
        std::string_view text;
    } cases[] = {
        {"No: the standard loader", IDNO, GetLoaderText()},
        {"Yes: the fast loader", IDYES, GetFastLoaderText()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        CGuiRig rig;
        rig.m_pPort->ScriptOpens({true});
        CGuiDriver& d = rig.m_driver;
        // The number of bytes a send is expected to write for this text. It is used twice: as the
        // queue's starting value, and to cut the text for the comparison, so that bytes beyond the
        // length are not demanded of the port.
        const int nLength = GetLoaderSendLength(c.text);
        // Filled before the program starts, so that the first look the progress dialog takes finds
        // the whole send still queued. With the initial 0 the dialog could finish before the
        // script sees it.
        rig.m_pPort->m_nQueued = nLength;
        rig.Run({L"--device", L"COM1"}, [&] {
            if (rig.WaitForFrame() == nullptr) {
                return;
            }
            CGuiDriver::Command(rig.Frame(), ID_SEND_PROGRAM);
            // The order of the boxes is part of the test: choice of loader, steps at the machine,
            // progress, next steps. Each AnswerBox waits for the next box with the common caption,
            // so a swapped pair fails on the text.
            d.Check(rig.AnswerBox(c.nChoice).starts_with(L"速いローダーを送るでおさるか？\n"),
                    "the choice of loader comes first");
            d.Check(rig.AnswerBox(IDOK).starts_with(L"PC-8801で次のようにするでおさる:\n1. 本体の"
                                                    L"RS-232Cの速度を 9600 bit/s にする"),
                    "then the steps at the machine");
            HWND hDlg = d.WaitForDialog(SEND_PROGRESS);
            if (hDlg == nullptr) {
                return;
            }
            HWND hBar = GetDlgItem(hDlg, IDC_PROGRESS);
            // Integer division rounds the queue down, so slightly more than half may count as
            // gone. With 1001 bytes, 500 stay queued and 501 are out, 50.05 %, which is 50 once
            // the fraction is dropped.
            rig.m_pPort->m_nQueued = nLength / 2;
            d.Check(
                CGuiDriver::WaitUntil([&] { return SendMessageW(hBar, PBM_GETPOS, 0, 0) == 50; }),
                "half gone shows 50 %");
            // Nobody presses a key here: an empty queue alone has to close the dialog. The flag
            // m_bCleared, checked below, tells this ending from a cancel, which would also leave
            // the queue at 0.
            rig.m_pPort->m_nQueued = 0;
            d.WaitUntilGone(hDlg);
            d.Check(rig.TakeSent() ==
                        std::string(c.text.substr(0, static_cast<std::size_t>(nLength))),
                    "the chosen loader text went to the port");
            d.Check(!rig.m_pPort->m_bCleared, "nothing dropped");
            // The last box offers to check the line, and IDNO turns it down. The empty TakeSent
            // after it shows that no request went out for a check nobody wanted.
            d.Check(rig.AnswerBox(IDNO).starts_with(L"プログラムを送ったでおさる。"),
                    "then the next steps");
            d.Check(rig.TakeSent().empty(), "No runs no check");
            rig.Close();
        });
        EXPECT_THAT(d.GetFailures(), IsEmpty());
    }
}

TEST(GuiWin32Test, CancelAtTheSendsStepsSendsNothing) {
    CGuiRig rig;
    rig.m_pPort->ScriptOpens({true});
    CGuiDriver& d = rig.m_driver;
    rig.Run({L"--device", L"COM1"}, [&] {
        if (rig.WaitForFrame() == nullptr) {
            return;
        }
        CGuiDriver::Command(rig.Frame(), ID_SEND_PROGRAM);
        rig.AnswerBox(IDYES); // the fast loader
        // The first box only picks the text; it is the second one that releases the send.
        // Cancelling here, after a loader has been picked, proves that nothing was written to the
        // port in between.
        rig.AnswerBox(IDCANCEL);
        // Taken on the GUI thread, so once the command has returned.
        d.Check(rig.TakeSent().empty(), "nothing was sent");
        rig.Close();
    });
    EXPECT_THAT(d.GetFailures(), IsEmpty());
}

TEST(GuiWin32Test, EscOnTheSendProgressDropsTheRestOfTheQueue) {
    CGuiRig rig;
    rig.m_pPort->ScriptOpens({true});
    CGuiDriver& d = rig.m_driver;
    // The test never lowers this number, so the progress can't reach its end by itself. The dialog
    // can go away only through the Esc below, and m_bCleared must then be set by the application's
    // own call to ClearSendBuffer.
    rig.m_pPort->m_nQueued = 1000;
    rig.Run({L"--device", L"COM1"}, [&] {
        if (rig.WaitForFrame() == nullptr) {
            return;
        }
        CGuiDriver::Command(rig.Frame(), ID_SEND_PROGRAM);
        rig.AnswerBox(IDNO); // the standard loader
        rig.AnswerBox(IDOK);
        HWND hDlg = d.WaitForDialog(SEND_PROGRESS);
        if (hDlg == nullptr) {
            return;
        }
        CGuiDriver::PressKey(GetDlgItem(hDlg, IDCANCEL), VK_ESCAPE);
        d.WaitUntilGone(hDlg);
        d.Check(rig.m_pPort->m_bCleared, "the queue was dropped");
        rig.Close();
    });
    EXPECT_THAT(d.GetFailures(), IsEmpty());
}

TEST(GuiWin32Test, RomSelectionOpensWithM88AndAllItsFilesSelected) {
    CGuiRig rig;
    rig.m_pPort->ScriptOpens({true});
    CGuiDriver& d = rig.m_driver;
    rig.Run({L"--device", L"COM1"}, [&] {
        if (rig.WaitForFrame() == nullptr) {
            return;
        }
        CGuiDriver::Command(rig.Frame(), ID_RECEIVE_ROM);
        HWND hDlg = d.WaitForDialog(ROM_SELECT);
        if (hDlg == nullptr) {
            return;
        }
        HWND hKinds = GetDlgItem(hDlg, IDC_KIND_LIST);
        HWND hFiles = GetDlgItem(hDlg, IDC_FILE_LIST);
        d.Check(SendMessageW(hKinds, LB_GETCOUNT, 0, 0) == 3, "three families");
        d.Check(SendMessageW(hKinds, LB_GETCURSEL, 0, 0) == 0, "M88 chosen");
        const LRESULT nFiles = SendMessageW(hFiles, LB_GETCOUNT, 0, 0);
        d.Check(nFiles == 9, "M88's nine files");
        // For a list box with single selection LB_GETSELCOUNT returns LB_ERR, which is -1, so
        // equality with the nine rows also shows that several files can be chosen together.
        d.Check(SendMessageW(hFiles, LB_GETSELCOUNT, 0, 0) == nFiles, "all selected");
        // Esc cancels: nothing requested.
        CGuiDriver::PressKey(hFiles, VK_ESCAPE);
        d.WaitUntilGone(hDlg);
        d.Check(rig.TakeSent().empty(), "nothing requested");
        rig.Close();
    });
    EXPECT_THAT(d.GetFailures(), IsEmpty());
}

// Yellow when requested, green when stored, grey again after Cancel; the
// commands are disabled exactly while the receive runs.
TEST(GuiWin32Test, ReceiveShowsProgressAndTheMapAndCancels) {
    CGuiRig rig;
    rig.m_pPort->ScriptOpens({true});
    CGuiDriver& d = rig.m_driver;
    rig.Run({L"--device", L"COM1"}, [&] {
        if (rig.WaitForFrame() == nullptr) {
            return;
        }
        // The layout follows the view's size, so the size is pinned before any pixel is read.
        // Without it the cell positions computed below would depend on how large the main window
        // happened to open.
        d.OnGuiThread([&] { MoveWindow(rig.View(), 0, 0, 800, 600, TRUE); });
        // With a 14-pixel font at 800 x 600: R = 35, C = 88; area 0's cells at (8, 30).
        const auto cell = [](int nArea, int i) {
            // The added 2 moves from a cell's corner to its inside. So cell(0, 0) is pixel (10,
            // 32), cell(0, 1) is (10, 67), one row lower, and cell(1, 0) is (98, 32), one area to
            // the right.
            return POINT{nArea * 88 + 8 + 2, 30 + i * 35 + 2};
        };
        d.Check(rig.AreTransferCommandsEnabled(), "commands enabled while idle");
        HWND hProgress = rig.StartReceive(0, 0);
        if (hProgress == nullptr) {
            return;
        }
        d.Check(!rig.AreTransferCommandsEnabled(), "commands disabled while receiving");
        d.Check(rig.TakeSent() == "ROM:0000\r\n", "first block requested");
        // One block has been requested so far, but the four cells of N88.ROM are yellow together:
        // the colour stands for what the receive still expects, not for the request now on the
        // line.
        for (int i = 0; i < 4; ++i) {
            d.Check(rig.Pixel(cell(0, i).x, cell(0, i).y) == YELLOW, "awaited cells are yellow");
        }
        d.Check(rig.Pixel(cell(1, 0).x, cell(1, 0).y) == GREY, "other cells grey");

        // One complete block out of four: its cell turns green, the next request leaves and the
        // bar stands at 1 / 4 = 25 %. The pixel is polled because the arrival is handled later;
        // the checks after it can then read at once.
        rig.Arrive(BlockText(0x0000));
        d.Check(
            CGuiDriver::WaitUntil([&] { return rig.Pixel(cell(0, 0).x, cell(0, 0).y) == GREEN; }),
            "a stored block is green");
        d.Check(rig.TakeSent() == "ROM:0001\r\n", "next block requested");
        d.Check(SendDlgItemMessageW(hProgress, IDC_PROGRESS, PBM_GETPOS, 0, 0) == 25, "a quarter");

        CGuiDriver::Click(hProgress, IDCANCEL);
        d.WaitUntilGone(hProgress);
        d.Check(rig.TakeSent() == "ABORT\r\n", "ABORT sent");
        d.Check(rig.AreTransferCommandsEnabled(), "commands enabled again");
        // Cancel gives up the receive but not its result. The stored block keeps its green cell,
        // while a block that was only awaited falls back to grey.
        d.Check(rig.Pixel(cell(0, 0).x, cell(0, 0).y) == GREEN, "the block is kept");
        d.Check(rig.Pixel(cell(0, 1).x, cell(0, 1).y) == GREY, "no longer awaited");
        rig.Close();
    });
    EXPECT_THAT(d.GetFailures(), IsEmpty());
}

TEST(GuiWin32Test, CompletedReceiveWritesTheFileAndSaysSo) {
    CGuiRig rig;
    rig.m_pPort->ScriptOpens({true});
    CGuiDriver& d = rig.m_driver;
    rig.Run({L"--device", L"COM1"}, [&] {
        if (rig.WaitForFrame() == nullptr || rig.StartReceive(0, 0) == nullptr) {
            return;
        }
        // The four answers are supplied in order without waiting for each request. The completion
        // message is the point at which the script and the application meet again.
        for (RomBlockCode code = 0x0000; code < 0x0004; ++code) {
            rig.Arrive(BlockText(code));
        }
        d.Check(rig.TakeMessage() == Completion(rig, L"N88.ROM"), "completion message");
        d.Check(rig.AreTransferCommandsEnabled(), "commands enabled again");
        rig.Close();
    });
    EXPECT_THAT(d.GetFailures(), IsEmpty());
    // Four blocks of 8192 bytes make 32768. Only the size is looked at here; the content is
    // compared in the tests about kept blocks.
    EXPECT_EQ(std::filesystem::file_size(rig.m_dir.Path() / "N88.ROM"), 32768u);
}

// Each failure of a running transfer: its message, "ABORT" out, and the commands back.
TEST(GuiWin32Test, FailuresOfATransferAreShown) {
    for (const CTransferFailureCase& c : GetTransferFailureCases()) {
        CGuiRig rig;
        rig.m_pPort->ScriptOpens({true});
        CGuiDriver& d = rig.m_driver;
        rig.Run({L"--device", L"COM1"}, [&] {
            HWND hProgress = nullptr;
            // The assignment stands inside the condition so that the receive is started only when
            // the main window is there, and the handle is kept for the check that the dialog has
            // gone.
            if (rig.WaitForFrame() == nullptr || (hProgress = rig.StartReceive(1, 1)) == nullptr) {
                return;
            }
            d.Check(rig.TakeSent() == "ROM:0700\r\n", "PC88.FNT's block requested");
            rig.Arrive(c.strAnswer);
            const std::wstring strMessage = rig.TakeMessage();
            // The shared cases hold their messages as narrow text, so the box's wide text is
            // converted before the comparison. The actual message is put into the failure's label
            // because a Check prints just what it is given.
            d.Check(CGuiDriver::Narrow(strMessage) == c.pszMessage,
                    "message: " + CGuiDriver::Narrow(strMessage));
            d.Check(rig.TakeSent() == "ABORT\r\n", "ABORT sent");
            d.Check(!IsWindow(hProgress), "progress closed");
            d.Check(rig.AreTransferCommandsEnabled(), "commands enabled again");
            rig.Close();
        });
        EXPECT_THAT(d.GetFailures(), IsEmpty()) << c.pszName;
        // PC88.FNT is the one file this receive asked for. A failed transfer must not leave even
        // an empty or partial file under that name.
        EXPECT_FALSE(std::filesystem::exists(rig.m_dir.Path() / "PC88.FNT")) << c.pszName;
    }
}

namespace {

// After a lost device another port is offered at once: the user declines it.
void DeclineThePortOffer(CGuiDriver& d) {
    // The offer is a dialog that needs an answer before the test can look at the commands. Esc
    // leaves the application running without a port, the state in which they must stay disabled.
    HWND hSettings = d.WaitForDialog(SETTINGS);
    if (hSettings != nullptr) {
        CGuiDriver::PressKey(GetDlgItem(hSettings, IDOK), VK_ESCAPE);
        d.WaitUntilGone(hSettings);
    }
}

} // namespace

TEST(GuiWin32Test, ALostDeviceIsReported) {
    CGuiRig rig;
    rig.m_pPort->ScriptOpens({true});
    CGuiDriver& d = rig.m_driver;
    rig.Run({L"--device", L"COM1"}, [&] {
        HWND hProgress = nullptr;
        if (rig.WaitForFrame() == nullptr || (hProgress = rig.StartReceive(0, 0)) == nullptr) {
            return;
        }
        // Fail runs on the GUI thread like the port's other events. The text passed here has to
        // come back as the second line of the message, so the cause travels from the port to the
        // user unchanged.
        d.OnGuiThread([&] { rig.m_pPort->Fail("COM1: the device has been unplugged"); });
        const std::wstring strMessage = rig.TakeMessage();
        d.Check(strMessage ==
                    L"エラー：ポートが使えなくなったでおさる\nCOM1: the device has been unplugged",
                "message: " + CGuiDriver::Narrow(strMessage));
        d.Check(!IsWindow(hProgress), "progress closed");
        DeclineThePortOffer(d); // the commands then wait for a port
        d.Check(!rig.AreTransferCommandsEnabled(), "commands disabled without a port");
        rig.Close();
    });
    EXPECT_THAT(d.GetFailures(), IsEmpty());
}

TEST(GuiWin32Test, AboutShowsTheVersionOfTheBuildAndEnterCloses) {
    CGuiRig rig;
    rig.m_pPort->ScriptOpens({true});
    CGuiDriver& d = rig.m_driver;
    rig.Run({L"--device", L"COM1"}, [&] {
        if (rig.WaitForFrame() == nullptr) {
            return;
        }
        CGuiDriver::Command(rig.Frame(), ID_APP_ABOUT);
        HWND hDlg = d.WaitForDialog(ABOUT);
        if (hDlg == nullptr) {
            return;
        }
        // The expected text is a literal, so a new version number needs a change here as well as
        // in the resources. The label reads the item again to show what the build really says.
        d.Check(CGuiDriver::GetItemText(hDlg, IDC_VERSION) == L"Veltrin Ver. 1, 0, 1",
                "version: " + CGuiDriver::Narrow(CGuiDriver::GetItemText(hDlg, IDC_VERSION)));
        CGuiDriver::PressKey(GetDlgItem(hDlg, IDOK), VK_RETURN);
        d.WaitUntilGone(hDlg);
        rig.Close();
    });
    EXPECT_THAT(d.GetFailures(), IsEmpty());
}

// Explorer shows a program's first group icon; the version block names the build.
TEST(GuiWin32Test, ProgramFileCarriesTheIconAndTheVersion) {
    // Loaded as data: nothing in the program is run and its imports are not resolved, yet the
    // resource functions can read it.
    HMODULE hExe = LoadLibraryExW(VELTRIN_EXE, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(hExe, nullptr) << GetLastError();
    HRSRC hGroup = FindResourceW(hExe, MAKEINTRESOURCEW(IDR_MAINFRAME), RT_GROUP_ICON);
    ASSERT_NE(hGroup, nullptr);
    // The group's header, then one 14-byte entry per image: width, height, ...
    const auto* pGroup = static_cast<const BYTE*>(LockResource(LoadResource(hExe, hGroup)));
    // The header is three 16-bit words, the third of them, at offset 4, being the number of
    // images. Entries follow from offset 6, so the width of the second image is the byte at 6 + 14
    // = 20. Widths are compared in any order, and an additional or missing size fails.
    const WORD nImages = *reinterpret_cast<const WORD*>(pGroup + 4);
    std::vector<int> widths;
    for (WORD i = 0; i < nImages; ++i) {
        widths.push_back(pGroup[6 + 14 * i]);
    }
    EXPECT_THAT(widths, UnorderedElementsAre(16, 32));
    EXPECT_NE(FindResourceW(hExe, MAKEINTRESOURCEW(VS_VERSION_INFO), RT_VERSION), nullptr);
    FreeLibrary(hExe);
}

TEST(GuiWin32Test, MenuHoldsTheCommandsWithTheirMnemonics) {
    CGuiRig rig;
    rig.m_pPort->ScriptOpens({true});
    std::vector<std::wstring> menus;
    rig.Run({L"--device", L"COM1"}, [&] {
        if (rig.WaitForFrame() == nullptr) {
            return;
        }
        HMENU hMenu = GetMenu(rig.Frame());
        for (int i = 0; i < GetMenuItemCount(hMenu); ++i) {
            wchar_t szText[64] = {};
            // Top-level menus have no command of their own and are read by position. The two items
            // inside them are read by command further down, which searches the submenus too. Both
            // results go into one list, four menus and then two items, which the final comparison
            // expects in that order.
            GetMenuStringW(hMenu, static_cast<UINT>(i), szText, 64, MF_BYPOSITION);
            menus.push_back(szText);
        }
        for (const int nId : {ID_RECEIVE_ROM, ID_CHOOSE_FOLDER}) {
            wchar_t szItem[64] = {};
            GetMenuStringW(hMenu, static_cast<UINT>(nId), szItem, 64, MF_BYCOMMAND);
            menus.push_back(szItem);
        }
        rig.m_driver.Check(rig.IsMenuItemEnabled(ID_CHOOSE_FOLDER), "the folder command is on");
        rig.Close();
    });
    EXPECT_THAT(rig.m_driver.GetFailures(), IsEmpty());
    EXPECT_THAT(menus, ElementsAre(L"ファイル(&F)", L"送受信(&S)", L"表示(&V)", L"ヘルプ(&H)",
                                   L"ROMの受信(&R)...", L"出力フォルダの選択(&O)..."));
}

// --lang en: the menu, the dialogs (in the system's dialog face) and the
// core's messages in English.
TEST(GuiWin32Test, LangEnglishSpeaksEnglishInEveryWindow) {
    CGuiRig rig;
    rig.m_pPort->ScriptOpens({true});
    CGuiDriver& d = rig.m_driver;
    std::wstring strMenu, strCancel, strFace, strMessage;
    rig.Run({L"--device", L"COM1", L"--lang", L"en"}, [&] {
        if (rig.WaitForFrame() == nullptr) {
            return;
        }
        wchar_t szText[64] = {};
        GetMenuStringW(GetMenu(rig.Frame()), 0, szText, 64, MF_BYPOSITION);
        strMenu = szText;
        CGuiDriver::Command(rig.Frame(), ID_RECEIVE_ROM);
        HWND hDlg = d.WaitForDialog(L"Choose ROMs");
        if (hDlg == nullptr) {
            return;
        }
        GetDlgItemTextW(hDlg, IDCANCEL, szText, 64);
        strCancel = szText;
        // WM_GETFONT gives the font the dialog really uses and GetObjectW its face name, so the
        // check covers the running window and not just its template.
        LOGFONTW font{};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(hDlg, WM_GETFONT, 0, 0)), sizeof font,
                   &font);
        strFace = font.lfFaceName;
        // Accepted as it opened, with all files of the first family selected. Which blocks are
        // asked for does not matter here; the receive only has to be running when the port fails.
        CGuiDriver::Click(hDlg, IDOK);
        d.WaitUntilGone(hDlg);
        if (d.WaitForDialog(L"Receive ROMs") == nullptr) {
            return;
        }
        d.OnGuiThread([&] { rig.m_pPort->Fail("COM1: the device has been unplugged"); });
        strMessage = rig.TakeMessage();
        rig.Close();
    });
    // The language is shared by the process. The reset stands after Run and outside the script, so
    // it also happens when the script gave up early; inside it, one missed window would make the
    // following tests look for Japanese captions in an English program.
    SetResLanguage(UiLanguage::Japanese); // the other tests' language
    EXPECT_THAT(d.GetFailures(), IsEmpty());
    EXPECT_EQ(strMenu, L"&File");
    EXPECT_EQ(strCancel, L"Cancel");
    EXPECT_EQ(strFace, L"MS Shell Dlg 2");
    EXPECT_EQ(strMessage,
              L"Error: the port can no longer be used.\nCOM1: the device has been unplugged");
}

// Alt+S opens "送受信(&S)", then R its "ROMの受信(&R)...", as the keyboard gives them.
TEST(GuiWin32Test, MnemonicsReachTheRomSelection) {
    CGuiRig rig;
    rig.m_pPort->ScriptOpens({true});
    CGuiDriver& d = rig.m_driver;
    rig.Run({L"--device", L"COM1"}, [&] {
        if (rig.WaitForFrame() == nullptr) {
            return;
        }
        // The key messages carry their state in lParam: the low word is the repeat count, here 1,
        // and bit 29 says that Alt is held. 0xE0000001 adds bits 30 and 31, previously down and
        // now released; 0xC0000001 is the same release without Alt.
        constexpr LPARAM ALT_DOWN = 0x20000001;
        // Posted so that the keys pass through the application's own message loop, which has to
        // translate them into the characters that open a menu. Sending them straight to the window
        // procedure would bypass that step.
        PostMessageW(rig.Frame(), WM_SYSKEYDOWN, 'S', ALT_DOWN);
        PostMessageW(rig.Frame(), WM_SYSKEYUP, 'S', static_cast<LPARAM>(0xE0000001u));
        // The condition is never true, so this is a plain pause of 300 ms, in which the menu can
        // open before the R is meant for it.
        CGuiDriver::WaitUntil([] { return false; }, std::chrono::milliseconds(300));
        PostMessageW(rig.Frame(), WM_KEYDOWN, 'R', 1);
        PostMessageW(rig.Frame(), WM_KEYUP, 'R', static_cast<LPARAM>(0xC0000001u));
        HWND hDlg = d.WaitForDialog(ROM_SELECT);
        if (hDlg != nullptr) {
            CGuiDriver::PressKey(GetDlgItem(hDlg, IDOK), VK_ESCAPE);
            d.WaitUntilGone(hDlg);
        }
        rig.Close();
    });
    EXPECT_THAT(d.GetFailures(), IsEmpty());
}

namespace {

const std::wstring LINK_CHECK = L"回線のチェック";

// The three commands that use the line, as the menu shows them: send, receive, check.
std::vector<bool> LineCommandsEnabled(const CGuiRig& rig) {
    // Compared as a whole with one of the two constants below, so a mixed state fails either way:
    // {true, false, true} equals neither. The toolbar is not read here; AreTransferCommandsEnabled
    // covers its two transfer buttons.
    return {rig.IsMenuItemEnabled(ID_SEND_PROGRAM), rig.IsMenuItemEnabled(ID_RECEIVE_ROM),
            rig.IsMenuItemEnabled(ID_CHECK_LINK)};
}
const std::vector<bool> ALL_ENABLED = {true, true, true};
const std::vector<bool> ALL_DISABLED = {false, false, false};

// Whether a message box shows among the application's windows.
bool IsMessageShown(const CGuiRig& rig) {
    // Looks once and returns, unlike WaitForDialog, so a test can poll it to show that a box stays
    // away. The class #32770 is shared by all standard dialogs, therefore the caption must match
    // too. The callback has no captures, and its result travels through lParam.
    struct CSearch {
        bool bFound = false;
    } search;
    EnumThreadWindows(
        GetWindowThreadProcessId(rig.Frame(), nullptr),
        [](HWND hWnd, LPARAM lParam) {
            wchar_t szClass[64] = {};
            GetClassNameW(hWnd, szClass, 64);
            if (IsWindowVisible(hWnd) && std::wstring(szClass) == L"#32770" &&
                CGuiDriver::GetText(hWnd) == MESSAGE) {
                reinterpret_cast<CSearch*>(lParam)->bFound = true;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.bFound;
}

// Whether each piece is in strText, in this order.
bool HasInOrder(const std::string& strText, const std::vector<std::string>& pieces) {
    // Each search starts behind the piece found before, so pieces can't overlap and a repeated
    // piece needs a second occurrence. In "a b a" the pieces {"a", "a"} are found at 0 and 4,
    // while {"b", "a", "b"} fails at the last one. An empty list is always satisfied.
    std::size_t nAt = 0;
    for (const std::string& strPiece : pieces) {
        const std::size_t nFound = strText.find(strPiece, nAt);
        if (nFound == std::string::npos) {
            return false;
        }
        nAt = nFound + strPiece.size();
    }
    return true;
}

const std::wstring IDENTIFY = L"ROMの鑑定";

// The caption a folder was asked with: set on the GUI thread, read on the driver's.
class CAskedCaption {
public:
    void Set(const std::wstring& strCaption) {
        const std::lock_guard lock(m_mutex);
        m_strCaption = strCaption;
    }
    std::wstring Get() const {
        // The returned copy is made before the guard releases the mutex, so the driver never reads
        // a string the GUI thread is changing. The mutex is mutable because this reader is const.
        const std::lock_guard lock(m_mutex);
        return m_strCaption;
    }

private:
    mutable std::mutex m_mutex;
    std::wstring m_strCaption;
};

// The application over the scripted port with a table of known dumps whose
// one machine has the scripted port's pattern blocks as its ROMs, given by
// --known as a user gives theirs.
struct CIdentifyRig : CGuiRig {
    CIdentifyRig() {
        // The temporary stream is closed at the end of the statement, so the table is complete on
        // disk before Run names it to the program. It is built from the same pattern areas the
        // blocks come from, which is why an undamaged dump must be recognised.
        std::ofstream(m_dir.Path() / "virtual88.tsv") << MakeMachineTableText(CPatternAreas());
        m_pPort->ScriptOpens({true});
    }
    void Run(const std::function<void()>& script) {
        // Hides the base class's Run and supplies the arguments, so a test with this rig can't
        // forget the table. The device is given too, hence no settings dialog has to be answered.
        CGuiRig::Run({L"--device", L"COM1", L"--known", (m_dir.Path() / "virtual88.tsv").wstring()},
                     script);
    }
    // Stores the pattern machine's blocks but for the areas left out.
    void HoldPatternBlocks(std::initializer_list<RomArea> leftOut = {}) {
        // Writes straight into the document instead of playing a receive, so whole areas are there
        // at once and no completion message appears. It needs the view, and so a started
        // application. With an empty leftOut the search finds nothing and every area is stored.
        m_driver.OnGuiThread([&] {
            CVeltrinDoc& doc = m_pApp->GetView()->GetDocument();
            for (RomArea area = 0; area < ROM_AREA_COUNT; ++area) {
                if (std::find(leftOut.begin(), leftOut.end(), area) == leftOut.end()) {
                    for (int i = 0; i < GetAreaBlockCount(area); ++i) {
                        const RomBlockCode nCode =
                            MakeBlockCode(area, static_cast<std::uint8_t>(i));
                        doc.StoreBlock(nCode, PatternBlock(nCode));
                    }
                }
            }
        });
    }
    // The identification window opened by its command.
    HWND OpenIdentify() {
        CGuiDriver::Command(Frame(), ID_IDENTIFY_DUMP);
        return m_driver.WaitForDialog(IDENTIFY);
    }
    // The folder the MAME set button gets, as the user's choice; the
    // question's caption into pAsked.
    void AnswerFolderWith(const std::filesystem::path& dir, CAskedCaption* pAsked) {
        // Needs an open identification window, as the function belongs to that dialog and must be
        // set again for a new one. The folder is captured by value, but pAsked is only a pointer:
        // the caption object must outlive the clicks, so tests declare it outside the script. An
        // empty path stands for a declined question.
        m_driver.OnGuiThread([&] {
            m_pApp->GetView()->GetIdentifyDlg()->m_fnAskFolder =
                [dir, pAsked](HWND, const std::wstring& strCaption) {
                    pAsked->Set(strCaption);
                    return dir;
                };
        });
    }
};

std::vector<std::string> ListLines(HWND hDlg) {
    HWND hList = GetDlgItem(hDlg, IDC_REPORT_LIST);
    std::vector<std::string> lines;
    const LRESULT nCount = SendMessageW(hList, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < nCount; ++i) {
        // LB_GETTEXTLEN does not count the terminator, but LB_GETTEXT writes one; it lands on the
        // string's own terminating zero. If the list can't be found the count is not positive, so
        // the result is an empty vector.
        std::wstring strLine(
            static_cast<std::size_t>(SendMessageW(hList, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0)),
            L'\0');
        SendMessageW(hList, LB_GETTEXT, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(strLine.data()));
        lines.push_back(CGuiDriver::Narrow(strLine));
    }
    return lines;
}

bool Contains(const std::vector<std::string>& lines, const std::string& strLine) {
    return std::find(lines.begin(), lines.end(), strLine) != lines.end();
}

// The control that has the keyboard focus in the GUI thread.
HWND GetGuiFocus(HWND hWindowOfThread) {
    // GetFocus would report only the calling thread's focus, and the scripts run on another thread
    // than the windows. The size must be filled in before the call; when the call fails the focus
    // stays null and equals no existing control.
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(hWindowOfThread, nullptr), &info);
    return info.hwndFocus;
}

ByteVector ReadWholeFile(const std::filesystem::path& path) {
    // A file that can't be opened reads as empty. Comparing with a non-empty expectation therefore
    // also tests that the file exists.
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A visible dialog of hOwner's thread that hOwner owns; null when none shows.
HWND FindOwnedDialog(HWND hOwner) {
    struct CSearch {
        HWND hOwner;
        HWND hFound;
    } search{hOwner, nullptr};
    // The owner tells the shell's dialog apart from the application's other dialogs, which have
    // the same class but belong to another window. The search stops at the first match; nothing is
    // waited for, so callers poll it.
    EnumThreadWindows(
        GetWindowThreadProcessId(hOwner, nullptr),
        [](HWND hWnd, LPARAM lParam) {
            auto* pSearch = reinterpret_cast<CSearch*>(lParam);
            wchar_t szClass[16] = {};
            GetClassNameW(hWnd, szClass, 16);
            if (IsWindowVisible(hWnd) && GetWindow(hWnd, GW_OWNER) == pSearch->hOwner &&
                std::wstring_view(szClass) == L"#32770") {
                pSearch->hFound = hWnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.hFound;
}

// The folder chosen in the tree of the shell's folder dialog hBrowse.
std::wstring GetChosenFolderText(HWND hBrowse) {
    HWND hTree = nullptr;
    // The tree is found by its window class because the shell's control ids are not the program's
    // own. The search stops at the first tree, and no tree gives an empty text, as does a tree
    // without a selected item. What is returned is the label of the selected node, for example
    // "mame", not its path.
    EnumChildWindows(
        hBrowse,
        [](HWND hChild, LPARAM lParam) {
            wchar_t szClass[32] = {};
            GetClassNameW(hChild, szClass, 32);
            if (std::wstring_view(szClass) != WC_TREEVIEWW) {
                return TRUE;
            }
            *reinterpret_cast<HWND*>(lParam) = hChild;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&hTree));
    if (hTree == nullptr) {
        return {};
    }
    wchar_t szText[MAX_PATH] = {};
    TVITEMW item{};
    item.mask = TVIF_TEXT;
    item.hItem = reinterpret_cast<HTREEITEM>(SendMessageW(hTree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    item.pszText = szText;
    item.cchTextMax = MAX_PATH;
    if (item.hItem == nullptr ||
        SendMessageW(hTree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) == FALSE) {
        return {};
    }
    return szText;
}

// Whether a control of hWnd shows strText.
bool HasChildText(HWND hWnd, const std::wstring& strText) {
    struct CSearch {
        const std::wstring* pText;
        bool bFound;
    } search{&strText, false};
    EnumChildWindows(
        hWnd,
        [](HWND hChild, LPARAM lParam) {
            auto* pSearch = reinterpret_cast<CSearch*>(lParam);
            // Overwritten for each control, which is right only because the enumeration ends at
            // the first match: the last value written is then true. The comparison is exact, so a
            // control with additional text does not count.
            pSearch->bFound = CGuiDriver::GetText(hChild) == *pSearch->pText;
            return pSearch->bFound ? FALSE : TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.bFound;
}

} // namespace

TEST(GuiWin32Test, LinkCheckShowsTheVerdictOfEachAnswer) {
    for (const CLinkCheckCase& c : GetLinkCheckCases()) {
        CGuiRig rig;
        rig.m_pPort->ScriptOpens({true});
        CGuiDriver& d = rig.m_driver;
        rig.Run({}, [&] {
            HWND hSettings = d.WaitForDialog(SETTINGS);
            if (hSettings == nullptr) {
                return;
            }
            ChooseSettings(d, hSettings, 0, 4); // COM1 at 19200 bit/s
            if (rig.WaitForFrame() == nullptr) {
                return;
            }
            // Set before the command starts the check. The short settings matter for the cases in
            // which nothing arrives, as these end only by the time-out.
            d.OnGuiThread([&] { rig.m_pApp->GetView()->SetLinkCheckSettings(ShortLinkCheck()); });
            d.Check(LineCommandsEnabled(rig) == ALL_ENABLED, "commands enabled while idle");
            CGuiDriver::Command(rig.Frame(), ID_CHECK_LINK);
            HWND hDlg = d.WaitForDialog(LINK_CHECK);
            if (hDlg == nullptr) {
                return;
            }
            d.Check(LineCommandsEnabled(rig) == ALL_DISABLED, "commands disabled while checking");
            d.Check(rig.TakeSent() == "ROM:0000\r\n", "the first block requested");
            // An empty answer means that the machine stays silent; nothing is delivered and the
            // verdict must come from the time-out.
            if (!c.strAnswer.empty()) {
                rig.Arrive(c.strAnswer);
            }
            if (!c.strAfterAbort.empty()) {
                // Some answers continue after the check has given up. Those bytes may come only
                // once ABORT is out, or they would count as part of the answer. The sent text is
                // gathered over several polls because each TakeSent empties the port's record.
                std::string strSent;
                d.Check(CGuiDriver::WaitUntil([&] {
                            strSent += rig.TakeSent();
                            return strSent == "ABORT\r\n";
                        }),
                        "ABORT sent after the answer");
                rig.Arrive(c.strAfterAbort);
            }
            const std::string strVerdict = CGuiDriver::Narrow(rig.TakeMessage());
            d.Check(HasInOrder(strVerdict, c.expected), "verdict:\n" + strVerdict);
            d.WaitUntilGone(hDlg);
            d.Check(LineCommandsEnabled(rig) == ALL_ENABLED, "commands enabled again");
            rig.Close();
        });
        EXPECT_THAT(d.GetFailures(), IsEmpty()) << c.pszName;
        EXPECT_EQ(rig.m_pPort->m_opens.at(0).baudRate, BAUD_19200) << c.pszName;
    }
}

TEST(GuiWin32Test, TheLinkCheckAndAReceiveExcludeEachOther) {
    CGuiRig rig;
    rig.m_pPort->ScriptOpens({true});
    CGuiDriver& d = rig.m_driver;
    rig.Run({L"--device", L"COM1"}, [&] {
        if (rig.WaitForFrame() == nullptr) {
            return;
        }
        CVeltrinView* pView = rig.m_pApp->GetView();
        d.OnGuiThread([&] { pView->SetLinkCheckSettings(ShortLinkCheck()); });
        HWND hProgress = rig.StartReceive(0, 0);
        if (hProgress == nullptr) {
            return;
        }
        // Drops the receive's own first request. Without this the check below that nothing was
        // sent would fail on ROM:0000, which both the receive and the link check ask for first.
        rig.TakeSent();
        d.Check(LineCommandsEnabled(rig) == ALL_DISABLED, "commands disabled while receiving");
        // A command that reaches the disabled check, handled before the driver goes on.
        d.OnGuiThread([&] { SendMessageW(rig.Frame(), WM_COMMAND, ID_CHECK_LINK, 0); });
        d.Check(pView->GetLinkCheckHwnd() == nullptr, "no check while receiving");
        d.Check(rig.TakeSent().empty(), "nothing sent for the check");
        CGuiDriver::Click(hProgress, IDCANCEL);
        d.WaitUntilGone(hProgress);
        d.Check(rig.TakeSent() == "ABORT\r\n", "the receive abandoned");
        d.Check(LineCommandsEnabled(rig) == ALL_ENABLED, "commands enabled after the receive");

        CGuiDriver::Command(rig.Frame(), ID_CHECK_LINK);
        if (d.WaitForDialog(LINK_CHECK) == nullptr) {
            return;
        }
        d.Check(LineCommandsEnabled(rig) == ALL_DISABLED, "commands disabled while checking");
        const std::string strVerdict = CGuiDriver::Narrow(rig.TakeMessage());
        // Nothing was supplied to the check, so it ran into its time-out of 0.2 seconds. The
        // verdict must name the wait, then the first thing to look at, then the state of the
        // port's input lines, in this order.
        d.Check(HasInOrder(strVerdict, {"ROM:0000に0.2秒待っても応答がない", "1. ローダー",
                                        "CTS オフ, DSR オフ, DCD オフ"}),
                "the time-out's verdict:\n" + strVerdict);
        d.Check(LineCommandsEnabled(rig) == ALL_ENABLED, "commands enabled after the check");
        rig.Close();
    });
    EXPECT_THAT(d.GetFailures(), IsEmpty());
}

// Esc reaches the modeless dialog's Cancel: ABORT out, no verdict.
TEST(GuiWin32Test, CancelEndsTheLinkCheckWithoutAVerdict) {
    CGuiRig rig;
    rig.m_pPort->ScriptOpens({true});
    CGuiDriver& d = rig.m_driver;
    rig.Run({L"--device", L"COM1"}, [&] {
        if (rig.WaitForFrame() == nullptr) {
            return;
        }
        CVeltrinView* pView = rig.m_pApp->GetView();
        CLinkCheckSettings settings = ShortLinkCheck();
        settings.dTimeoutSeconds = 0; // it would wait for ever
        d.OnGuiThread([&] { pView->SetLinkCheckSettings(settings); });
        CGuiDriver::Command(rig.Frame(), ID_CHECK_LINK);
        HWND hDlg = d.WaitForDialog(LINK_CHECK);
        if (hDlg == nullptr) {
            return;
        }
        rig.Arrive(HeaderLine(0));
        // Cancel is to hit the check in the middle of an answer, so the script waits until the
        // header has been taken in. The check object is looked at only on the GUI thread, where it
        // can be null before it starts or after it ends.
        d.Check(CGuiDriver::WaitUntil([&] {
                    bool bHeader = false;
                    d.OnGuiThread([&] {
                        const CLinkCheck* pCheck = pView->GetLinkCheck();
                        bHeader = pCheck != nullptr && pCheck->GetObservation().bHeader;
                    });
                    return bHeader;
                }),
                "the header taken");
        CGuiDriver::PressKey(GetDlgItem(hDlg, IDCANCEL), VK_ESCAPE);
        d.WaitUntilGone(hDlg);
        // Nothing was taken from the port before, so the one comparison covers the whole
        // conversation: the request, then ABORT, and nothing between or after.
        d.Check(rig.TakeSent() == "ROM:0000\r\nABORT\r\n", "ABORT sent");
        d.Check(LineCommandsEnabled(rig) == ALL_ENABLED, "commands enabled again");
        // Absence can be observed only for a while: the wait is expected to run its 300 ms without
        // finding a box, and a verdict within that time makes it fail.
        d.Check(!CGuiDriver::WaitUntil([&] { return IsMessageShown(rig); },
                                       std::chrono::milliseconds(300)),
                "no verdict after a cancel");
        rig.Close();
    });
    EXPECT_THAT(d.GetFailures(), IsEmpty());
}

TEST(GuiWin32Test, APortThatFailsDuringTheLinkCheckIsToldWithItsCause) {
    CGuiRig rig;
    rig.m_pPort->ScriptOpens({true});
    CGuiDriver& d = rig.m_driver;
    rig.Run({L"--device", L"COM1"}, [&] {
        if (rig.WaitForFrame() == nullptr) {
            return;
        }
        d.OnGuiThread([&] { rig.m_pApp->GetView()->SetLinkCheckSettings(ShortLinkCheck()); });
        CGuiDriver::Command(rig.Frame(), ID_CHECK_LINK);
        HWND hDlg = d.WaitForDialog(LINK_CHECK);
        if (hDlg == nullptr) {
            return;
        }
        d.OnGuiThread([&] { rig.m_pPort->Fail("COM1: the device has been unplugged"); });
        // The port's failure takes the place of a verdict, so the box must hold the core's message
        // and the cause, compared as a whole. Only after it is answered does the offer of another
        // port follow.
        const std::string strMessage = CGuiDriver::Narrow(rig.TakeMessage());
        d.Check(strMessage ==
                    std::string(PORT_FAILED_MESSAGE) + "\nCOM1: the device has been unplugged",
                "message: " + strMessage);
        d.WaitUntilGone(hDlg);
        DeclineThePortOffer(d); // the commands then wait for a port
        d.Check(LineCommandsEnabled(rig) == ALL_DISABLED, "commands disabled without a port");
        rig.Close();
    });
    EXPECT_THAT(d.GetFailures(), IsEmpty());
}

// The status bar's hint when a receive hears nothing, on the view's clock
// that the test holds; the silence timer is made to fire where the test says.
TEST(GuiWin32Test, TheNoAnswerHintShowsAfterTheSilenceAndGoesWhenBytesCome) {
    using namespace std::chrono_literals;
    using Clock = CSilenceWatch::Clock;
    // Declared before the rig, because the view keeps a function that refers to it and the rig
    // must be gone first. Starting an hour after the clock's origin keeps it different from a time
    // point that was never set.
    Clock::time_point now = Clock::time_point() + 1h; // the view's clock; GUI thread only
    CGuiRig rig;
    rig.m_pPort->ScriptOpens({true});
    CGuiDriver& d = rig.m_driver;
    rig.Run({L"--device", L"COM1"}, [&] {
        if (rig.WaitForFrame() == nullptr) {
            return;
        }
        CVeltrinView* pView = rig.m_pApp->GetView();
        const auto passes = [&](Clock::duration time) { d.OnGuiThread([&] { now += time; }); };
        const auto timerWait = [&] {
            // An empty optional means that no timer is set, so timerWait() == 2s fails both for
            // another wait and for none.
            std::optional<std::chrono::milliseconds> wait;
            d.OnGuiThread([&] { wait = pView->GetSilenceTimerWait(); });
            return wait;
        };
        const auto fireTimer = [&] {
            // The timer message is sent by hand. The view then looks at the clock the test holds,
            // so what it does depends on how far that clock was moved and not on how long the test
            // has really been running.
            d.OnGuiThread([&] { SendMessageW(rig.View(), WM_TIMER, ID_SILENCE_TIMER, 0); });
        };
        // Bytes from the line, handled by the view before the driver goes on.
        const auto arrive = [&](const std::string& strBytes) {
            d.OnGuiThread([&] {
                // The port announces the bytes by posting WM_SERIAL_RECEIVED to the view. Fetching
                // just that message and dispatching it here makes the bytes taken in before this
                // returns, while other messages stay queued. The checks that follow need no
                // polling.
                rig.m_pPort->Arrive(strBytes);
                MSG msg;
                while (PeekMessageW(&msg, rig.View(), WM_SERIAL_RECEIVED, WM_SERIAL_RECEIVED,
                                    PM_REMOVE)) {
                    DispatchMessageW(&msg);
                }
            });
        };
        const auto statusText = [&] {
            // SB_GETTEXTW is not told how large the buffer is, so it has to be longer than any
            // text the bar may show; hints and prompts are far below 512 characters.
            wchar_t szText[512] = {};
            d.OnGuiThread([&] {
                SendMessageW(rig.m_pApp->GetMainWnd()->GetStatusBar(), SB_GETTEXTW, 0,
                             reinterpret_cast<LPARAM>(szText));
            });
            return std::wstring(szText);
        };
        const std::wstring strIdle = LoadResStringW(AFX_IDS_IDLEMESSAGE);
        // Written out: an empty or changed hint must fail here. What came is
        // named: the header alone is the request's own text, as an echo would
        // be; data lines after it, then silence, are a stall.
        const std::wstring strHint = L"届いたのはこちらの要求そのものでおさる。"
                                     L"折り返しプラグか、こだまを返す機器がつながっているでおさる";
        const std::wstring strStallHint =
            L"ローダーの行が途中で止まったでおさる。PC-8801の画面を見るでおさる";

        // The clock is replaced before the receive starts, so that the silence is measured on it
        // from the first request on.
        d.OnGuiThread([&] { pView->SetClock([&now] { return now; }); });
        d.Check(!timerWait(), "no timer before a receive");
        HWND hProgress = rig.StartReceive(0, 0);
        if (hProgress == nullptr) {
            return;
        }
        d.Check(timerWait() == NO_ANSWER_DELAY, "the timer set at the request");

        passes(3s);
        arrive(HeaderLine(0x0000));
        passes(3s);
        // At the held clock the header came after 3 s and it is now 6 s, so the silence has lasted
        // 3 s. The delay is 5 s, hence no hint yet and a timer for the remaining 2 s; after those
        // the second firing finds the full silence.
        fireTimer(); // early: the silence began at the header
        d.Check(statusText() == strIdle, "no hint while bytes flow");
        d.Check(timerWait() == 2s, "armed again for the rest of the silence");

        passes(2s);
        fireTimer();
        d.Check(statusText() == strHint, "the hint after the silence");
        d.Check(!timerWait(), "no timer while the hint shows");
        d.Check(IsWindowVisible(hProgress) != FALSE, "the receive still waits");

        // A menu item's prompt takes the bar for a while; the hint comes back after it.
        SendMessageW(rig.Frame(), WM_MENUSELECT, MAKEWPARAM(ID_RECEIVE_ROM, 0),
                     reinterpret_cast<LPARAM>(GetMenu(rig.Frame())));
        // Only the absence of the hint is demanded, as the prompt's wording belongs to the
        // resources. The hint must come back when the menu loop ends, although no timer fires and
        // no byte arrives.
        d.Check(statusText() != strHint, "the prompt shows");
        SendMessageW(rig.Frame(), WM_EXITMENULOOP, FALSE, 0);
        d.Check(statusText() == strHint, "the hint back after the menu");

        passes(1min);
        // The first 16 data bytes follow the header. They remove the hint and start a full new
        // wait, however long the hint had been shown, and they change what the next silence means:
        // a stalled answer instead of an echo.
        arrive(DataLines(PatternBlock(0x0000), 0, 16));
        d.Check(statusText() == strIdle, "bytes take the hint away");
        d.Check(timerWait() == NO_ANSWER_DELAY, "a new silence watched");

        passes(NO_ANSWER_DELAY);
        fireTimer();
        d.Check(statusText() == strStallHint, "the hint again");
        CGuiDriver::PressKey(GetDlgItem(hProgress, IDCANCEL), VK_ESCAPE);
        d.WaitUntilGone(hProgress);
        d.Check(statusText() == strIdle, "the receive's end takes the hint away");
        d.Check(!timerWait(), "no timer after the receive");
        rig.Close();
    });
    EXPECT_THAT(d.GetFailures(), IsEmpty());
}

// After the silence the progress window says so and offers the link check;
// its button ends the receive with an "ABORT", then the check takes the line.
TEST(GuiWin32Test, TheProgressWindowOffersTheLinkCheckAfterTheSilence) {
    using Clock = CSilenceWatch::Clock;
    Clock::time_point now = Clock::time_point() + std::chrono::hours(1); // GUI thread only
    CGuiRig rig;
    rig.m_pPort->ScriptOpens({true});
    CGuiDriver& d = rig.m_driver;
    rig.Run({L"--device", L"COM1"}, [&] {
        if (rig.WaitForFrame() == nullptr) {
            return;
        }
        CVeltrinView* pView = rig.m_pApp->GetView();
        d.OnGuiThread([&] {
            pView->SetClock([&now] { return now; });
            pView->SetLinkCheckSettings(ShortLinkCheck());
        });
        HWND hProgress = rig.StartReceive(0, 0);
        if (hProgress == nullptr) {
            return;
        }
        // Takes the receive's first request out of the record, so that the text read after the
        // click starts with what the click caused.
        rig.TakeSent();
        HWND hButton = GetDlgItem(hProgress, IDC_CHECK_LINE);
        // The button exists from the start and is merely hidden, so the same handle can be asked
        // again after the silence.
        d.Check(hButton != nullptr && IsWindowVisible(hButton) == FALSE,
                "no offer before the silence");
        // Moving the clock and firing the timer in one step on the GUI thread leaves no room for
        // another message between them. When this returns the offer has been made, and it can be
        // checked without polling.
        d.OnGuiThread([&] {
            now += NO_ANSWER_DELAY;
            SendMessageW(rig.View(), WM_TIMER, ID_SILENCE_TIMER, 0);
        });
        d.Check(IsWindowVisible(hButton) != FALSE, "the offer after the silence");
        d.Check(CGuiDriver::GetItemText(hProgress, IDC_SILENCE) ==
                    L"しばらく何も届かないでおさる。回線をチェックするでおさるか？",
                "the line on the silence");

        CGuiDriver::Click(hProgress, IDC_CHECK_LINE);
        d.WaitUntilGone(hProgress);
        HWND hCheck = d.WaitForDialog(LINK_CHECK);
        d.Check(hCheck != nullptr, "the link check runs");
        const std::string strSent = rig.TakeSent();
        // ABORT with its line end is 7 characters, so a longer text means that the link check has
        // already sent its own request behind it. The order matters: both use the one port, and
        // the receive must have let go of it first.
        d.Check(strSent.starts_with("ABORT\r\n") && strSent.size() > 7,
                "the receive ended with ABORT before the check asked: " + strSent);
        if (hCheck != nullptr) {
            CGuiDriver::PressKey(GetDlgItem(hCheck, IDCANCEL), VK_ESCAPE);
            d.WaitUntilGone(hCheck);
        }
        rig.Close();
    });
    EXPECT_THAT(d.GetFailures(), IsEmpty());
}

// The command is off while the receive runs; the window comes only after
// the completion message, names the machine whose ROMs arrived, and a new
// receive closes it.
TEST(GuiWin32Test, AReceiveCompletedOpensTheIdentificationAfterItsMessage) {
    CIdentifyRig rig;
    CGuiDriver& d = rig.m_driver;
    rig.Run([&] {
        if (rig.WaitForFrame() == nullptr) {
            return;
        }
        // Two areas are left out so that both receives of this test still have blocks to ask for:
        // N88.ROM now and N80.ROM at the end.
        rig.HoldPatternBlocks({0, 1});           // N88 and N to come
        if (rig.StartReceive(0, 0) == nullptr) { // "N88.ROM": blocks 0000-0003
            return;
        }
        d.Check(!rig.IsMenuItemEnabled(ID_IDENTIFY_DUMP), "identification off while receiving");
        for (RomBlockCode nCode = 0x0000; nCode <= 0x0003; ++nCode) {
            rig.Arrive(BlockText(nCode));
        }
        HWND hBox = d.WaitForDialog(MESSAGE);
        if (hBox == nullptr) {
            return;
        }
        d.Check(CGuiDriver::GetMessageText(hBox) == Completion(rig, L"N88.ROM"),
                "completion message");
        // Read while the completion box is still open. Both windows would otherwise compete for
        // the user, and the identification may follow only after the answer below.
        d.Check(rig.m_pApp->GetView()->GetIdentifyHwnd() == nullptr, "the message comes first");
        CGuiDriver::PressKey(GetDlgItem(hBox, IDOK), VK_RETURN);
        d.WaitUntilGone(hBox);
        HWND hDlg = d.WaitForDialog(IDENTIFY);
        if (hDlg == nullptr) {
            return;
        }
        const std::vector<std::string> lines = ListLines(hDlg);
        // The checksum is computed from the pattern areas and not copied from the window, so the
        // line proves that the blocks that came over the port were stored as they were sent.
        d.Check(!lines.empty() && lines[0] == "N88     crc32 " +
                                                  FormatCrc32(Crc32Of(CPatternAreas().GetArea(0))) +
                                                  "  virtual88 (Virtual PC-8801) の v_n88.rom",
                "the N88 line: " + (lines.empty() ? std::string() : lines[0]));
        d.Check(Contains(lines, IDENTIFIED_MACHINE_LINE), "the machine named");
        d.Check(std::none_of(lines.begin(), lines.end(),
                             [](const std::string& strLine) {
                                 return strLine.find("警告") != std::string::npos;
                             }),
                "no warning");
        d.Check(IsWindowEnabled(GetDlgItem(hDlg, IDC_WRITE_MAME)) != FALSE, "MAME set offered");
        d.Check(rig.IsMenuItemEnabled(ID_IDENTIFY_DUMP), "identification on again");

        // A new receive closes the window: it would speak of blocks about to change.
        if (rig.StartReceive(0, 1) == nullptr) { // "N80.ROM"
            return;
        }
        d.Check(!IsWindow(hDlg), "the window closed by the receive");
        rig.Close();
    });
    EXPECT_THAT(d.GetFailures(), IsEmpty());
}

// Each bad dump's warnings; Esc closes the window (its keys go through the
// application's loop).
TEST(GuiWin32Test, BadDumpsShowTheirWarnings) {
    for (const CBadDumpCase& c : GetBadDumpCases()) {
        CIdentifyRig rig;
        CGuiDriver& d = rig.m_driver;
        rig.Run([&] {
            if (rig.WaitForFrame() == nullptr) {
                return;
            }
            // The order matters: a full dump is stored, the case spoils it, and only then is the
            // window opened, so that its report is made from the spoilt blocks. Each case names
            // lines that must be present; other lines may stand beside them.
            rig.HoldPatternBlocks();
            d.OnGuiThread([&] { c.fnSpoil(rig.m_pApp->GetView()->GetDocument()); });
            HWND hDlg = rig.OpenIdentify();
            if (hDlg == nullptr) {
                return;
            }
            const std::vector<std::string> lines = ListLines(hDlg);
            for (const std::string& strLine : c.expectedLines) {
                d.Check(Contains(lines, strLine), "line: " + strLine);
            }
            d.Check((IsWindowEnabled(GetDlgItem(hDlg, IDC_WRITE_MAME)) != FALSE) ==
                        c.bMameSetOffered,
                    "the MAME set button");
            CGuiDriver::PressKey(GetDlgItem(hDlg, IDC_REPORT_LIST), VK_ESCAPE);
            d.WaitUntilGone(hDlg);
            rig.Close();
        });
        EXPECT_THAT(d.GetFailures(), IsEmpty()) << c.pszName;
    }
}

// Declined: nothing written; chosen: the set in its folders, and the box
// says so. Tab reaches the button and Enter in the list closes the window.
TEST(GuiWin32Test, TheMameSetIsWrittenIntoTheChosenFolder) {
    CIdentifyRig rig;
    CGuiDriver& d = rig.m_driver;
    const std::filesystem::path mame = rig.m_dir.Path() / "mame";
    std::filesystem::create_directory(mame);
    CAskedCaption asked;
    rig.Run([&] {
        if (rig.WaitForFrame() == nullptr) {
            return;
        }
        rig.HoldPatternBlocks();
        HWND hDlg = rig.OpenIdentify();
        if (hDlg == nullptr) {
            return;
        }
        // The first answer declines. The caption, empty until now, doubles as the sign that the
        // question was asked, and it is polled because the click does not wait for the dialog's
        // work.
        rig.AnswerFolderWith({}, &asked); // declined
        CGuiDriver::Click(hDlg, IDC_WRITE_MAME);
        d.Check(CGuiDriver::WaitUntil([&] { return !asked.Get().empty(); }), "a folder asked for");
        d.Check(asked.Get() == L"MAMEセットを書き出す",
                "caption: " + CGuiDriver::Narrow(asked.Get()));

        rig.AnswerFolderWith(mame, &asked);
        CGuiDriver::Click(hDlg, IDC_WRITE_MAME);
        const std::string strMessage = CGuiDriver::Narrow(rig.TakeMessage());
        // The second condition looks for the word for missing files: with all areas held, the
        // message must not name any.
        d.Check(strMessage.starts_with("MAMEセット virtual88 (Virtual PC-8801) を " +
                                       mame.string() + " に書き出したでおさる:\n") &&
                    strMessage.find("足りない") == std::string::npos,
                "message: " + strMessage);

        HWND hList = GetDlgItem(hDlg, IDC_REPORT_LIST);
        // SetFocus works only from the thread that owns the window, so it is done there. Starting
        // from the list makes the key's effect independent of where the focus was after the
        // message box.
        d.OnGuiThread([&] { SetFocus(hList); });
        CGuiDriver::PressKey(hList, VK_TAB);
        d.Check(CGuiDriver::WaitUntil(
                    [&] { return GetGuiFocus(hDlg) == GetDlgItem(hDlg, IDC_WRITE_MAME); }),
                "Tab moves to the button");
        // Enter away from a push button is 閉じる's, the default one.
        d.OnGuiThread([&] { SetFocus(hList); });
        CGuiDriver::PressKey(hList, VK_RETURN);
        d.WaitUntilGone(hDlg);
        rig.Close();
    });
    EXPECT_THAT(d.GetFailures(), IsEmpty());
    const CPatternAreas areas;
    for (RomArea area = 0; area < ROM_AREA_COUNT; ++area) {
        // Area 6 goes into the folder vdisk and the other areas into virtual88, so one chosen
        // folder receives two. Content is compared byte for byte, and a missing file fails because
        // it reads as empty.
        const std::filesystem::path file =
            mame / (area == 6 ? "vdisk" : "virtual88") / MACHINE_FILES[area];
        const std::span<const std::uint8_t> expected = areas.GetArea(area);
        EXPECT_EQ(ReadWholeFile(file), ByteVector(expected.begin(), expected.end()))
            << file.string();
    }
}

// The rows of the identification show the underscores of the file names:
// the list's face draws "_" (at some sizes it draws nothing), and each row
// is as tall as the face's cell and the underscore's ink.
TEST(GuiWin32Test, TheIdentificationRowsShowUnderscores) {
    CIdentifyRig rig;
    CGuiDriver& d = rig.m_driver;
    rig.Run([&] {
        if (rig.WaitForFrame() == nullptr) {
            return;
        }
        rig.HoldPatternBlocks();
        HWND hDlg = rig.OpenIdentify();
        if (hDlg == nullptr) {
            return;
        }
        HWND hList = GetDlgItem(hDlg, IDC_REPORT_LIST);
        LRESULT nRowHeight = 0;
        TEXTMETRICW metrics{};
        int nInkBottom = -1; // the lowest row of pixels "_" inks, from the row's top
        d.OnGuiThread([&] {
            nRowHeight = SendMessageW(hList, LB_GETITEMHEIGHT, 0, 0);
            // The underscore is drawn into a bitmap in memory with the list's own font, because
            // the window itself would mix in other characters, the selection and the theme.
            HDC hDC = CreateCompatibleDC(nullptr);
            constexpr int nSide = 64;
            BITMAPINFO info{};
            info.bmiHeader.biSize = sizeof(info.bmiHeader);
            info.bmiHeader.biWidth = nSide;
            // A negative height makes the bitmap top-down, so pixel i lies in row i / 64 counted
            // from the top: pixel 900 is in row 14. With a positive height the rows would count
            // from below and the result would be upside down.
            info.bmiHeader.biHeight = -nSide;
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 32;
            void* pBits = nullptr;
            HBITMAP hBitmap = CreateDIBSection(hDC, &info, DIB_RGB_COLORS, &pBits, nullptr, 0);
            HGDIOBJ hOldBitmap = SelectObject(hDC, hBitmap);
            HGDIOBJ hOldFont =
                SelectObject(hDC, reinterpret_cast<HFONT>(SendMessageW(hList, WM_GETFONT, 0, 0)));
            GetTextMetricsW(hDC, &metrics);
            const RECT all{0, 0, nSide, nSide};
            FillRect(hDC, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            TextOutW(hDC, 0, 0, L"_", 1);
            // GDI may collect drawing calls and carry them out later. Since the pixels are read
            // directly from memory, the batch has to be finished first.
            GdiFlush();
            const auto* pPixels = static_cast<const std::uint32_t*>(pBits);
            for (int i = 0; i < nSide * nSide; ++i) {
                // The top byte of a 32-bit pixel holds no colour and is masked out. Rows are
                // visited from the top, so the last hit leaves the lowest inked row; -1 stays when
                // the face draws nothing.
                if ((pPixels[i] & 0xFFFFFFU) != 0xFFFFFFU) {
                    nInkBottom = i / nSide;
                }
            }
            // The old objects are selected back before the bitmap and the device context are
            // deleted, as a bitmap still selected can't be deleted. The font is the list's and
            // stays alive.
            SelectObject(hDC, hOldFont);
            SelectObject(hDC, hOldBitmap);
            DeleteObject(hBitmap);
            DeleteDC(hDC);
        });
        d.Check(nInkBottom >= 0, "the list's face draws no underscore");
        // Rows count from 0, so ink in row 14 needs a height of at least 15: hence greater than,
        // where the font's cell height may be equal.
        d.Check(nRowHeight >= metrics.tmHeight && nRowHeight > nInkBottom,
                "row " + std::to_string(nRowHeight) + " px, cell " +
                    std::to_string(metrics.tmHeight) + " px, underscore down to " +
                    std::to_string(nInkBottom));
        rig.Close();
    });
    EXPECT_THAT(d.GetFailures(), IsEmpty());
}

// While the MAME set's folder is asked for, the main window takes no input
// (no command can close the identification under the dialog), and takes it
// again afterwards.
TEST(GuiWin32Test, TheMameFolderDialogIsModalToTheMainWindow) {
    CIdentifyRig rig;
    CGuiDriver& d = rig.m_driver;
    // Three states: -1 until the question is asked, then 0 or 1 for the main window disabled or
    // enabled. The value is taken inside the question, the one moment at which the state matters,
    // and is atomic because the script reads it on its own thread.
    std::atomic<int> nFrameEnabledWhileAsked = -1;
    rig.Run([&] {
        if (rig.WaitForFrame() == nullptr) {
            return;
        }
        rig.HoldPatternBlocks();
        HWND hDlg = rig.OpenIdentify();
        if (hDlg == nullptr) {
            return;
        }
        HWND hFrame = rig.Frame();
        d.OnGuiThread([&] {
            rig.m_pApp->GetView()->GetIdentifyDlg()->m_fnAskFolder =
                [hFrame, &nFrameEnabledWhileAsked](HWND, const std::wstring&) {
                    nFrameEnabledWhileAsked = IsWindowEnabled(hFrame) ? 1 : 0;
                    return std::filesystem::path(); // declined
                };
        });
        CGuiDriver::Click(hDlg, IDC_WRITE_MAME);
        d.Check(CGuiDriver::WaitUntil([&] { return nFrameEnabledWhileAsked != -1; }),
                "a folder asked for");
        d.Check(nFrameEnabledWhileAsked == 0, "the main window is disabled under the dialog");
        // Polled, because the window is enabled only after the question has returned, which can be
        // later than the moment the script sees the recorded value.
        d.Check(CGuiDriver::WaitUntil([&] { return IsWindowEnabled(hFrame) != FALSE; }),
                "and enabled again after it");
        rig.Close();
    });
    EXPECT_THAT(d.GetFailures(), IsEmpty());
}

// The shell's own folder dialog, not a stand-in: asked with the button's
// words, cancelled (nothing written), then given the folder and accepted.
TEST(GuiWin32Test, TheShellsFolderDialogChoosesTheMameSetsFolder) {
    CIdentifyRig rig;
    CGuiDriver& d = rig.m_driver;
    const std::filesystem::path mame = rig.m_dir.Path() / "mame";
    std::filesystem::create_directory(mame);
    rig.Run([&] {
        if (rig.WaitForFrame() == nullptr) {
            return;
        }
        rig.HoldPatternBlocks();
        HWND hDlg = rig.OpenIdentify();
        if (hDlg == nullptr) {
            return;
        }
        // Clicks the button with the dialog's real question in place, as this test sets no
        // m_fnAskFolder. The handle is assigned inside the polled condition, so it is the dialog
        // that was found, or null when none came in time.
        const auto askFolder = [&] {
            CGuiDriver::Click(hDlg, IDC_WRITE_MAME);
            HWND hBrowse = nullptr;
            d.Check(
                CGuiDriver::WaitUntil([&] { return (hBrowse = FindOwnedDialog(hDlg)) != nullptr; }),
                "the shell's folder dialog shows");
            return hBrowse;
        };
        HWND hBrowse = askFolder();
        if (hBrowse == nullptr) {
            return;
        }
        d.Check(HasChildText(hBrowse, L"MAMEセットを書き出す"), "the dialog says what for");
        PostMessageW(hBrowse, WM_COMMAND, IDCANCEL, 0);
        // The second question must not start before the first dialog is gone: FindOwnedDialog
        // would otherwise return the one being closed.
        d.WaitUntilGone(hBrowse);

        hBrowse = askFolder();
        if (hBrowse == nullptr) {
            return;
        }
        // OK only once the folder shows as chosen: the dialog's own choice
        // would be the user's desktop.
        const bool bChosen = d.Check(CGuiDriver::WaitUntil([&] {
                                         // TRUE says that lParam is a path. The selection is
                                         // requested again at each poll, because the tree may not
                                         // have been filled when the first request came; asking
                                         // again for a folder already chosen changes nothing.
                                         SendMessageW(hBrowse, BFFM_SETSELECTIONW, TRUE,
                                                      reinterpret_cast<LPARAM>(mame.c_str()));
                                         return GetChosenFolderText(hBrowse) == L"mame";
                                     }),
                                     "the folder chosen in the dialog");
        // If the folder could not be chosen the dialog is cancelled, so a failing test does not
        // write a set into whatever folder the dialog had selected.
        PostMessageW(hBrowse, WM_COMMAND, bChosen ? IDOK : IDCANCEL, 0);
        if (!bChosen) {
            return;
        }
        const std::string strMessage = CGuiDriver::Narrow(rig.TakeMessage());
        d.Check(strMessage.starts_with("MAMEセット virtual88 (Virtual PC-8801) を "),
                "message: " + strMessage);
        rig.Close();
    });
    EXPECT_THAT(d.GetFailures(), IsEmpty());
    // The set, written by the accepted question.
    EXPECT_TRUE(std::filesystem::exists(mame / "virtual88" / MACHINE_FILES[0]));
}

TEST(GuiWin32Test, AMameSetThatCannotBeWrittenNamesTheFile) {
    CIdentifyRig rig;
    CGuiDriver& d = rig.m_driver;
    const std::filesystem::path mame = rig.m_dir.Path() / "mame";
    // A directory under the file's name can't be opened for writing as a file, which makes this
    // one file fail while the others around it have free names.
    std::filesystem::create_directories(mame / "virtual88" /
                                        "v_n80.rom"); // a folder where a file goes
    CAskedCaption asked;
    rig.Run([&] {
        if (rig.WaitForFrame() == nullptr) {
            return;
        }
        rig.HoldPatternBlocks();
        HWND hDlg = rig.OpenIdentify();
        if (hDlg == nullptr) {
            return;
        }
        rig.AnswerFolderWith(mame, &asked);
        CGuiDriver::Click(hDlg, IDC_WRITE_MAME);
        const std::string strMessage = CGuiDriver::Narrow(rig.TakeMessage());
        const std::string strFailure =
            "エラー：" + (mame / "virtual88" / "v_n80.rom").string() + " に書き込めないでおさる: ";
        // The failure must begin a line of its own, and v_n88.rom, which nothing blocks, must
        // still be named: one failing file does not hide the others.
        d.Check(strMessage.find("\n" + strFailure) != std::string::npos &&
                    strMessage.find("v_n88.rom") != std::string::npos,
                "message: " + strMessage);
        rig.Close();
    });
    EXPECT_THAT(d.GetFailures(), IsEmpty());
}

// A table that cannot be used ends the program as a usage error naming the
// file and the cause, before any port is opened.
TEST(GuiWin32Test, ABadKnownTableIsAUsageError) {
    // A folder apart from the rigs', because the tables have to exist before the first rig and
    // serve all cases.
    CTempDir dir;
    const std::filesystem::path bad = dir.Path() / "bad.tsv";
    // The row has three fields and is the first line, hence the ":1:" in the message. The second
    // case puts a usable table before the missing one: an earlier success must not cover a later
    // failure. The third uses the form with an equals sign and names a folder.
    std::ofstream(bad) << "virtual88\tVirtual PC-8801\tn88rom\n";
    const std::filesystem::path good = dir.Path() / "good.tsv";
    std::ofstream(good) << MakeMachineTableText(CPatternAreas());
    const struct {
        std::vector<std::wstring> arguments;
        std::string strNamed;
    } cases[] = {
        {{L"--known", bad.wstring()}, bad.string() + ":1:"},
        {{L"--known", good.wstring(), L"--known", (dir.Path() / "absent.tsv").wstring()},
         (dir.Path() / "absent.tsv").string() + ": cannot read: "},
        {{L"--known=" + dir.Path().wstring()},
         dir.Path().string() + ": cannot read: it is a folder"},
    };
    for (const auto& c : cases) {
        CGuiRig rig;
        // Redirected after the rig is built and before it runs, so that what the start writes is
        // caught. The same file name is reused in each pass, and opening it empties it.
        CStandardErrorToFile errors(dir.Path() / "stderr.txt");
        ASSERT_TRUE(errors.IsOpen());
        rig.Run(c.arguments, [] {});
        const std::string strErrors = errors.Take();
        EXPECT_FALSE(rig.m_bStarted) << strErrors;
        EXPECT_EQ(rig.m_pApp->GetExitCode(), 2) << strErrors;
        EXPECT_TRUE(strErrors.starts_with("veltrin: --known: " + c.strNamed)) << strErrors;
        EXPECT_TRUE(rig.m_pPort->m_opens.empty());
    }
}

// The blocks kept in the folder across runs, on the scripted port: a dump cut
// short by closing the window goes on from them after the machine check,
// another machine's blocks are refused before they are used, and a damaged
// journal is said and left alone unless the user agrees.
namespace {

constexpr RomBlockCode FONT_BLOCK = 0x0700;

void WriteBytes(const std::filesystem::path& path, const ByteVector& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// The journal is looked for in the rig's own folder, because the application is started with it as
// the current directory. A test can therefore place a journal there before Run, or read it
// afterwards while the rig still lives.
std::filesystem::path JournalOf(const CGuiRig& rig) {
    return rig.m_dir.Path() / BLOCK_JOURNAL_NAME;
}

// What the machine check compares of code's block as the machine answers it.
std::string FirstLines(RomBlockCode code, const ByteVector& block) {
    // Ends after MACHINE_CHECK_BYTES bytes of data, not with a complete block. That is all the
    // check needs to decide, after which it sends ABORT.
    return HeaderLine(code) + DataLines(block, 0, MACHINE_CHECK_BYTES);
}

// Everything sent so far is added to strSent until it ends with strEnd.
bool WaitForSent(CGuiRig& rig, std::string& strSent, const std::string& strEnd) {
    // strSent grows across calls, so a test can compare the whole conversation at its end. Since
    // the text is only looked at from behind, a call with the strEnd it already ends with succeeds
    // at once; something else, such as an ABORT, must have come between two waits for the same
    // request.
    return CGuiDriver::WaitUntil([&] {
        strSent += rig.TakeSent();
        return strSent.ends_with(strEnd);
    });
}

// The Yes/No box's text once it shows, answered Yes or No.
std::wstring AnswerQuestion(CGuiRig& rig, bool bYes) {
    HWND hBox = rig.m_driver.WaitForDialog(MESSAGE);
    if (hBox == nullptr) {
        return {};
    }
    const std::wstring strText = CGuiDriver::GetMessageText(hBox);
    // Looks for both buttons as well as the text, so that a plain message with the same words
    // would not pass as a question.
    rig.m_driver.Check(GetDlgItem(hBox, IDYES) != nullptr && GetDlgItem(hBox, IDNO) != nullptr,
                       "a Yes/No question: " + CGuiDriver::Narrow(strText));
    CGuiDriver::Click(hBox, bYes ? IDYES : IDNO);
    rig.m_driver.WaitUntilGone(hBox);
    return strText;
}

std::wstring GetStatusText(CGuiRig& rig) {
    std::wstring strText;
    rig.m_driver.OnGuiThread([&] {
        HWND hStatusBar = rig.m_pApp->GetMainWnd()->GetStatusBar();
        // The length is in the low word of the result and leaves out the terminator, hence one
        // more character in the buffer. Unlike a fixed buffer this fits a text of any length the
        // bar reports.
        strText.resize(LOWORD(SendMessageW(hStatusBar, SB_GETTEXTLENGTHW, 0, 0)));
        std::vector<wchar_t> text(strText.size() + 1);
        SendMessageW(hStatusBar, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text.data()));
        strText = text.data();
    });
    return strText;
}

} // namespace

TEST(GuiWin32Test, ADumpCutShortGoesOnFromTheKeptBlocks) {
    ByteVector journal;
    {
        CGuiRig first;
        first.m_pPort->ScriptOpens({true});
        CGuiDriver& d = first.m_driver;
        first.Run({L"--device", L"COM1"}, [&] {
            // The first run. The request for ROM:0002 is the proof that blocks 0000 and 0001 were
            // stored; closing any earlier could lose the second. The journal is read after Run but
            // inside the block, before the rig and its folder go. The block must also end before
            // the second rig is made, as both move the process's current directory.
            if (first.WaitForFrame() == nullptr || first.StartReceive(0, 0) == nullptr) {
                return;
            }
            first.Arrive(BlockText(0x0000));
            first.Arrive(BlockText(0x0001));
            std::string strSent;
            d.Check(WaitForSent(first, strSent, "ROM:0002\r\n"), "two blocks stored");
            first.Close(); // in the middle of the dump
        });
        EXPECT_THAT(d.GetFailures(), IsEmpty());
        journal = ReadWholeFile(JournalOf(first));
    }
    CGuiRig second;
    // Only the bytes move to a new folder, so the second run knows nothing of the first but the
    // journal. Loading it here first separates a journal badly written from one badly used.
    WriteBytes(JournalOf(second), journal);
    CBlockJournal kept(JournalOf(second));
    std::string strError;
    ASSERT_TRUE(kept.Load(strError)) << strError;
    ASSERT_EQ(kept.GetBlocks().size(), 2u);

    second.m_pPort->ScriptOpens({true});
    CGuiDriver& d = second.m_driver;
    std::string strSent;
    second.Run({L"--device", L"COM1"}, [&] {
        const std::wstring strHeld = second.TakeMessage();
        d.Check(strHeld ==
                    L"前回の受信の 2 ブロックが残っているでおさる\n" + JournalOf(second).wstring(),
                "the kept blocks are said: " + CGuiDriver::Narrow(strHeld));
        if (second.WaitForFrame() == nullptr) {
            return;
        }
        d.OnGuiThread([&] { MoveWindow(second.View(), 0, 0, 800, 600, TRUE); });
        // The same grid as in the progress test: rows at 32, 35 + 32 = 67 and 2 * 35 + 32 = 102,
        // for blocks 0000 to 0002. The blocks are held before any receive has been started.
        d.Check(second.Pixel(10, 32) == GREEN && second.Pixel(10, 35 + 32) == GREEN,
                "the kept blocks are held");
        d.Check(second.Pixel(10, 2 * 35 + 32) == GREY, "the others are not");
        HWND hCheck = second.StartReceive(0, 0);
        if (hCheck == nullptr) {
            return;
        }
        // The check comes first: the smallest kept block, compared, then ABORT.
        d.Check(WaitForSent(second, strSent, "ROM:0000\r\n"), "the kept block asked for");
        d.Check(!second.AreTransferCommandsEnabled(), "commands disabled while checking");
        d.Check(GetStatusText(second) == L"残っているブロックを確かめているでおさる",
                "the check in the status bar");
        // The first lines agree with the kept block, so the machine counts as the same one. The
        // check then ends with ABORT and the receive starts at 0002, the first block not held.
        second.Arrive(FirstLines(0x0000, PatternBlock(0x0000)));
        d.Check(WaitForSent(second, strSent, "ROM:0002\r\n"), "the receive follows the check");
        std::set<RomBlockCode> pending;
        d.OnGuiThread([&] { pending = second.m_pApp->GetView()->GetPendingBlocks(); });
        d.Check(pending == std::set<RomBlockCode>{0x0002, 0x0003}, "only the missing blocks");
        second.Arrive(BlockText(0x0002));
        second.Arrive(BlockText(0x0003));
        d.Check(second.TakeMessage() == Completion(second, L"N88.ROM"), "completion message");
        strSent += second.TakeSent();
        second.Close();
    });
    EXPECT_THAT(d.GetFailures(), IsEmpty());
    // The whole conversation: block 0000 is asked for by the check and broken off, and 0001 is not
    // asked for at all. The file below is nevertheless complete, so the kept blocks went into it.
    EXPECT_EQ(strSent, "ROM:0000\r\nABORT\r\nROM:0002\r\nROM:0003\r\n");
    EXPECT_TRUE(ReadWholeFile(second.m_dir.Path() / "N88.ROM") ==
                IndependentImage(CPatternAreas(), 0));
}

TEST(GuiWin32Test, AnotherMachinesBlocksAreRefusedUnlessTheUserStartsAfresh) {
    for (const bool bAfresh : {false, true}) {
        SCOPED_TRACE(bAfresh ? "Yes: dropped, then received" : "No: nothing received");
        CGuiRig rig;
        // A block of one repeated value differs from the pattern block the scripted machine
        // answers with, so the comparison must fail on its first lines.
        WriteBytes(JournalOf(rig),
                   EncodeBlockJournal({{FONT_BLOCK, ByteVector(ROM_BLOCK_SIZE, 0x5A)}}));
        const ByteVector before = ReadWholeFile(JournalOf(rig));
        rig.m_pPort->ScriptOpens({true});
        CGuiDriver& d = rig.m_driver;
        std::string strSent;
        rig.Run({L"--device", L"COM1"}, [&] {
            rig.TakeMessage(); // the kept block is said
            if (rig.WaitForFrame() == nullptr || rig.StartReceive(1, 1) == nullptr) {
                return;
            }
            d.Check(WaitForSent(rig, strSent, "ROM:0700\r\n"), "the kept block asked for");
            rig.Arrive(FirstLines(FONT_BLOCK, PatternBlock(FONT_BLOCK)));
            const std::wstring strQuestion = AnswerQuestion(rig, bAfresh);
            d.Check(strQuestion == JournalOf(rig).wstring() +
                                       L" には別のマシンのブロックが残っているでおさる\n"
                                       L"捨てて受信し直すでおさるか？",
                    "the other machine is said: " + CGuiDriver::Narrow(strQuestion));
            // By now ABORT is in the record, so the wait for the same request in the first branch
            // can't be met by the earlier one.
            if (bAfresh) {
                d.Check(WaitForSent(rig, strSent, "ROM:0700\r\n"), "asked for again");
                rig.Arrive(BlockText(FONT_BLOCK));
                d.Check(rig.TakeMessage() == Completion(rig, L"PC88.FNT"), "completion message");
            } else {
                d.Check(rig.AreTransferCommandsEnabled(), "commands enabled again");
                d.Check(rig.m_pApp->GetView()->GetProgressHwnd() == nullptr, "no receive");
            }
            strSent += rig.TakeSent();
            rig.Close();
        });
        EXPECT_THAT(d.GetFailures(), IsEmpty());
        // File 10 is the second file of the second family: the first family has nine, numbers 0 to
        // 8, so 9 + 1 = 10, which is PC88.FNT.
        const std::filesystem::path font = rig.m_dir.Path() / GetRomFileName(10);
        if (!bAfresh) {
            EXPECT_EQ(strSent, "ROM:0700\r\nABORT\r\n");
            EXPECT_FALSE(std::filesystem::exists(font));
            EXPECT_TRUE(ReadWholeFile(JournalOf(rig)) == before);
            continue;
        }
        EXPECT_EQ(strSent, "ROM:0700\r\nABORT\r\nROM:0700\r\n");
        EXPECT_TRUE(ReadWholeFile(font) == IndependentImage(CPatternAreas(), 10));
        // After Yes the journal must hold the new machine's block in the old one's place: one
        // entry, with the pattern and not the repeated value.
        CBlockJournal kept(JournalOf(rig));
        std::string strError;
        ASSERT_TRUE(kept.Load(strError)) << strError;
        ASSERT_EQ(kept.GetBlocks().size(), 1u);
        EXPECT_TRUE(kept.GetBlocks().at(FONT_BLOCK) == PatternBlock(FONT_BLOCK));
    }
}

TEST(GuiWin32Test, ADamagedJournalIsSaidAndLeftAloneOnNo) {
    CGuiRig rig;
    WriteBytes(JournalOf(rig), EncodeBlockJournal({{FONT_BLOCK, PatternBlock(FONT_BLOCK)}}));
    // Opened with ios::in as well, the stream does not truncate: the eight characters replace the
    // start of the file and the rest stays. The length is unchanged, so it is the content that
    // gives the damage away.
    std::ofstream(JournalOf(rig), std::ios::binary | std::ios::in) << "NOTBLOCK";
    const ByteVector before = ReadWholeFile(JournalOf(rig));
    rig.m_pPort->ScriptOpens({true});
    CGuiDriver& d = rig.m_driver;
    rig.Run({L"--device", L"COM1"}, [&] {
        const std::wstring strQuestion = AnswerQuestion(rig, false);
        d.Check(strQuestion.starts_with(L"ブロックの記録が壊れているでおさる\n" +
                                        JournalOf(rig).wstring()) &&
                    strQuestion.ends_with(L"\n記録を捨ててやり直すでおさるか？"),
                "the damage is said: " + CGuiDriver::Narrow(strQuestion));
        HWND hProgress = nullptr;
        if (rig.WaitForFrame() == nullptr ||
            (hProgress = rig.StartReceive(0, 0, true)) == nullptr) {
            return;
        }
        // A block stored meanwhile does not touch it.
        rig.Arrive(BlockText(0x0000));
        std::string strSent;
        // The next request shows that block 0000 was taken and stored, so by then the journal
        // would have been written if it were in use. Cancelling before this point would prove
        // nothing.
        d.Check(WaitForSent(rig, strSent, "ROM:0001\r\n"), "a block stored");
        CGuiDriver::Click(hProgress, IDCANCEL);
        d.WaitUntilGone(hProgress);
        rig.Close();
    });
    EXPECT_THAT(d.GetFailures(), IsEmpty());
    EXPECT_TRUE(ReadWholeFile(JournalOf(rig)) == before);
}

// --trace empties its file: only once the port has opened, so that a start
// that ends at the settings dialog leaves no file behind.
TEST(GuiWin32Test, TheTraceFileIsMadeOnlyOnceThePortHasOpened) {
    for (const bool bOpens : {false, true}) {
        SCOPED_TRACE(bOpens ? "opened after a refusal" : "declined");
        CGuiRig rig;
        const std::filesystem::path trace = rig.m_dir.Path() / "line.trace";
        // COM7 is refused first. The second answer is used only in the pass in which the user
        // chooses a port again; in the other one it remains unused.
        rig.m_pPort->ScriptOpens({false, true});
        CGuiDriver& d = rig.m_driver;
        rig.Run({L"--device", L"COM7", L"--trace", trace.wstring()}, [&] {
            rig.TakeMessage(); // COM7 refused
            HWND hDlg = d.WaitForDialog(SETTINGS);
            if (hDlg == nullptr) {
                return;
            }
            d.Check(!std::filesystem::exists(trace), "no trace while the port is not open");
            if (!bOpens) {
                CGuiDriver::PressKey(GetDlgItem(hDlg, IDOK), VK_ESCAPE);
                d.WaitUntilGone(hDlg);
                return;
            }
            ChooseSettings(d, hDlg, 0, 0);
            if (rig.WaitForFrame() != nullptr) {
                d.Check(std::filesystem::exists(trace), "the trace once the port is open");
                rig.Close();
            }
        });
        EXPECT_THAT(d.GetFailures(), IsEmpty());
        EXPECT_EQ(rig.m_bStarted, bOpens);
        // Giving up at the dialog is an ordinary end, so the exit code is 0 in both passes;
        // m_bStarted tells them apart.
        EXPECT_EQ(rig.m_pApp->GetExitCode(), 0);
        EXPECT_EQ(std::filesystem::exists(trace), bOpens);
    }
}

// A trace that cannot be written, or that would empty the kept blocks or an
// image file, is a usage error naming the file; what it named is left alone.
TEST(GuiWin32Test, ATraceThatCannotBeUsedIsAUsageError) {
    const struct {
        const char* pszName;
        const char* pszWhat;
        bool bExists;     // the file is there before the start, holding "kept"
        bool bPortOpened; // the name is refused only once the trace is opened
    } cases[] = {
        {".veltrin-blocks", "the file of the blocks kept in this folder", true, false},
        {"N88.ROM", "the image file N88.ROM", true, false},
        {"sub/../DISK.ROM", "the image file DISK.ROM", true, false},
        {"missing/line.trace", "missing", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        CGuiRig rig;
        // Makes the name "sub/../DISK.ROM" resolvable. It ends up at DISK.ROM in the folder
        // itself, so a comparison of the plain text would miss it, and the refusal has to look at
        // where the path leads.
        std::filesystem::create_directory(rig.m_dir.Path() / "sub");
        // weakly_canonical also accepts paths whose last parts do not exist, as in the case of the
        // missing folder, where canonical would fail.
        const std::filesystem::path target =
            std::filesystem::weakly_canonical(rig.m_dir.Path() / c.pszName);
        if (c.bExists) {
            std::ofstream(target, std::ios::binary) << "kept";
        }
        CStandardErrorToFile errors(rig.m_dir.Path() / "stderr.txt");
        ASSERT_TRUE(errors.IsOpen());
        rig.m_pPort->ScriptOpens({true});
        // The name is passed as written, relative, and is resolved against the rig's folder
        // because that is the current directory. The open is scripted to succeed, so the count
        // below shows whether the refusal came before the port or after it.
        rig.Run({L"--device", L"COM1", L"--trace", std::filesystem::path(c.pszName).wstring()},
                [] {});
        const std::string strMessage = errors.Take();

        EXPECT_FALSE(rig.m_bStarted);
        EXPECT_EQ(rig.m_pApp->GetExitCode(), 2);
        EXPECT_EQ(rig.m_pPort->m_opens.size(), c.bPortOpened ? 1u : 0u);
        EXPECT_TRUE(strMessage.starts_with("veltrin: ")) << strMessage;
        EXPECT_THAT(strMessage, testing::HasSubstr(c.pszWhat));
        // The first three names are refused before anything is opened for writing, so "kept" must
        // still be there. In the last case there is no file to compare.
        if (c.bExists) {
            const ByteVector kept = ReadWholeFile(target);
            EXPECT_EQ(std::string(kept.begin(), kept.end()), "kept");
        }
    }
}

// A device unplugged mid-receive: the message says so, and the blocks that
// came before are kept for the next start.
TEST(GuiWin32Test, AnUnpluggedDeviceLeavesTheBlocksReceivedKept) {
    CGuiRig rig;
    rig.m_pPort->ScriptOpens({true});
    CGuiDriver& d = rig.m_driver;
    rig.Run({L"--device", L"COM1"}, [&] {
        if (rig.WaitForFrame() == nullptr || rig.StartReceive(0, 0) == nullptr) {
            return;
        }
        rig.Arrive(BlockText(0x0000));
        rig.Arrive(BlockText(0x0001));
        // The failure follows the bytes without a wait for the next request, so the test also
        // expects that what had arrived before the device went is taken in and kept.
        d.OnGuiThread([&] { rig.m_pPort->Fail("COM1: the device has been unplugged"); });
        const std::wstring strMessage = rig.TakeMessage();
        d.Check(strMessage.starts_with(L"エラー：ポートが使えなくなったでおさる"),
                "message: " + CGuiDriver::Narrow(strMessage));
        rig.Close();
    });
    EXPECT_THAT(d.GetFailures(), IsEmpty());
    CBlockJournal kept(JournalOf(rig));
    std::string strError;
    ASSERT_TRUE(kept.Load(strError)) << strError;
    // The size is asserted before at() looks up a block. The second block is the one compared, as
    // it came last before the failure.
    ASSERT_EQ(kept.GetBlocks().size(), 2u);
    EXPECT_TRUE(kept.GetBlocks().at(0x0001) == PatternBlock(0x0001));
}
