#include "res/DialogTemplate.h"

#include "res/Resource.h"

#include <vector>

namespace {

using enum DialogControlKind;

// The face the Japanese dialogs ask for by name; the English ones take the
// system's (SYSTEM_DIALOG_FACE).
constexpr const char* PROPORTIONAL_FACE = "ＭＳ Ｐゴシック";

// A control with its text in Japanese, then in English. One place and size
// holds both texts.
struct CControlRow {
    DialogControlKind nKind;
    int nId;
    const char* pszJapanese;
    const char* pszEnglish;
    int x, y, cx, cy;
    unsigned nStyle;
    std::span<const char* const> items;
};

struct CTemplateRow {
    int nId;
    const char* pszJapanese;
    const char* pszEnglish;
    int cx, cy;
    std::span<const CControlRow> controls;
};

constexpr CControlRow s_aboutBox[] = {
    {Icon, IDC_STATIC, nullptr, nullptr, 10, 10, 20, 20, 0, {}},
    {Label, IDC_VERSION, "Veltrin Ver. ", "Veltrin Ver. ", 40, 10, 119, 8, 0, {}},
    {DefPushButton, IDOK, "OK", "OK", 178, 7, 32, 14, DS_TABSTOP, {}},
};

constexpr CControlRow s_sendProgress[] = {
    {Label, IDC_STATIC, "プログラム送信ちう...", "Sending the program...", 10, 5, 100, 8, 0, {}},
    {Progress, IDC_PROGRESS, nullptr, nullptr, 5, 20, 110, 14, 0, {}},
    {PushButton, IDCANCEL, "ちうし", "Cancel", 40, 40, 40, 14, DS_TABSTOP, {}},
};

// The figures line holds "45/45 blocks  23040/23040 bytes  100%  1.2 KB/s  1:02:03 left"
// in either language.
constexpr CControlRow s_receiveProgress[] = {
    {Label, IDC_HEADING, "データ受信ちう...", "Receiving data...", 15, 5, 200, 8, 0, {}},
    {Progress, IDC_PROGRESS, nullptr, nullptr, 5, 20, 240, 14, 0, {}},
    {Label, IDC_FIGURES, nullptr, nullptr, 5, 39, 240, 8, 0, {}},
    {Label, IDC_SILENCE, nullptr, nullptr, 5, 51, 240, 8, 0, {}},
    {PushButton,
     IDC_CHECK_LINE,
     "回線のチェック",
     "Check the line",
     65,
     65,
     60,
     14,
     DS_TABSTOP,
     {}},
    {PushButton, IDCANCEL, "ちうし", "Cancel", 130, 65, 40, 14, DS_TABSTOP, {}},
};

constexpr const char* s_ports[] = {"COM1", "COM2", "COM3", "COM4"};
constexpr const char* s_baudRates[] = {"1200", "2400", "4800", "9600", "19200"};

constexpr CControlRow s_commSettings[] = {
    {DefPushButton, IDOK, "OK", "OK", 115, 5, 39, 14, DS_TABSTOP, {}},
    {PushButton, IDCANCEL, "ｷｬﾝｾﾙ", "Cancel", 115, 22, 39, 14, DS_TABSTOP, {}},
    {Label, IDC_STATIC, "ポート(&P):", "&Port:", 5, 5, 40, 8, 0, {}},
    {ComboBox, IDC_PORT, nullptr, nullptr, 5, 15, 40, 80, DS_TABSTOP, s_ports},
    {Label, IDC_STATIC, "ボーレート(&B):", "&Speed (bit/s):", 50, 5, 60, 8, 0, {}},
    {ComboBox, IDC_BAUD_RATE, nullptr, nullptr, 50, 14, 50, 80, DS_TABSTOP, s_baudRates},
};

constexpr CControlRow s_romSelect[] = {
    {DefPushButton, IDOK, "OK", "OK", 130, 5, 40, 14, DS_TABSTOP, {}},
    {PushButton, IDCANCEL, "ｷｬﾝｾﾙ", "Cancel", 130, 20, 40, 14, DS_TABSTOP, {}},
    {Label, IDC_STATIC, "種類(&K):", "&Kind:", 5, 5, 45, 8, 0, {}},
    {ListBox, IDC_KIND_LIST, nullptr, nullptr, 5, 15, 45, 35, DS_TABSTOP, {}},
    {Label, IDC_STATIC, "ファイル(&F):", "&Files:", 60, 5, 60, 8, 0, {}},
    {ListBox,
     IDC_FILE_LIST,
     nullptr,
     nullptr,
     60,
     15,
     65,
     85,
     DS_TABSTOP | DS_MULTISEL | DS_VSCROLL,
     {}},
};

constexpr CControlRow s_identify[] = {
    {ListBox,
     IDC_REPORT_LIST,
     nullptr,
     nullptr,
     5,
     5,
     390,
     160,
     DS_TABSTOP | DS_VSCROLL | DS_HSCROLL,
     {}},
    {PushButton,
     IDC_WRITE_MAME,
     "MAMEセットを書き出す(&M)...",
     "Write &MAME Set...",
     5,
     170,
     100,
     14,
     DS_TABSTOP,
     {}},
    {DefPushButton, IDOK, "閉じる", "Close", 355, 170, 40, 14, DS_TABSTOP, {}},
};

constexpr CControlRow s_linkCheck[] = {
    {Label,
     IDC_STATIC,
     "回線をチェックしているでおさる...",
     "Checking the line...",
     10,
     8,
     150,
     8,
     0,
     {}},
    {PushButton, IDCANCEL, "ｷｬﾝｾﾙ", "Cancel", 65, 24, 40, 14, DS_TABSTOP, {}},
};

constexpr CTemplateRow s_templates[] = {
    {IDD_ABOUTBOX, "バージョン情報(Veltrin)", "About Veltrin", 216, 40, s_aboutBox},
    {IDD_SEND_PROGRESS, "プログラム送信", "Send Program", 120, 58, s_sendProgress},
    {IDD_RECEIVE_PROGRESS, "データ送信", "Receive ROMs", 250, 84, s_receiveProgress},
    {IDD_COMM_SETTINGS, "通信パラメータの設定", "Communication Settings", 160, 43, s_commSettings},
    {IDD_ROM_SELECT, "ROMの読み出し", "Choose ROMs", 176, 104, s_romSelect},
    {IDD_IDENTIFY, "ROMの鑑定", "Identify ROMs", 400, 189, s_identify},
    {IDD_LINK_CHECK, "回線のチェック", "Check Line", 170, 44, s_linkCheck},
};

// Every template in one language, built once from the rows.
class CLanguageTemplates {
public:
    explicit CLanguageTemplates(UiLanguage nLanguage) {
        m_controls.reserve(std::size(s_templates));
        for (const CTemplateRow& row : s_templates) {
            std::vector<CDialogControl>& controls = m_controls.emplace_back();
            for (const CControlRow& ctrl : row.controls) {
                controls.push_back({ctrl.nKind, ctrl.nId,
                                    ChooseText(nLanguage, ctrl.pszJapanese, ctrl.pszEnglish),
                                    ctrl.x, ctrl.y, ctrl.cx, ctrl.cy, ctrl.nStyle, ctrl.items});
            }
            m_templates.push_back({row.nId, ChooseText(nLanguage, row.pszJapanese, row.pszEnglish),
                                   DIALOG_POINT_SIZE,
                                   ChooseText(nLanguage, PROPORTIONAL_FACE, SYSTEM_DIALOG_FACE),
                                   row.cx, row.cy, controls});
        }
    }

    const CDialogTemplate* Find(int nId) const {
        for (const CDialogTemplate& dlg : m_templates) {
            if (dlg.nId == nId) {
                return &dlg;
            }
        }
        return nullptr;
    }

private:
    static constexpr int DIALOG_POINT_SIZE = 9;

    std::vector<std::vector<CDialogControl>> m_controls; // reserved: the spans stay valid
    std::vector<CDialogTemplate> m_templates;
};

} // namespace

const CDialogTemplate* FindDialogTemplate(int nId, UiLanguage nLanguage) {
    static const CLanguageTemplates s_japanese(UiLanguage::Japanese);
    static const CLanguageTemplates s_english(UiLanguage::English);
    return (nLanguage == UiLanguage::Japanese ? s_japanese : s_english).Find(nId);
}

const CDialogTemplate* FindDialogTemplate(int nId) {
    return FindDialogTemplate(nId, GetResLanguage());
}
