#pragma once
// Chooses an emulator family and, within it, the image files to produce.

#include "res/Dialog.h"
#include "rom/RomSetKind.h"

#include <optional>
#include <vector>

class QListWidget;

class CRomSelectDlg : public CDialog {
    Q_OBJECT
public:
    explicit CRomSelectDlg(QWidget* pParent);

    // The chosen types in row order; filled when OK is pressed.
    std::vector<RomFileType> m_selectedTypes;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    // Lists every file of the selected family, all selected.
    virtual void FillFileList();

private:
    std::optional<RomSetKind> GetSelectedKind() const;

    QListWidget* m_fileList;
    QListWidget* m_kindList;
};
