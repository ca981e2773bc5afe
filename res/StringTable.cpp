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
    {IDS_JOURNAL_RECREATED, "ブロックの記録が消されていたので、作り直したでおさる\n%1"},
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
    {IDS_LINK_OK, "回線は通じているでおさる。"},
    {IDS_LINK_OK_WHOLE_BLOCK, "ローダーが%1に答え、ABORTが届く前にブロックを送り終えたでおさる。"},
    {IDS_LINK_OK_ABORT_ANSWERED, "ローダーが%1に答え、ABORTにも答えたでおさる。"},
    {IDS_LINK_ROUND_TRIP, "往復時間 (要求からヘッダーまで): %1 ms"},
    {IDS_LINK_RATE_ALLOWED, "%1 bit/sでは毎秒%2文字まで"},
    {IDS_LINK_LINES_AFTER_HEADER, "ヘッダーのあとの%1行"},
    {IDS_LINK_RATE_UNMEASURED, "文字の速さ: %1は続けて届いたので測れないでおさる (%2)"},
    {IDS_LINK_RATE, "文字の速さ (%1): 毎秒%2文字 (%3、その%4 %)"},
    {IDS_LINK_RATE_TOO_FAST,
     "速度の上限より速いでおさる: この回線はシリアル回線の速さで送られていないでおさる"},
    {IDS_LINK_NO_ANSWER, "%1に%2秒待っても応答がないでおさる。"},
    {IDS_LINK_LIKELY_CAUSES, "考えられる原因 (ありそうな順):"},
    {IDS_LINK_CAUSE_LOADER,
     "1. ローダーが動いていないか、PC-8801がまだ\"Initializing...\"を表示しているでおさる。"
     "ピッ3回と\"Waiting...\"を待つか、プログラムを送信し直してRUNするでおさる。"},
    {IDS_LINK_CAUSE_HANDSHAKE,
     "2. ケーブルのハンドシェイク線 (RTSとCTS、DTRとDSR・DCD) がクロスしていないので、"
     "PC-8801が送信しないでおさる。"},
    {IDS_LINK_CAUSE_TXD_RXD,
     "3. TXDとRXDがクロスしていないでおさる。クロス (ヌルモデム) ケーブルを使うでおさる。"},
    {IDS_LINK_CAUSE_SPEED, "4. 速度が違い、PC-8801に要求が通じていないでおさる。このPCは%1 bit/s。"
                           "PC-8801のRS-232Cの設定と比べるでおさる。"},
    {IDS_LINK_MODEM_LINES, "このPCのモデム制御線:"},
    {IDS_LINK_MODEM_UNREADABLE, "CTS, DSR, DCD: 読めない (%1)"},
    {IDS_LINK_MODEM_STATE, "CTS %1, DSR %2, DCD %3 (このPCのRTS %4, DTR %5)"},
    {IDS_LINK_ON, "オン"},
    {IDS_LINK_OFF, "オフ"},
    {IDS_LINK_MODEM_ALL_OFF,
     "すべてオフ: 相手が何も出していないでおさる。PC-8801の電源が切れているか、"
     "ケーブルが抜けているか、ハンドシェイク線が配線されていないでおさる。"},
    {IDS_LINK_MODEM_ALL_ON,
     "すべてオン: 相手が出している (かケーブルで折り返している) でおさる。"
     "ハンドシェイクはよさそうなので、ローダーとTXD/RXDを確かめるでおさる。"},
    {IDS_LINK_CTS_OFF, "CTSオフ: PC-8801のRTSがこのPCに届いていないでおさる。逆向きも同じ配線なら"
                       "PC-8801にもCTSが届かず、PC-8801は送信しないでおさる。"},
    {IDS_LINK_CTS_ON, "CTSオン: PC-8801のRTSはこのPCに届いているでおさる。"},
    {IDS_LINK_DSR_AND_DCD, "DSRとDCD"},
    {IDS_LINK_DTR_MISSING,
     "%1オフ: PC-8801のDTRが届いていないでおさる。ケーブルがその対を通していないか、"
     "クロスしていないでおさる。"},
    {IDS_LINK_GARBLED, "バイトは届いたが、%1の行ではないでおさる。"},
    {IDS_LINK_RECEIVED, "受信 %1バイト: 最上位ビットが立っているもの %2、印字できないもの %3"},
    {IDS_LINK_WRONG_CHARS, "、長さは合うが文字が違う行 %1"},
    {IDS_LINK_LAST_BYTES, "最後のバイト: %1"},
    {IDS_LINK_BAD_AFTER_HEADER, "ヘッダーは正しく届いたが、そのあと%1行が壊れていたでおさる。"
                                "回線の雑音か、両側が許すぎりぎりの速度でおさる。"},
    {IDS_LINK_DATA_BITS,
     "データビット (7/8) が違うでおさる: ローダーの文字に8ビット目が立っているでおさる。"
     "このPCは%1 bit/s、データ7ビット、パリティなし、ストップ1ビット。"
     "PC-8801のRS-232Cの設定と比べるでおさる "
     "(7ビットにできないUSBアダプターでもこうなるでおさる)。"},
    {IDS_LINK_SPEED_DIFFERS, "速度が違うようでおさる: このPCは%1 bit/s。"
                             "PC-8801のRS-232Cの設定と比べ、同じ速度で開き直すでおさる。"},
    {IDS_LINK_STALLED, "回線が途中で止まったでおさる。"},
    {IDS_LINK_STALLED_IN_DATA, "ヘッダーとデータ%1行"},
    {IDS_LINK_STALLED_IN_HEADER, "ヘッダーの%1バイト"},
    {IDS_LINK_STALLED_WAITED, "%1のあと、%2秒待っても次の行が来ないでおさる。"},
    {IDS_LINK_STALLED_CAUSE,
     "PC-8801が送信をやめたでおさる: XOFFで止まっているか、ESCかSTOPが押されたか、"
     "ローダーが止まったでおさる。PC-8801の画面を見るでおさる。"},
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

std::string FormatResString(int nId, std::initializer_list<std::string> args) {
    const std::string strFormat = LoadResString(nId);
    std::string strText;
    for (std::size_t i = 0; i < strFormat.size(); ++i) {
        const bool bPlaceholder = strFormat[i] == '%' && i + 1 < strFormat.size() &&
                                  strFormat[i + 1] >= '1' &&
                                  static_cast<std::size_t>(strFormat[i + 1] - '1') < args.size();
        if (bPlaceholder) {
            strText += *(args.begin() + (strFormat[i + 1] - '1'));
            ++i;
        } else {
            strText += strFormat[i];
        }
    }
    return strText;
}
