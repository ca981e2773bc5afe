#include "app/MainFrame.h"

#include "app/LockKeyState.h"
#include "res/MainFrameResource.h"
#include "res/Resource.h"
#include "res/ResourceImages.h"
#include "res/StringTable.h"

#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace {

// How often the lock-key panes look at the keyboard.
constexpr int INDICATOR_INTERVAL_MS = 250;

constexpr int s_indicatorIds[] = {ID_INDICATOR_KANA, ID_INDICATOR_CAPS, ID_INDICATOR_NUM,
                                  ID_INDICATOR_SCRL};

QString GetResString(int nId) {
    return QString::fromUtf8(LoadResString(nId));
}

// The prompt and the tooltip of a command, separated by "\n" in the table.
std::pair<QString, QString> GetCommandTexts(int nId) {
    const QString strText = GetResString(nId);
    const qsizetype nBreak = strText.indexOf(QLatin1Char('\n'));
    if (nBreak < 0) {
        return {strText, QString()};
    }
    return {strText.left(nBreak), strText.mid(nBreak + 1)};
}

} // namespace

CMainFrame::CMainFrame() {
    setWindowTitle(GetResString(AFX_IDS_APP_TITLE));
    setWindowIcon(GetAppIcon());
    OnCreate();
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::OnCreate() {
    CreateToolBar();
    CreateMenu();
    CreateStatusBar();

    // The window has a single pane, so the pane-switching keys have nowhere
    // to go: they are taken and do nothing.
    for (const CAccelerator& accel : GetAccelerators()) {
        QAction* pAction = CreateCommand(accel.nId, nullptr);
        pAction->setShortcut(QKeySequence(QString::fromLatin1(accel.pszKey)));
        addAction(pAction);
    }

    connect(GetCommand(ID_APP_EXIT), &QAction::triggered, this, &QWidget::close);
}

QAction* CMainFrame::CreateCommand(int nId, const char* pszText) {
    auto it = m_commands.find(nId);
    if (it != m_commands.end()) {
        return it->second;
    }
    auto* pAction = new QAction(pszText != nullptr ? QString::fromUtf8(pszText) : QString(), this);
    const auto [strPrompt, strTip] = GetCommandTexts(nId);
    pAction->setStatusTip(strPrompt);
    pAction->setToolTip(strTip);
    m_commands.emplace(nId, pAction);
    return pAction;
}

void CMainFrame::CreateMenu() {
    for (const CMenuPopup& popup : GetMainMenu()) {
        QMenu* pMenu = menuBar()->addMenu(QString::fromUtf8(popup.pszText));
        for (const CMenuItem& item : popup.items) {
            if (item.nId == ID_SEPARATOR) {
                pMenu->addSeparator();
                continue;
            }
            QAction* pAction = GetCommand(item.nId);
            if (pAction != nullptr) {
                pAction->setText(QString::fromUtf8(item.pszText)); // a bar's own toggle
            } else {
                pAction = CreateCommand(item.nId, item.pszText);
            }
            pMenu->addAction(pAction);
        }
    }
}

void CMainFrame::CreateToolBar() {
    m_wndToolBar = new QToolBar(this);
    m_wndToolBar->setObjectName(QStringLiteral("toolbar"));
    m_wndToolBar->setIconSize(QSize(TOOLBAR_IMAGE_WIDTH, TOOLBAR_IMAGE_HEIGHT));
    m_wndToolBar->setMovable(true);
    m_wndToolBar->setFloatable(true);
    m_wndToolBar->setAllowedAreas(Qt::AllToolBarAreas);
    for (const CToolbarButton& button : GetToolbarButtons()) {
        if (button.nId == ID_SEPARATOR) {
            m_wndToolBar->addSeparator();
            continue;
        }
        QAction* pAction = CreateCommand(button.nId, nullptr);
        pAction->setIcon(QIcon(GetToolbarImage(button.nImage)));
        m_wndToolBar->addAction(pAction);
    }
    addToolBar(Qt::TopToolBarArea, m_wndToolBar);

    // Showing and hiding the toolbar is the toolbar's own toggle, so that the
    // check mark also follows a floating toolbar closed by the user.
    QAction* pToggle = m_wndToolBar->toggleViewAction();
    const auto [strPrompt, strTip] = GetCommandTexts(ID_VIEW_TOOLBAR);
    pToggle->setStatusTip(strPrompt);
    pToggle->setToolTip(strTip);
    m_commands.emplace(ID_VIEW_TOOLBAR, pToggle);
}

void CMainFrame::CreateStatusBar() {
    m_wndStatusBar = new QStatusBar(this);
    setStatusBar(m_wndStatusBar);
    // A normal widget gives way to prompts and comes back when they end.
    m_wndStatusBar->addWidget(new QLabel(GetResString(AFX_IDS_IDLEMESSAGE)), 1);
    for (int nId : s_indicatorIds) {
        auto* pPane = new QLabel;
        pPane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        pPane->setAlignment(Qt::AlignCenter);
        pPane->setFixedWidth(pPane->fontMetrics().horizontalAdvance(GetResString(nId)) + 10);
        m_wndStatusBar->addPermanentWidget(pPane);
        m_indicators.emplace_back(nId, pPane);
    }

    QAction* pToggle = CreateCommand(ID_VIEW_STATUS_BAR, nullptr);
    pToggle->setCheckable(true);
    pToggle->setChecked(true);
    connect(pToggle, &QAction::toggled, m_wndStatusBar, &QWidget::setVisible);

    if (ReadLockKeyState().has_value()) {
        m_pIndicatorTimer = new QTimer(this);
        connect(m_pIndicatorTimer, &QTimer::timeout, this, &CMainFrame::OnUpdateIndicators);
        m_pIndicatorTimer->start(INDICATOR_INTERVAL_MS);
        OnUpdateIndicators();
    }
}

void CMainFrame::OnUpdateIndicators() {
    const std::optional<CLockKeyState> state = ReadLockKeyState();
    for (const auto& [nId, pPane] : m_indicators) {
        bool bLit = false;
        if (state.has_value()) {
            switch (nId) {
            case ID_INDICATOR_KANA:
                bLit = state->bKana;
                break;
            case ID_INDICATOR_CAPS:
                bLit = state->bCaps;
                break;
            case ID_INDICATOR_NUM:
                bLit = state->bNum;
                break;
            case ID_INDICATOR_SCRL:
                bLit = state->bScroll;
                break;
            }
        }
        pPane->setText(bLit ? GetResString(nId) : QString());
    }
}

QAction* CMainFrame::GetCommand(int nId) const {
    auto it = m_commands.find(nId);
    return it != m_commands.end() ? it->second : nullptr;
}

QLabel* CMainFrame::GetIndicator(int nId) const {
    for (const auto& [nPaneId, pPane] : m_indicators) {
        if (nPaneId == nId) {
            return pPane;
        }
    }
    return nullptr;
}
