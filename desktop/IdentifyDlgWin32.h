#pragma once
// The modeless window that shows what the blocks held are (Win32 form): per
// area its CRC32 and the known dump it is, the machine, the warnings; and
// writes the MAME set of the one machine into a folder the user chooses.

#include "desktop/IdentifyContent.h"
#include "res/DialogWin32.h"

#include <filesystem>
#include <functional>
#include <string>

class CKnownRomTable;
class CVeltrinDoc;

class CIdentifyDlg : public CDialog {
public:
    // doc and table must outlive the dialog.
    CIdentifyDlg(const CVeltrinDoc& doc, const CKnownRomTable& table, HWND hParent);
    ~CIdentifyDlg() override;

    // Identifies the blocks held and shows the window without waiting for it.
    bool ShowModeless();

    const CDumpReport& GetReport() const { return m_content.GetReport(); }

    // Asks for the folder the MAME set goes into, with the caption given;
    // empty when the user declines. The shell's folder dialog by default.
    std::function<std::filesystem::path(HWND hParent, const std::wstring& strCaption)>
        m_fnAskFolder;

protected:
    BOOL OnInitDialog() override;
    void OnCommand(int nId, int nCode) override;
    void OnWriteMameSet();

private:
    CIdentifyContent m_content;
    HFONT m_hReportFont = nullptr;
};
