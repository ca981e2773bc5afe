// The screenshot tour of the Win32 desktop application: runs it on a
// scripted port (Windows has no virtual PC-8801), drives each window as the
// GUI test does, and saves the screen's pixels under it as a BMP file in the
// folder given, then starts it again there to show the blocks kept;
// scripts/screenshots --windows turns them into PNG.
//
// veltrin_screenshots FOLDER [--lang ja|en]

#include "app/MainFrameWin32.h"
#include "app/VeltrinAppWin32.h"
#include "desktop/IdentifyDlgWin32.h"
#include "desktop/VeltrinViewWin32.h"
#include "dump/LinkCheck.h"
#include "res/DesktopLanguage.h"
#include "res/DialogTemplate.h"
#include "res/Resource.h"
#include "res/ResourceWin32.h"
#include "rom/VeltrinDoc.h"
#include "tests/support/BadDumpCases.h"
#include "tests/support/MachineTable.h"
#include "tests/support/ProtocolText.h"
#include "tests/support/RomPatterns.h"
#include "tests/support/ScriptedSerialPort.h"
#include "tests/windows/GuiDriverWin32.h"
#include "win32/WinText.h"

#include <commctrl.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

std::filesystem::path g_outDir;

// A port whose queue the tour sets, so that the send progress stays up.
class CTourPort : public CScriptedSerialPort {
public:
    int GetSendCount() override { return m_nQueued; }
    std::atomic<int> m_nQueued = 0;
};

