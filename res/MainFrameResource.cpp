/*
 * Holds the main window's menu, accelerators and toolbar as constant tables and hands them out as
 * spans. The menu rows carry both languages; CLanguageMenu picks one text per row and builds the
 * single-language form that callers see. Both menus are built on the first request and live until
 * the program ends, so the returned spans can be kept.
 */
#include "res/MainFrameResource.h"

#include "res/Resource.h"

#include <vector>

namespace {

// A menu's text in Japanese, then in English.
struct CMenuRow {
    int nId;
    const char* pszJapanese;
    const char* pszEnglish;
};

// A top-level menu with its rows; items refers to one of the static arrays below and does not own
// it.
struct CPopupRow {
    const char* pszJapanese;
    const char* pszEnglish;
    std::span<const CMenuRow> items;
};

constexpr CMenuRow s_fileMenu[] = {
    {ID_CHOOSE_FOLDER, "出力フォルダの選択(&O)...", "Choose &Output Folder..."},
    {ID_SEPARATOR, nullptr, nullptr},
    {ID_APP_EXIT, "Veltrinの終了(&X)", "E&xit Veltrin"},
};

constexpr CMenuRow s_transferMenu[] = {
    {ID_SEND_PROGRAM, "プログラムの送信(&S)...", "&Send Program..."},
    {ID_SEPARATOR, nullptr, nullptr},
    {ID_RECEIVE_ROM, "ROMの受信(&R)...", "&Receive ROMs..."},
    {ID_IDENTIFY_DUMP, "ROMの鑑定(&I)...", "&Identify ROMs..."},
    {ID_SEPARATOR, nullptr, nullptr}, // the check only looks at the line
    {ID_CHECK_LINK, "回線のチェック(&L)...", "Check &Line..."},
    {ID_COMM_SETTINGS, "通信の設定(&C)...", "&Communication Settings..."},
};

constexpr CMenuRow s_viewMenu[] = {
    {ID_VIEW_TOOLBAR, "ツールバー(&T)", "&Toolbar"},
    {ID_VIEW_STATUS_BAR, "ステータスバー(&S)", "&Status Bar"},
};

constexpr CMenuRow s_helpMenu[] = {
    {ID_APP_ABOUT, "Veltrin のバージョン情報(&A)...", "&About Veltrin..."},
};

constexpr CPopupRow s_mainMenu[] = {
    {"ファイル(&F)", "&File", s_fileMenu},
    {"送受信(&S)", "&Transfer", s_transferMenu},
    {"表示(&V)", "&View", s_viewMenu},
    {"ヘルプ(&H)", "&Help", s_helpMenu},
};

constexpr CAccelerator s_accelerators[] = {
    {"F6", ID_NEXT_PANE},
    {"Shift+F6", ID_PREV_PANE},
};

// The second number is the image's place in the strip. A separator has no image and takes -1, so
// the images count on without a gap: 0, 1, then 2.
constexpr CToolbarButton s_toolbar[] = {
    {ID_SEND_PROGRAM, 0},
    {ID_RECEIVE_ROM, 1},
    {ID_SEPARATOR, -1},
    {ID_APP_ABOUT, 2},
};

// The menu in one language, built once from the rows.
class CLanguageMenu {
public:
    explicit CLanguageMenu(UiLanguage nLanguage) {
        m_items.reserve(std::size(s_mainMenu));
        for (const CPopupRow& popup : s_mainMenu) {
            std::vector<CMenuItem>& items = m_items.emplace_back();
            for (const CMenuRow& row : popup.items) {
                items.push_back({row.nId, ChooseText(nLanguage, row.pszJapanese, row.pszEnglish)});
            }
            // The span is taken after the last push_back, since a growing vector would move its
            // items and leave the span dangling.
            m_popups.push_back({ChooseText(nLanguage, popup.pszJapanese, popup.pszEnglish), items});
        }
    }

    std::span<const CMenuPopup> GetPopups() const { return m_popups; }

private:
    std::vector<std::vector<CMenuItem>> m_items; // reserved: the popups' spans stay valid
    std::vector<CMenuPopup> m_popups;
};

} // namespace

// The function-local statics are built once, whichever language is asked for first; later calls
// just choose between them.
std::span<const CMenuPopup> GetMainMenu(UiLanguage nLanguage) {
    static const CLanguageMenu s_japanese(UiLanguage::Japanese);
    static const CLanguageMenu s_english(UiLanguage::English);
    return (nLanguage == UiLanguage::Japanese ? s_japanese : s_english).GetPopups();
}

// Reads the language on each call, so a menu fetched earlier keeps its old texts after
// SetResLanguage.
std::span<const CMenuPopup> GetMainMenu() {
    return GetMainMenu(GetResLanguage());
}
std::span<const CAccelerator> GetAccelerators() {
    return s_accelerators;
}
std::span<const CToolbarButton> GetToolbarButtons() {
    return s_toolbar;
}
