#pragma once
// The modeless window that shows what the blocks held are: per area its CRC32 and the known dump it
// is, the machine, the warnings; and writes the MAME set of the one machine
// into a folder the user chooses.

#include "desktop/IdentifyContent.h"
#include "res/Dialog.h"

#include <filesystem>
#include <functional>

class CKnownRomTable;
class CVeltrinDoc;
class QListWidget;
class QPushButton;

class CIdentifyDlg : public CDialog {
    Q_OBJECT
public:
    // doc and table must outlive the dialog.
    CIdentifyDlg(const CVeltrinDoc& doc, const CKnownRomTable& table, QWidget* pParent);

    // Identifies the blocks held and shows the window without waiting for it.
    void ShowModeless();

    const CDumpReport& GetReport() const { return m_content.GetReport(); }

    // Asks for the folder the MAME set goes into, with the caption given;
    // empty when the user declines. The system's folder dialog by default.
    std::function<std::filesystem::path(QWidget* pParent, const QString& strCaption)> m_fnAskFolder;

protected:
    bool OnInitDialog() override;
    void OnWriteMameSet();

private:
    CIdentifyContent m_content;
    QListWidget* m_reportList;
    QPushButton* m_writeMameButton;
};
