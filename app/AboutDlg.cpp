#include "app/AboutDlg.h"

#include "res/Resource.h"

#include "VeltrinVersion.h"

#include <QLabel>

CAboutDlg::CAboutDlg(QWidget* pParent) : CDialog(IDD_ABOUTBOX, pParent) {}

bool CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The version comes from the build, the same data the core reports.
    auto* pVersion = GetDlgItem<QLabel>(IDC_VERSION);
    pVersion->setText(pVersion->text() + QStringLiteral(VELTRIN_VERSION_TEXT));
    return true;
}
