#include "res/MainFrameResource.h"

#include "res/Resource.h"

namespace {

constexpr CMenuItem s_fileMenu[] = {
    {ID_APP_EXIT, "Veltrinの終了(&X)"},
};

constexpr CMenuItem s_transferMenu[] = {
    {ID_SEND_PROGRAM, "プログラムの送信(&S)..."},
    {ID_SEPARATOR, nullptr},
    {ID_RECEIVE_ROM, "ROMの受信(&R)..."},
    {ID_IDENTIFY_DUMP, "ROMの鑑定(&I)..."},
    {ID_SEPARATOR, nullptr}, // the check only looks at the line
    {ID_CHECK_LINK, "回線のチェック(&L)..."},
};

constexpr CMenuItem s_viewMenu[] = {
    {ID_VIEW_TOOLBAR, "ツールバー(&T)"},
    {ID_VIEW_STATUS_BAR, "ステータスバー(&S)"},
};

constexpr CMenuItem s_helpMenu[] = {
    {ID_APP_ABOUT, "Veltrin のバージョン情報(&A)..."},
};

constexpr CMenuPopup s_mainMenu[] = {
    {"ファイル(&F)", s_fileMenu},
    {"送受信(&S)", s_transferMenu},
    {"表示(&V)", s_viewMenu},
    {"ヘルプ(&H)", s_helpMenu},
};

constexpr CAccelerator s_accelerators[] = {
    {"F6", ID_NEXT_PANE},
    {"Shift+F6", ID_PREV_PANE},
};

constexpr CToolbarButton s_toolbar[] = {
    {ID_SEND_PROGRAM, 0},
    {ID_RECEIVE_ROM, 1},
    {ID_SEPARATOR, -1},
    {ID_APP_ABOUT, 2},
};

} // namespace

std::span<const CMenuPopup> GetMainMenu() {
    return s_mainMenu;
}
std::span<const CAccelerator> GetAccelerators() {
    return s_accelerators;
}
std::span<const CToolbarButton> GetToolbarButtons() {
    return s_toolbar;
}
