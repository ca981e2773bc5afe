#pragma once
// Chooses an emulator family and, within it, the image files to produce
// (Win32 form).

#include "res/DialogWin32.h"
#include "rom/RomSetKind.h"

#include <optional>
#include <vector>

class CRomSelectDlg : public CDialog {
public:
    explicit CRomSelectDlg(HWND hParent);

    // The chosen types in row order; filled when OK is pressed.
    std::vector<RomFileType> m_selectedTypes;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCommand(int nId, int nCode) override;
    // Lists every file of the selected family, all selected.
    void FillFileList();

private:
    std::optional<RomSetKind> GetSelectedKind() const;
};
