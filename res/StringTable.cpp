#include "res/StringTable.h"

#include "res/Resource.h"

namespace {

struct CStringEntry {
    int nId;
    const char* pszText;
};

constexpr CStringEntry s_strings[] = {
    {AFX_IDS_APP_TITLE, "Veltrin"},
    {AFX_IDS_IDLEMESSAGE, "ﾚﾃﾞｨ"},
    {IDS_PORT_UNUSABLE, "指定されたポートは使えまへんがな(;_;)"},
    {IDS_VIRTUAL_TARGET, "仮想PC-8801 (%1)"},
    {IDS_NO_ANSWER, "応答なしでおさる。速度とローダーを確かめ、回線のチェックをするでおさる"},
    {ID_SEND_PROGRAM, "プログラムを送信するでおさる\nプログラム送信"},
    {ID_RECEIVE_ROM, "ROMを受信するでおさる\nROM受信"},
    {ID_CHECK_LINK, "回線がつながっているかチェックするでおさる\n回線のチェック"},
    {ID_APP_ABOUT, "プログラムの情報、バージョンそして著作権を表示\nバージョン情報"},
    {ID_APP_EXIT, "Veltrinを終了\n終了"},
    {ID_NEXT_PANE, "次のウィンドウに切り替える\n次のペイン"},
    {ID_PREV_PANE, "前のウィンドウに切り替える\n前のペイン"},
    {ID_VIEW_TOOLBAR, "ツールバーの表示/非表示\nツールバーの表示切り替え"},
    {ID_VIEW_STATUS_BAR, "ステータスバーの表示/非表示\nステータスバーの表示切り替え"},
    {ID_INDICATOR_CAPS, "CAP"},
    {ID_INDICATOR_NUM, "NUM"},
    {ID_INDICATOR_SCRL, "SCRL"},
    {ID_INDICATOR_KANA, "カナ"},
};

} // namespace

const char* LoadResString(int id) {
    for (const CStringEntry& entry : s_strings) {
        if (entry.nId == id) {
            return entry.pszText;
        }
    }
    return nullptr;
}
