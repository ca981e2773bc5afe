#include "res/DialogTemplate.h"

#include "res/Resource.h"

namespace {

using enum DialogControlKind;

constexpr const char* PROPORTIONAL_FACE = "ＭＳ Ｐゴシック";

constexpr CDialogControl s_aboutBox[] = {
    {Icon, IDC_STATIC, nullptr, 10, 10, 20, 20, 0, {}},
    {Label, IDC_VERSION, "Veltrin Ver. ", 40, 10, 119, 8, 0, {}},
    {DefPushButton, IDOK, "OK", 178, 7, 32, 14, DS_TABSTOP, {}},
};

constexpr CDialogControl s_sendProgress[] = {
    {Label, IDC_STATIC, "プログラム送信ちう...", 10, 5, 70, 8, 0, {}},
    {Progress, IDC_PROGRESS, nullptr, 5, 20, 70, 14, 0, {}},
    {PushButton, IDCANCEL, "ちうし", 20, 40, 39, 14, DS_TABSTOP, {}},
};

constexpr CDialogControl s_receiveProgress[] = {
    {Label, IDC_STATIC, "データ受信ちう...", 15, 5, 60, 8, 0, {}},
    {Progress, IDC_PROGRESS, nullptr, 5, 20, 70, 14, 0, {}},
    {PushButton, IDCANCEL, "ちうし", 20, 40, 39, 14, DS_TABSTOP, {}},
};

constexpr const char* s_ports[] = {"COM1", "COM2", "COM3", "COM4"};
constexpr const char* s_baudRates[] = {"1200", "2400", "4800", "9600", "19200"};

constexpr CDialogControl s_commSettings[] = {
    {DefPushButton, IDOK, "OK", 105, 5, 39, 14, DS_TABSTOP, {}},
    {PushButton, IDCANCEL, "ｷｬﾝｾﾙ", 105, 22, 39, 14, DS_TABSTOP, {}},
    {Label, IDC_STATIC, "ポート(&P):", 5, 5, 35, 8, 0, {}},
    {ComboBox, IDC_PORT, nullptr, 5, 15, 40, 80, DS_TABSTOP, s_ports},
    {Label, IDC_STATIC, "ボーレート(&B):", 50, 5, 45, 8, 0, {}},
    {ComboBox, IDC_BAUD_RATE, nullptr, 50, 14, 50, 80, DS_TABSTOP, s_baudRates},
};

constexpr CDialogControl s_romSelect[] = {
    {DefPushButton, IDOK, "OK", 130, 5, 40, 14, DS_TABSTOP, {}},
    {PushButton, IDCANCEL, "ｷｬﾝｾﾙ", 130, 20, 40, 14, DS_TABSTOP, {}},
    {Label, IDC_STATIC, "種類(&K):", 5, 5, 30, 8, 0, {}},
    {ListBox, IDC_KIND_LIST, nullptr, 5, 15, 45, 35, DS_TABSTOP, {}},
    {Label, IDC_STATIC, "ファイル(&F):", 60, 5, 40, 8, 0, {}},
    {ListBox, IDC_FILE_LIST, nullptr, 60, 15, 65, 85, DS_TABSTOP | DS_MULTISEL | DS_VSCROLL, {}},
};

constexpr CDialogControl s_identify[] = {
    {ListBox, IDC_REPORT_LIST, nullptr, 5, 5, 390, 160, DS_TABSTOP | DS_VSCROLL | DS_HSCROLL, {}},
    {PushButton, IDC_WRITE_MAME, "MAMEセットを書き出す(&M)...", 5, 170, 100, 14, DS_TABSTOP, {}},
    {DefPushButton, IDOK, "閉じる", 355, 170, 40, 14, DS_TABSTOP, {}},
};

constexpr CDialogControl s_linkCheck[] = {
    {Label, IDC_STATIC, "回線をチェックしているでおさる...", 10, 8, 150, 8, 0, {}},
    {PushButton, IDCANCEL, "ｷｬﾝｾﾙ", 65, 24, 40, 14, DS_TABSTOP, {}},
};

constexpr CDialogTemplate s_templates[] = {
    {IDD_ABOUTBOX, "バージョン情報(Veltrin)", 9, PROPORTIONAL_FACE, 216, 40, s_aboutBox},
    {IDD_SEND_PROGRESS, "プログラム送信", 9, PROPORTIONAL_FACE, 82, 58, s_sendProgress},
    {IDD_RECEIVE_PROGRESS, "データ送信", 9, PROPORTIONAL_FACE, 82, 58, s_receiveProgress},
    {IDD_COMM_SETTINGS, "通信パラメータの設定", 9, PROPORTIONAL_FACE, 152, 43, s_commSettings},
    {IDD_ROM_SELECT, "ROMの読み出し", 9, PROPORTIONAL_FACE, 176, 104, s_romSelect},
    {IDD_IDENTIFY, "ROMの鑑定", 9, PROPORTIONAL_FACE, 400, 189, s_identify},
    {IDD_LINK_CHECK, "回線のチェック", 9, PROPORTIONAL_FACE, 170, 44, s_linkCheck},
};

} // namespace

const CDialogTemplate* FindDialogTemplate(int nId) {
    for (const CDialogTemplate& dlg : s_templates) {
        if (dlg.nId == nId) {
            return &dlg;
        }
    }
    return nullptr;
}