// The screen's pixels under the given windows, as a 24-bit BMP file.
void Shoot(const char* pszName, std::initializer_list<HWND> windows) {
    RECT area{};
    bool bFirst = true;
    for (HWND hWnd : windows) {
        RECT rc{};
        GetWindowRect(hWnd, &rc);
        if (bFirst) {
            area = rc;
            bFirst = false;
        } else {
            UnionRect(&area, &area, &rc);
        }
    }
    // Let the windows finish painting first.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int nWidth = area.right - area.left;
    const int nHeight = area.bottom - area.top;
    HDC hScreen = GetDC(nullptr);
    HDC hMem = CreateCompatibleDC(hScreen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = nWidth;
    info.bmiHeader.biHeight = nHeight; // bottom row first, as BMP files keep them
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* pBits = nullptr;
    HBITMAP hBitmap = CreateDIBSection(hScreen, &info, DIB_RGB_COLORS, &pBits, nullptr, 0);
    HGDIOBJ hOld = SelectObject(hMem, hBitmap);
    BitBlt(hMem, 0, 0, nWidth, nHeight, hScreen, area.left, area.top, SRCCOPY);
    GdiFlush();
    const auto nStride = static_cast<DWORD>((nWidth * 3 + 3) & ~3);
    const DWORD nImageSize = nStride * static_cast<DWORD>(nHeight);
    BITMAPFILEHEADER header{};
    header.bfType = 0x4D42; // "BM"
    header.bfOffBits = sizeof header + sizeof info.bmiHeader;
    header.bfSize = header.bfOffBits + nImageSize;
    std::ofstream file(g_outDir / (std::string(pszName) + ".bmp"), std::ios::binary);
    file.write(reinterpret_cast<const char*>(&header), sizeof header);
    file.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
    file.write(static_cast<const char*>(pBits), nImageSize);
    SelectObject(hMem, hOld);
    DeleteObject(hBitmap);
    DeleteDC(hMem);
    ReleaseDC(nullptr, hScreen);
}

// The caption of dialog nId in the language the tour runs in.
std::wstring GetCaption(int nId) {
    return ToWide(FindDialogTemplate(nId)->pszCaption);
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<UiLanguage> language =
        argc == 4 && std::string(argv[2]) == "--lang" ? ParseLanguageOption(argv[3]) : std::nullopt;
    if (argc != 2 && !language) {
        std::fprintf(stderr, "usage: veltrin_screenshots FOLDER [--lang ja|en]\n");
        return 2;
    }
    g_outDir = argv[1];
    // The program's own start-up choice, or the one asked for.
    SetResLanguage(language.value_or(GetUserLanguage()));
    const std::wstring strLang = GetResLanguage() == UiLanguage::Japanese ? L"ja" : L"en";
    auto pPort = std::make_unique<CTourPort>();
    CTourPort& port = *pPort;
    port.ScriptOpens({false, true});
    CVeltrinApp app(std::move(pPort));
    CGuiDriver d;
    HWND hFrame = nullptr;
    HWND hView = nullptr;
    d.Drive(
        [&] {
            if (app.InitInstance({L"--device", L"COM9", L"--lang", strLang})) {
                app.GetView()->GetDocument().SetOutputDirectory(g_outDir);
                hFrame = app.GetMainWnd()->GetSafeHwnd();
                hView = app.GetView()->GetSafeHwnd();
                app.Run();
            }
        },
        [&] {
            HWND hBox = d.WaitForDialog(L"Veltrin");
            if (hBox == nullptr) {
                return;
            }
            Shoot("1-port-unusable", {hBox});
            CGuiDriver::Click(hBox, IDOK);
            HWND hDlg = d.WaitForDialog(GetCaption(IDD_COMM_SETTINGS));
            if (hDlg == nullptr) {
                return;
            }
            Shoot("2-comm-settings", {hDlg});
            CGuiDriver::Click(hDlg, IDOK);
            // The main window's title names the output folder, the current one at start.
            if (d.WaitForWindow(L"VeltrinFrame", std::filesystem::current_path().wstring() +
                                                     L" - Veltrin") == nullptr) {
                return;
            }
            Shoot("3-main-window", {hFrame});

            port.m_nQueued = 100;
            CGuiDriver::Command(hFrame, ID_SEND_PROGRAM);
            if ((hBox = d.WaitForDialog(L"Veltrin")) == nullptr) {
                return;
            }
            Shoot("4-send-loader-choice", {hBox});
            CGuiDriver::Click(hBox, IDNO); // the standard loader
            d.WaitUntilGone(hBox);
            if ((hBox = d.WaitForDialog(L"Veltrin")) == nullptr) {
                return;
            }
            Shoot("4-send-steps", {hBox});
            CGuiDriver::Click(hBox, IDOK);
            d.WaitUntilGone(hBox);
            if ((hDlg = d.WaitForDialog(GetCaption(IDD_SEND_PROGRESS))) == nullptr) {
                return;
            }
            Shoot("4-program-send", {hDlg});
            port.m_nQueued = 0;
            d.WaitUntilGone(hDlg);
            if ((hBox = d.WaitForDialog(L"Veltrin")) == nullptr) {
                return;
            }
            Shoot("4-send-next-steps", {hBox});
            CGuiDriver::Click(hBox, IDNO); // the check comes later in the tour
            d.WaitUntilGone(hBox);

            CGuiDriver::Command(hFrame, ID_RECEIVE_ROM);
            if ((hDlg = d.WaitForDialog(GetCaption(IDD_ROM_SELECT))) == nullptr) {
                return;
            }
            Shoot("5-rom-select", {hDlg});
            HWND hFiles = GetDlgItem(hDlg, IDC_FILE_LIST);
            SendMessageW(hFiles, LB_SETSEL, FALSE, -1);
            SendMessageW(hFiles, LB_SETSEL, TRUE, 0); // "N88.ROM": four blocks
            CGuiDriver::Click(hDlg, IDOK);
            HWND hProgress = d.WaitForDialog(GetCaption(IDD_RECEIVE_PROGRESS));
            if (hProgress == nullptr) {
                return;
            }
            for (RomBlockCode code = 0x0000; code < 0x0002; ++code) {
                d.OnGuiThread([&] { port.Arrive(BlockText(code)); });
            }
            d.OnGuiThread([&] { UpdateWindow(hView); });
            Shoot("6-receiving", {hFrame, hProgress});
            for (RomBlockCode code = 0x0002; code < 0x0004; ++code) {
                d.OnGuiThread([&] { port.Arrive(BlockText(code)); });
            }
            if ((hBox = d.WaitForDialog(L"Veltrin")) == nullptr) {
                return;
            }
            Shoot("7-receive-complete", {hBox});
            CGuiDriver::Click(hBox, IDOK);
            d.WaitUntilGone(hBox);

            // The identification opens after the completion message; it
            // comes back at the end, once all blocks are held.
            if ((hDlg = d.WaitForDialog(GetCaption(IDD_IDENTIFY))) == nullptr) {
                return;
            }
            CGuiDriver::Click(hDlg, IDOK);
            d.WaitUntilGone(hDlg);

            CGuiDriver::Command(hFrame, ID_APP_ABOUT);
            if ((hDlg = d.WaitForDialog(GetCaption(IDD_ABOUTBOX))) == nullptr) {
                return;
            }
            Shoot("8-about", {hDlg});
            CGuiDriver::Click(hDlg, IDOK);
            d.WaitUntilGone(hDlg);

            // The link check answered by a loader that waits for the next request.
            CGuiDriver::Command(hFrame, ID_CHECK_LINK);
            if ((hDlg = d.WaitForDialog(GetCaption(IDD_LINK_CHECK))) == nullptr) {
                return;
            }
            d.OnGuiThread([&] {
                port.Arrive(HeaderLine(0x0000) +
                            DataLines(PatternBlock(0x0000), 0, 16 * CHECK_DATA_LINES));
            });
            std::string strSent;
            CGuiDriver::WaitUntil([&] {
                d.OnGuiThread([&] { strSent += port.TakeSent(); });
                return strSent.ends_with("ABORT\r\n");
            });
            d.OnGuiThread([&] { port.Arrive("ABORT\r\n"); });
            if ((hBox = d.WaitForDialog(L"Veltrin")) == nullptr) {
                return;
            }
            Shoot("9-link-check-good", {hBox});
            CGuiDriver::Click(hBox, IDOK);
            d.WaitUntilGone(hBox);

            // A receive on a line where nothing answers, as with a wrong speed
            // or no loader running: the status bar's hint after the silence.
            CGuiDriver::Command(hFrame, ID_RECEIVE_ROM);
            if ((hDlg = d.WaitForDialog(GetCaption(IDD_ROM_SELECT))) == nullptr) {
                return;
            }
            hFiles = GetDlgItem(hDlg, IDC_FILE_LIST);
            SendMessageW(hFiles, LB_SETSEL, FALSE, -1);
            SendMessageW(hFiles, LB_SETSEL, TRUE, 1); // "N80.ROM"
            CGuiDriver::Click(hDlg, IDOK);
            if ((hProgress = d.WaitForDialog(GetCaption(IDD_RECEIVE_PROGRESS))) == nullptr) {
                return;
            }
            const std::wstring strHint = LoadResStringW(IDS_NO_ANSWER);
            const bool bHinted = CGuiDriver::WaitUntil([&] {
                wchar_t szText[512] = {};
                d.OnGuiThread([&] {
                    SendMessageW(app.GetMainWnd()->GetStatusBar(), SB_GETTEXTW, 0,
                                 reinterpret_cast<LPARAM>(szText));
                });
                return szText == strHint;
            });
            if (!d.Check(bHinted, "the silent receive gave no hint")) {
                return;
            }
            Shoot("10-no-answer", {hFrame, hProgress});
            CGuiDriver::Click(hProgress, IDCANCEL);
            d.WaitUntilGone(hProgress);

            // The link check on the same line: the dialog for its 10 s, then
            // the verdict. The scripted port has no modem lines to read; the
            // tour shows those of a cable with none wired.
            CLinkCheckSettings silentCheck;
            silentCheck.readModemLines = [](int) {
                return CModemLineReading{CModemLines{false, false, false, true, true}, false, {}};
            };
            d.OnGuiThread([&] { app.GetView()->SetLinkCheckSettings(silentCheck); });
            CGuiDriver::Command(hFrame, ID_CHECK_LINK);
            if ((hDlg = d.WaitForDialog(GetCaption(IDD_LINK_CHECK))) == nullptr) {
                return;
            }
            Shoot("11-link-check-running", {hFrame, hDlg});
            if ((hBox = d.WaitForDialog(L"Veltrin")) == nullptr) {
                return;
            }
            Shoot("12-link-check-silent", {hBox});
            CGuiDriver::Click(hBox, IDOK);
            d.WaitUntilGone(hBox);
            // The identification again, with a table that lists the pattern
            // machine's ROMs and all of its blocks held: it names the machine.
            CVeltrinView& view = *app.GetView();
            d.OnGuiThread([&] {
                view.SetKnownRoms(MakeMachineTable(CPatternAreas()));
                FillAllBlocks(view.GetDocument());
            });
            CGuiDriver::Command(hFrame, ID_IDENTIFY_DUMP);
            if ((hDlg = d.WaitForDialog(GetCaption(IDD_IDENTIFY))) == nullptr) {
                return;
            }
            Shoot("13-identify", {hDlg});

            d.OnGuiThread([&] {
                view.GetIdentifyDlg()->m_fnAskFolder = [](HWND, const std::wstring&) {
                    std::filesystem::create_directories(g_outDir / "mame");
                    return g_outDir / "mame";
                };
            });
            CGuiDriver::Click(hDlg, IDC_WRITE_MAME);
            if ((hBox = d.WaitForDialog(L"Veltrin")) == nullptr) {
                return;
            }
            Shoot("14-mame-set", {hBox});
            CGuiDriver::Click(hBox, IDOK);
            d.WaitUntilGone(hBox);

            // A bad dump, staged in the blocks held: the fourth ROM's bank 2 a
            // copy of bank 0, and a machine without the level 2 kanji ROM.
            d.OnGuiThread([&] {
                CVeltrinDoc& doc = view.GetDocument();
                doc.StoreBlock(0x0400, PatternBlock(0x0200));
                StoreWholeArea(doc, 8, ByteVector(ROM_BLOCK_SIZE, 0xFF));
            });
            CGuiDriver::Command(hFrame, ID_IDENTIFY_DUMP);
            d.WaitUntilGone(hDlg);
            if ((hDlg = d.WaitForDialog(GetCaption(IDD_IDENTIFY))) == nullptr) {
                return;
            }
            Shoot("15-identify-warnings", {hDlg});
            CGuiDriver::Click(hDlg, IDOK);
            d.WaitUntilGone(hDlg);

            PostMessageW(hFrame, WM_CLOSE, 0, 0);
        });
    if (!d.GetFailures().empty()) {
        for (const std::string& strFailure : d.GetFailures()) {
            std::fprintf(stderr, "veltrin_screenshots: %s\n", strFailure.c_str());
        }
        return 1;
    }

    // The program started again in the folder of the dump: its blocks are
    // kept there, said at start and shown on the map.
    auto pAgainPort = std::make_unique<CTourPort>();
    pAgainPort->ScriptOpens({true});
    CVeltrinApp again(std::move(pAgainPort));
    CGuiDriver d2;
    d2.Drive(
        [&] {
            if (again.InitInstance({L"--device", L"COM9", L"--lang", strLang})) {
                again.GetView()->GetDocument().SetOutputDirectory(g_outDir);
                again.Run();
            }
        },
        [&] {
            HWND hBox = d2.WaitForDialog(L"Veltrin");
            if (!d2.Check(hBox != nullptr, "the second start did not say that blocks are kept")) {
                return;
            }
            Shoot("16-blocks-kept", {hBox});
            CGuiDriver::Click(hBox, IDOK);
            HWND hAgainFrame = d2.WaitForWindow(
                L"VeltrinFrame", std::filesystem::current_path().wstring() + L" - Veltrin");
            if (hAgainFrame == nullptr) {
                return;
            }
            Shoot("17-blocks-held", {hAgainFrame});
            PostMessageW(hAgainFrame, WM_CLOSE, 0, 0);
        });
    for (const std::string& strFailure : d2.GetFailures()) {
        std::fprintf(stderr, "veltrin_screenshots: %s\n", strFailure.c_str());
    }
    return d2.GetFailures().empty() ? 0 : 1;
}
