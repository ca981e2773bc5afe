#include "desktop/FolderDialogWin32.h"

#include <shlobj.h>

namespace {

// Selects the start folder once the dialog is up; lData is its path.
int CALLBACK OnBrowseEvent(HWND hDialog, UINT nMsg, LPARAM, LPARAM lData) {
    if (nMsg == BFFM_INITIALIZED && lData != 0) {
        SendMessageW(hDialog, BFFM_SETSELECTIONW, TRUE, lData);
    }
    return 0;
}

} // namespace

std::filesystem::path AskFolderOfShell(HWND hOwner, const std::wstring& strCaption,
                                       const std::filesystem::path& start) {
    // The shell's dialog wants COM in this thread, in a single-threaded apartment.
    const HRESULT hrCom = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const std::wstring strStart = start.wstring();
    BROWSEINFOW info{};
    info.hwndOwner = hOwner;
    info.lpszTitle = strCaption.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    info.lpfn = OnBrowseEvent;
    info.lParam = strStart.empty() ? 0 : reinterpret_cast<LPARAM>(strStart.c_str());
    std::filesystem::path dir;
    if (PIDLIST_ABSOLUTE pItems = SHBrowseForFolderW(&info)) {
        wchar_t szPath[MAX_PATH] = {};
        if (SHGetPathFromIDListW(pItems, szPath)) {
            dir = szPath;
        }
        CoTaskMemFree(pItems);
    }
    if (SUCCEEDED(hrCom)) {
        CoUninitialize();
    }
    return dir;
}
