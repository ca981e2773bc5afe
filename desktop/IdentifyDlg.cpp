/*
 * Qt window that lists a report's lines and has the MAME set written, leaving both the report and
 * the writing to CIdentifyContent. ShowModeless fills the list before the window appears, and the
 * button leads to the folder question, the writing and a message box.
 */
#include "desktop/IdentifyDlg.h"

#include "desktop/DumpReportText.h"
#include "res/Resource.h"
#include "res/ResourceFont.h"
#include "res/StringTable.h"

#include <QFile>
#include <QFileDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Qt returns an empty string on cancel, passed on as an empty path. encodeName gives the bytes Qt
// itself uses for file names.
std::filesystem::path AskFolderOfSystem(QWidget* pParent, const QString& strCaption) {
    const QString strDir = QFileDialog::getExistingDirectory(pParent, strCaption);
    return strDir.isEmpty() ? std::filesystem::path()
                            : std::filesystem::path(QFile::encodeName(strDir).toStdString());
}

} // namespace

CIdentifyDlg::CIdentifyDlg(const CVeltrinDoc& doc, const CKnownRomTable& table, QWidget* pParent)
    : CDialog(IDD_IDENTIFY, pParent), m_fnAskFolder(AskFolderOfSystem), m_content(doc, table),
      m_reportList(GetDlgItem<QListWidget>(IDC_REPORT_LIST)),
      m_writeMameButton(GetDlgItem<QPushButton>(IDC_WRITE_MAME)) {
    m_reportList->setFont(MakeResourceFont(REPORT_FACE, 9));
    m_reportList->setSelectionMode(QAbstractItemView::NoSelection);
    connect(m_writeMameButton, &QPushButton::clicked, this, &CIdentifyDlg::OnWriteMameSet);
}

bool CIdentifyDlg::OnInitDialog() {
    // Must come first: the lines and the button's state are read from the report it makes.
    // Clearing the list keeps a repeated call from doubling the lines.
    m_content.Identify();
    m_reportList->clear();
    for (const std::string& strLine : m_content.GetLines()) {
        m_reportList->addItem(QString::fromStdString(strLine));
    }
    m_writeMameButton->setEnabled(m_content.CanWriteMameSet());
    return CDialog::OnInitDialog();
}

void CIdentifyDlg::ShowModeless() {
    // Called by hand, since show() alone would leave the list empty.
    OnInitDialog();
    show();
    raise();
    activateWindow();
}

void CIdentifyDlg::OnWriteMameSet() {
    const std::filesystem::path dir = m_fnAskFolder(
        this, QString::fromStdString(StripButtonText(m_writeMameButton->text().toStdString())));
    if (dir.empty()) {
        return;
    }
    const CMameSetMessage message = m_content.WriteMameSet(dir);
    QMessageBox box(message.bWarning ? QMessageBox::Warning : QMessageBox::NoIcon,
                    QString::fromUtf8(LoadResString(AFX_IDS_APP_TITLE)),
                    QString::fromStdString(message.strText), QMessageBox::Ok, this);
    box.exec();
}
