#include "res/Dialog.h"

#include "res/DialogTemplate.h"
#include "res/Resource.h"
#include "res/ResourceFont.h"
#include "res/ResourceImages.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

namespace {

// Rounded like the platform's own unit conversion.
int MulDiv(int nValue, int nMul, int nDiv) {
    return (nValue * nMul + nDiv / 2) / nDiv;
}

QWidget* CreateControl(const CDialogControl& ctrl, QWidget* pParent) {
    switch (ctrl.nKind) {
    case DialogControlKind::DefPushButton:
    case DialogControlKind::PushButton: {
        auto* pButton = new QPushButton(QString::fromUtf8(ctrl.pszText), pParent);
        pButton->setDefault(ctrl.nKind == DialogControlKind::DefPushButton);
        return pButton;
    }
    case DialogControlKind::Label:
        return new QLabel(QString::fromUtf8(ctrl.pszText), pParent);
    case DialogControlKind::ListBox: {
        auto* pList = new QListWidget(pParent);
        pList->setSelectionMode((ctrl.nStyle & DS_MULTISEL) != 0
                                    ? QAbstractItemView::MultiSelection
                                    : QAbstractItemView::SingleSelection);
        pList->setVerticalScrollBarPolicy((ctrl.nStyle & DS_VSCROLL) != 0 ? Qt::ScrollBarAsNeeded
                                                                          : Qt::ScrollBarAlwaysOff);
        pList->setHorizontalScrollBarPolicy(
            (ctrl.nStyle & DS_HSCROLL) != 0 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        return pList;
    }
    case DialogControlKind::ComboBox: {
        auto* pCombo = new QComboBox(pParent);
        for (const char* pszItem : ctrl.items) {
            pCombo->addItem(QString::fromUtf8(pszItem));
        }
        return pCombo;
    }
    case DialogControlKind::Progress: {
        auto* pProgress = new QProgressBar(pParent);
        pProgress->setRange(0, 100);
        pProgress->setValue(0);
        pProgress->setTextVisible(false);
        return pProgress;
    }
    case DialogControlKind::Icon: {
        auto* pIcon = new QLabel(pParent);
        pIcon->setPixmap(GetAppIcon().pixmap(32, 32));
        return pIcon;
    }
    }
    return nullptr;
}

} // namespace

QSize GetDialogBaseUnits(const QFontMetrics& metrics) {
    const int nLetters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(nLetters / 26 + 1) / 2, metrics.height()};
}

QRect MapDialogRect(const QRect& rcDialogUnits, const QSize& baseUnits) {
    const int nBaseX = baseUnits.width();
    const int nBaseY = baseUnits.height();
    return {MulDiv(rcDialogUnits.x(), nBaseX, 4), MulDiv(rcDialogUnits.y(), nBaseY, 8),
            MulDiv(rcDialogUnits.width(), nBaseX, 4), MulDiv(rcDialogUnits.height(), nBaseY, 8)};
}

CDialog::CDialog(int nIDTemplate, QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    const CDialogTemplate* pTemplate = FindDialogTemplate(nIDTemplate);
    Q_ASSERT(pTemplate != nullptr);
    CreateControls(*pTemplate);
}

CDialog::~CDialog() = default;

void CDialog::CreateControls(const CDialogTemplate& tmpl) {
    setWindowTitle(QString::fromUtf8(tmpl.pszCaption));
    setFont(MakeResourceFont(tmpl.pszFace, tmpl.nPointSize));
    const QSize baseUnits = GetDialogBaseUnits(QFontMetrics(font()));
    setFixedSize(MapDialogRect(QRect(0, 0, tmpl.cx, tmpl.cy), baseUnits).size());

    QLabel* pPendingLabel = nullptr; // a label whose mnemonic awaits its control
    for (const CDialogControl& ctrl : tmpl.controls) {
        QWidget* pControl = CreateControl(ctrl, this);
        QRect rc = MapDialogRect(QRect(ctrl.x, ctrl.y, ctrl.cx, ctrl.cy), baseUnits);
        if (ctrl.nKind == DialogControlKind::ComboBox) {
            // The template's height is that of the open list; closed, the box
            // is as high as its font needs.
            rc.setHeight(pControl->sizeHint().height());
        } else if (ctrl.nKind == DialogControlKind::Icon) {
            rc.setSize(QSize(32, 32)); // the icon keeps its own size
        }
        pControl->setGeometry(rc);
        if ((ctrl.nStyle & DS_TABSTOP) == 0) {
            pControl->setFocusPolicy(Qt::NoFocus);
        }
        if ((ctrl.nStyle & DS_TABSTOP) != 0 && pPendingLabel != nullptr) {
            pPendingLabel->setBuddy(pControl);
            pPendingLabel = nullptr;
        }
        if (ctrl.nKind == DialogControlKind::Label) {
            pPendingLabel = static_cast<QLabel*>(pControl);
        }
        m_controls.emplace_back(ctrl.nId, pControl);
    }

    // The two standard buttons end the dialog through OnOK and OnCancel.
    if (auto* pOk = GetDlgItem<QPushButton>(IDOK)) {
        connect(pOk, &QPushButton::clicked, this, &CDialog::accept);
    }
    if (auto* pCancel = GetDlgItem<QPushButton>(IDCANCEL)) {
        connect(pCancel, &QPushButton::clicked, this, &CDialog::reject);
    }
}

QWidget* CDialog::GetDlgItem(int nId) const {
    for (const auto& [nControlId, pControl] : m_controls) {
        if (nControlId == nId) {
            return pControl;
        }
    }
    return nullptr;
}

void CDialog::WidenControl(int nId, int nWidth) {
    QWidget* pWidened = GetDlgItem(nId);
    const int nGrowth = nWidth - pWidened->width();
    if (nGrowth <= 0) {
        return;
    }
    const int nOldRight = pWidened->geometry().right();
    for (const auto& [nControlId, pControl] : m_controls) {
        if (pControl->x() > nOldRight) {
            pControl->move(pControl->x() + nGrowth, pControl->y());
        }
    }
    pWidened->resize(nWidth, pWidened->height());
    setFixedSize(width() + nGrowth, height());
}

int CDialog::DoModal() {
    OnInitDialog();
    return exec();
}

bool CDialog::OnInitDialog() {
    UpdateData(false);
    // The first control reached with Tab starts with the focus.
    for (const auto& [nId, pControl] : m_controls) {
        if (pControl->focusPolicy() != Qt::NoFocus) {
            pControl->setFocus();
            break;
        }
    }
    return true;
}

void CDialog::DoDataExchange(bool) {}

void CDialog::OnOK() {
    UpdateData(true);
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}
