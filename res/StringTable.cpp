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
    {IDS_JOURNAL_HELD, "前回の受信の %1 ブロックが残っているでおさる\n%2"},
    {IDS_JOURNAL_DAMAGED,
     "ブロックの記録が壊れているでおさる\n%1\n記録を捨ててやり直すでおさるか？"},
    {IDS_JOURNAL_UNUSABLE, "ブロックの記録は使えまへんがな(;_;) 記録なしで続けるでおさる\n%1"},
    {IDS_JOURNAL_OTHER_MACHINE,
     "%1 には別のマシンのブロックが残っているでおさる\n捨てて受信し直すでおさるか？"},
    {IDS_JOURNAL_CHECK_FAILED, "残っているブロックを確かめられなかったでおさる\n%1"},
    {IDS_JOURNAL_TARGET_ABORTED, "相手のマシンが中止したでおさる"},
    {IDS_JOURNAL_APPEND_FAILED, "ブロックを記録できなかったでおさる。記録なしで続けるでおさる\n%1"},
    {IDS_JOURNAL_COMPACT_FAILED, "ブロックの記録を整理できなかったでおさる\n%1"},
    {IDS_JOURNAL_TORN, "途中で切れた最後のブロックは、もう一度受信するでおさる\n%1"},
    {IDS_JOURNAL_CHECKING, "残っているブロックを確かめているでおさる"},
    {IDS_AREA_ABSENT, "このダンプにはないでおさる"},
    {IDS_AREA_BLANK, "ROMがないでおさる(全バイト同じ値)"},
    {IDS_AREA_UNKNOWN, "既知のダンプと一致しないでおさる(表にない版か、読み損ない)"},
    {IDS_AREA_NOT_IN_SET, "既知のダンプと一致しないでおさる(%1 のセットにはないROM)"},
    {IDS_MATCH_FILE, "%1 の %2"},
    {IDS_MATCH_CARRIED_DISK, "%1 が積むディスクROM"},
    {IDS_MATCH_FIRST_2KB, "先頭2KBが %1"},
    {IDS_MACHINE_ONE, "機種: %1 (MAMEセット %2)"},
    {IDS_MACHINE_SEVERAL, "機種: %1 のどれか(このダンプでは見分けられないでおさる)"},
    {IDS_MACHINE_MIXED, "機種: 不明。違う機種のROMが混ざっているでおさる: %1"},
    {IDS_MACHINE_UNKNOWN, "機種: 不明(既知の機種のROMと一致しないでおさる)"},
    {IDS_WARN_SAME_BYTE,
     "警告: %1 は全バイト %2h でおさる。ROMがないか、バンクが切り替わってないでおさる"},
    {IDS_WARN_NO_LEVEL2_KANJI,
     "警告: %1 は全バイト FFh。第2水準漢字ROMのない機種で、KANJI2.ROMは使えないでおさる"},
    {IDS_WARN_MIRRORED,
     "警告: %1 は %2バイトごとに同じ内容でおさる。小さいROMの写しか、アドレス線の不良でおさる"},
    {IDS_WARN_IDENTICAL, "警告: %1 が %2 と同じでおさる。切り替えが効いてないでおさる"},
    {IDS_MAME_LACKS, "MAMEセットに足りないもの:"},
    {IDS_MAME_NO_DISK_UNIT, "ディスクユニットのROM: %1 のディスクユニットが表にないでおさる"},
    {IDS_MAME_NO_BLOCK, "PC-8801のブロックにはないROMでおさる"},
    {IDS_MAME_WRITTEN, "MAMEセット %1 を %2 に書き出したでおさる:"},
    {IDS_MAME_FILE_ERROR, "エラー：%1 に書き込めないでおさる: %2"},
    {ID_SEND_PROGRAM, "プログラムを送信するでおさる\nプログラム送信"},
    {ID_RECEIVE_ROM, "ROMを受信するでおさる\nROM受信"},
    {ID_IDENTIFY_DUMP, "受信したROMが何かを鑑定するでおさる\nROMの鑑定"},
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
