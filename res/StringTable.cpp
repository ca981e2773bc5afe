/*
 * Keeps the application's texts as pairs of Japanese and English in one constant table and hands
 * them out by number. Lookups run through the two-argument LoadResString, which scans the table;
 * the one-argument form adds the language in use, and FormatResString and LocalizeCoreMessage
 * build on these. The first fills numbered placeholders with arguments; the second recognises a
 * Japanese message by its wording and gives it back in the language in use. The table is fixed at
 * compile time, so no call here has to come before another.
 */
#include "res/StringTable.h"

#include "res/Resource.h"

namespace {

// Each text in Japanese, then in English.
constexpr CResStringEntry s_strings[] = {
    {AFX_IDS_APP_TITLE, "Veltrin", "Veltrin"},
    {AFX_IDS_IDLEMESSAGE, "ﾚﾃﾞｨ", "Ready"},
    {IDS_PORT_UNUSABLE, "指定されたポートは使えまへんがな(;_;)", "The port chosen cannot be used."},
    {IDS_VIRTUAL_TARGET, "仮想PC-8801 (%1)", "Virtual PC-8801 (%1)"},
    {IDS_NO_ANSWER, "応答なしでおさる。速度とローダーを確かめ、回線のチェックをするでおさる",
     "No answer. Check the speed and the loader, then check the line."},
    {IDS_TRANSFER_COMPLETE, "ROMの読み込みが完了したでおさる", "The ROMs have been received."},
    {IDS_BAD_DATA, "エラー：データが不正でおさる", "Error: the data received is not valid."},
    {IDS_BAD_CHECKSUM, "エラー：チェックサムが不正でおさる", "Error: a block's checksum is wrong."},
    {IDS_PORT_FAILED, "エラー：ポートが使えなくなったでおさる",
     "Error: the port can no longer be used."},
    {IDS_SAVE_FAILED, "ﾄﾞｷｭﾒﾝﾄの保存に失敗しました。", "The file could not be saved."},
    {IDS_JOURNAL_HELD, "前回の受信の %1 ブロックが残っているでおさる\n%2",
     "%1 blocks of the last receive are kept.\n%2"},
    {IDS_JOURNAL_DAMAGED,
     "ブロックの記録が壊れているでおさる\n%1\n記録を捨ててやり直すでおさるか？",
     "The block journal is damaged.\n%1\nDiscard it and start again?"},
    {IDS_JOURNAL_UNUSABLE, "ブロックの記録は使えまへんがな(;_;) 記録なしで続けるでおさる\n%1",
     "The block journal cannot be used. Going on without it.\n%1"},
    {IDS_JOURNAL_OTHER_MACHINE,
     "%1 には別のマシンのブロックが残っているでおさる\n捨てて受信し直すでおさるか？",
     "%1 holds blocks of another machine.\nDiscard them and receive again?"},
    {IDS_JOURNAL_CHECK_FAILED, "残っているブロックを確かめられなかったでおさる\n%1",
     "The blocks kept could not be checked.\n%1"},
    {IDS_JOURNAL_TARGET_ABORTED, "相手のマシンが中止したでおさる",
     "The other machine stopped the transfer."},
    {IDS_JOURNAL_APPEND_FAILED, "ブロックを記録できなかったでおさる。記録なしで続けるでおさる\n%1",
     "A block could not be recorded. Going on without the journal.\n%1"},
    {IDS_JOURNAL_COMPACT_FAILED, "ブロックの記録を整理できなかったでおさる\n%1",
     "The block journal could not be tidied up.\n%1"},
    {IDS_JOURNAL_TORN, "途中で切れた最後のブロックは、もう一度受信するでおさる\n%1",
     "The last block was cut off; it will be received again.\n%1"},
    {IDS_JOURNAL_CHECKING, "残っているブロックを確かめているでおさる", "Checking the blocks kept"},
    {IDS_JOURNAL_RECREATED, "ブロックの記録が消されていたので、作り直したでおさる\n%1",
     "The block journal had been removed; it was made again.\n%1"},
    {IDS_AREA_ABSENT, "このダンプにはないでおさる", "not in this dump"},
    {IDS_AREA_BLANK, "ROMがないでおさる(全バイト同じ値)", "no ROM there (every byte the same)"},
    {IDS_AREA_UNKNOWN, "既知のダンプと一致しないでおさる(表にない版か、読み損ない)",
     "not a known dump (a revision the table lacks, or a bad read)"},
    {IDS_AREA_NOT_IN_SET, "既知のダンプと一致しないでおさる(%1 のセットにはないROM)",
     "not a known dump (the set of %1 lists none)"},
    {IDS_MATCH_FILE, "%1 の %2", "%2 of %1"},
    {IDS_MATCH_CARRIED_DISK, "%1 が積むディスクROM", "the disk ROM carried by %1"},
    {IDS_MATCH_FIRST_2KB, "先頭2KBが %1", "first 2 KB: %1"},
    {IDS_MACHINE_ONE, "機種: %1 (MAMEセット %2)", "Machine: %1 (MAME set %2)"},
    {IDS_MACHINE_SEVERAL, "機種: %1 のどれか(このダンプでは見分けられないでおさる)",
     "Machine: one of %1 (this dump cannot tell them apart)"},
    {IDS_MACHINE_MIXED, "機種: 不明。違う機種のROMが混ざっているでおさる: %1",
     "Machine: unknown. ROMs of different machines are mixed: %1"},
    {IDS_MACHINE_UNKNOWN, "機種: 不明(既知の機種のROMと一致しないでおさる)",
     "Machine: unknown (no known machine's ROMs match)"},
    {IDS_WARN_SAME_BYTE,
     "警告: %1 は全バイト %2h でおさる。ROMがないか、バンクが切り替わってないでおさる",
     "Warning: every byte of %1 is %2h. No ROM there, or its bank was not switched in."},
    {IDS_WARN_NO_LEVEL2_KANJI,
     "警告: %1 は全バイト FFh。第2水準漢字ROMのない機種で、KANJI2.ROMは使えないでおさる",
     "Warning: every byte of %1 is FFh. The machine has no level-2 kanji ROM; KANJI2.ROM cannot be "
     "used."},
    {IDS_WARN_MIRRORED,
     "警告: %1 は %2バイトごとに同じ内容でおさる。小さいROMの写しか、アドレス線の不良でおさる",
     "Warning: %1 repeats every %2 bytes: a copy of a smaller ROM, or a faulty address line."},
    {IDS_WARN_IDENTICAL, "警告: %1 が %2 と同じでおさる。切り替えが効いてないでおさる",
     "Warning: %1 is the same as %2. The bank switch had no effect."},
    {IDS_MAME_LACKS, "MAMEセットに足りないもの:", "What the MAME set lacks:"},
    {IDS_MAME_NO_DISK_UNIT, "ディスクユニットのROM: %1 のディスクユニットが表にないでおさる",
     "the disk unit's ROM: the table has no disk unit for %1"},
    {IDS_MAME_NO_BLOCK, "PC-8801のブロックにはないROMでおさる",
     "no block of the PC-8801 holds this ROM"},
    {IDS_MAME_WRITTEN, "MAMEセット %1 を %2 に書き出したでおさる:", "MAME set %1 written to %2:"},
    {IDS_MAME_FILE_ERROR, "エラー：%1 に書き込めないでおさる: %2", "Error: cannot write %1: %2"},
    {IDS_MAME_NOT_WRITTEN,
     "MAMEセット %1 を %2 に書き出せなかったでおさる:", "MAME set %1 not written to %2:"},
    {IDS_MAME_WRITTEN_BEFORE, "それまでに書き出したファイル:", "Files written before the error:"},
    {IDS_TITLE_FOLDER, "%1 - Veltrin", "%1 - Veltrin"},
    {IDS_FOLDER_IN_USE,
     "このフォルダは別の受信が使っているでおさる。受信するには別のフォルダを選ぶでおさる\n%1",
     "Another run is using this folder. Choose another folder to receive.\n%1"},
    {IDS_FOLDER_IN_USE_CHOOSE,
     "このフォルダは別の受信が使っているので、受信できまへんがな(;_;)\n%"
     "1\n別のフォルダを選ぶでおさるか？",
     "Another run is using this folder, so nothing can be received into it.\n%1\nChoose another "
     "folder?"},
    {IDS_FOLDER_UNWRITABLE, "このフォルダには書き込めないので、受信しないでおさる\n%1",
     "The folder cannot be written, so nothing is received.\n%1"},
    {IDS_FOLDER_DROPS_BLOCKS,
     "受信したブロックは記録されていないので、フォルダを変えると消えるでおさる。変えるでおさるか？",
     "The blocks received are not kept in a journal and go when the folder changes. Change it?"},
    {IDS_FOLDER_CAPTION, "出力フォルダの選択", "Choose the Output Folder"},
    {IDS_RECEIVE_WITHOUT_JOURNAL,
     "ブロックの記録なしで受信するでおさるか？ 途中で止まると、受信したブロックは残らないでおさる",
     "Receive without the block journal? If Veltrin stops, the blocks received are lost."},
    {IDS_JOURNAL_NEWER, "ブロックの記録は新しいVeltrinのものでおさる。そのまま残すでおさる\n%1",
     "The block journal is from a newer Veltrin. It is kept as it is.\n%1"},
    {IDS_FILES_WRITTEN, "%1 に書き出したでおさる:", "Written to %1:"},
    {IDS_FILES_NOT_WRITTEN, "書き出せなかったイメージ: %1", "Images not written: %1"},
    {IDS_BLOCKS_KEPT_IN_JOURNAL, "受信したブロックは %1 に残っているでおさる",
     "The blocks received are kept in %1."},
    {IDS_BLOCKS_KEPT_IN_MEMORY,
     "受信したブロックは、Veltrinを終了するまでメモリに残っているでおさる",
     "The blocks received are held in memory until Veltrin ends."},
    {IDS_LINK_OK, "回線は通じているでおさる。", "The link works."},
    {IDS_LINK_OK_WHOLE_BLOCK, "ローダーが%1に答え、ABORTが届く前にブロックを送り終えたでおさる。",
     "The loader answered %1 and sent the whole block before the ABORT reached it."},
    {IDS_LINK_OK_ABORT_ANSWERED, "ローダーが%1に答え、ABORTにも答えたでおさる。",
     "The loader answered %1 and then answered the ABORT."},
    {IDS_LINK_ROUND_TRIP, "往復時間 (要求からヘッダーまで): %1 ms",
     "Round trip, request to header: %1 ms"},
    {IDS_LINK_RATE_ALLOWED, "%1 bit/sでは毎秒%2文字まで", "%1 bit/s allows %2 characters/s"},
    {IDS_LINK_LINES_AFTER_HEADER, "ヘッダーのあとの%1行", "%1 line(s) after the header"},
    {IDS_LINK_RATE_UNMEASURED, "文字の速さ: %1は続けて届いたので測れないでおさる (%2)",
     "Character rate: %1 came too close together to be timed (%2)"},
    {IDS_LINK_RATE, "文字の速さ (%1): 毎秒%2文字 (%3、その%4 %)",
     "Character rate (%1): %2 characters/s (%3; %4 % of it)"},
    {IDS_LINK_RATE_TOO_FAST,
     "速度の上限より速いでおさる: この回線はシリアル回線の速さで送られていないでおさる",
     "Faster than the speed allows: this line is not paced like a serial line."},
    {IDS_LINK_NO_ANSWER, "%1に%2秒待っても応答がないでおさる。", "No answer to %1 within %2 s."},
    {IDS_LINK_LIKELY_CAUSES,
     "考えられる原因 (ありそうな順):", "Likely causes, the most likely first:"},
    {IDS_LINK_CAUSE_LOADER,
     "1. ローダーが動いていないか、PC-8801がまだ\"Initializing...\"を表示しているでおさる。"
     "ピッ3回と\"Waiting...\"を待つか、プログラムを送信し直してRUNするでおさる。",
     "1. The loader is not running, or the PC-8801 still shows \"Initializing...\". Wait for its "
     "three beeps and \"Waiting...\", or send the program again and RUN it."},
    {IDS_LINK_CAUSE_HANDSHAKE,
     "2. ケーブルのハンドシェイク線 (RTSとCTS、DTRとDSR・DCD) がクロスしていないので、"
     "PC-8801が送信しないでおさる。",
     "2. The cable's handshake lines (RTS to CTS, DTR to DSR and DCD) are not crossed, so the "
     "PC-8801 never sends."},
    {IDS_LINK_CAUSE_TXD_RXD,
     "3. TXDとRXDがクロスしていないでおさる。クロス (ヌルモデム) ケーブルを使うでおさる。",
     "3. TXD and RXD are not crossed. Use a null-modem (cross) cable."},
    {IDS_LINK_CAUSE_SPEED,
     "4. 速度が違い、PC-8801に要求が通じていないでおさる。このPCは%1 bit/s。"
     "PC-8801のRS-232Cの設定と比べるでおさる。",
     "4. The speeds differ, so the PC-8801 did not understand the request. This PC runs at %1 "
     "bit/s; compare it with the PC-8801's RS-232C setting."},
    {IDS_LINK_MODEM_LINES, "このPCのモデム制御線:", "This PC's modem-status lines:"},
    {IDS_LINK_MODEM_UNREADABLE, "CTS, DSR, DCD: 読めない (%1)",
     "CTS, DSR, DCD: cannot be read (%1)"},
    {IDS_LINK_MODEM_STATE, "CTS %1, DSR %2, DCD %3 (このPCのRTS %4, DTR %5)",
     "CTS %1, DSR %2, DCD %3 (this PC drives RTS %4, DTR %5)"},
    {IDS_LINK_ON, "オン", "on"},
    {IDS_LINK_OFF, "オフ", "off"},
    {IDS_LINK_MODEM_ALL_OFF,
     "すべてオフ: 相手が何も出していないでおさる。PC-8801の電源が切れているか、"
     "ケーブルが抜けているか、ハンドシェイク線が配線されていないでおさる。",
     "All off: nothing on the other end drives them. The PC-8801 is off, the cable is loose, or "
     "its handshake lines are not wired."},
    {IDS_LINK_MODEM_ALL_ON,
     "すべてオン: 相手が出している (かケーブルで折り返している) でおさる。"
     "ハンドシェイクはよさそうなので、ローダーとTXD/RXDを確かめるでおさる。",
     "All on: the other end drives them (or the cable loops them back). The handshake looks right; "
     "check the loader and TXD/RXD."},
    {IDS_LINK_CTS_OFF,
     "CTSオフ: PC-8801のRTSがこのPCに届いていないでおさる。逆向きも同じ配線なら"
     "PC-8801にもCTSが届かず、PC-8801は送信しないでおさる。",
     "CTS off: the PC-8801's RTS does not reach this PC. A cable wired the same way back does not "
     "give the PC-8801 its CTS either, and then it never sends."},
    {IDS_LINK_CTS_ON, "CTSオン: PC-8801のRTSはこのPCに届いているでおさる。",
     "CTS on: the PC-8801's RTS reaches this PC."},
    {IDS_LINK_DSR_AND_DCD, "DSRとDCD", "DSR and DCD"},
    {IDS_LINK_DTR_MISSING,
     "%1オフ: PC-8801のDTRが届いていないでおさる。ケーブルがその対を通していないか、"
     "クロスしていないでおさる。",
     "%1 off: the PC-8801's DTR does not reach this PC. The cable does not carry or cross that "
     "pair."},
    {IDS_LINK_GARBLED, "バイトは届いたが、%1の行ではないでおさる。",
     "Bytes came back, but not the expected line %1."},
    {IDS_LINK_RECEIVED, "受信 %1バイト: 最上位ビットが立っているもの %2、印字できないもの %3",
     "Received %1 bytes: %2 with the top bit set, %3 not printable"},
    {IDS_LINK_WRONG_CHARS, "、長さは合うが文字が違う行 %1",
     ", %1 line(s) of the right length with wrong characters"},
    {IDS_LINK_LAST_BYTES, "最後のバイト: %1", "Last bytes: %1"},
    {IDS_LINK_BAD_AFTER_HEADER,
     "ヘッダーは正しく届いたが、そのあと%1行が壊れていたでおさる。"
     "回線の雑音か、両側が許すぎりぎりの速度でおさる。",
     "The header came right, then %1 line(s) came damaged: noise on the line, or a speed at the "
     "edge of what the two sides tolerate."},
    {IDS_LINK_DATA_BITS,
     "データビット (7/8) が違うでおさる: ローダーの文字に8ビット目が立っているでおさる。"
     "このPCは%1 bit/s、データ7ビット、パリティなし、ストップ1ビット。"
     "PC-8801のRS-232Cの設定と比べるでおさる "
     "(7ビットにできないUSBアダプターでもこうなるでおさる)。",
     "The data bits (7/8) differ: the loader's characters come with an 8th bit set. This PC is set "
     "to %1 bit/s, 7 data bits, no parity, 1 stop bit. Compare it with the PC-8801's RS-232C "
     "setting (a USB adapter that cannot do 7 data bits does this too)."},
    {IDS_LINK_SPEED_DIFFERS,
     "速度が違うようでおさる: このPCは%1 bit/s。"
     "PC-8801のRS-232Cの設定と比べ、同じ速度で開き直すでおさる。",
     "The speeds probably differ: this PC is set to %1 bit/s. Compare it with the PC-8801's "
     "RS-232C setting and reopen the port at the same speed."},
    {IDS_LINK_STALLED, "回線が途中で止まったでおさる。", "The line stalled part-way."},
    {IDS_LINK_STALLED_IN_DATA, "ヘッダーとデータ%1行", "the header and %1 data line(s)"},
    {IDS_LINK_STALLED_IN_HEADER, "ヘッダーの%1バイト", "%1 byte(s) of the header"},
    {IDS_LINK_STALLED_WAITED, "%1のあと、%2秒待っても次の行が来ないでおさる。",
     "After %1, no further line came for %2 s."},
    {IDS_LINK_STALLED_CAUSE,
     "PC-8801が送信をやめたでおさる: XOFFで止まっているか、ESCかSTOPが押されたか、"
     "ローダーが止まったでおさる。PC-8801の画面を見るでおさる。",
     "The PC-8801 stopped sending: an XOFF holds it, ESC or STOP was pressed there, or the loader "
     "stopped. Look at the PC-8801's screen."},
    {IDS_SEND_STEPS,
     "PC-8801で次のようにするでおさる:\n"
     "1. 本体のRS-232Cの速度を %1 bit/s にする。この回線を開いた速度と同じでなければ"
     "ならないでおさる(初代とmkIIは9600まで、SR以降は19200まで。後の機種はPCキーを押しながら"
     "電源を入れて出る設定画面で、前の機種は本体のスイッチで決めるでおさる)\n"
     "2. LOAD \"COM:N71XN\" と打ってリターンキーを押す\n"
     "3. それからOKを押すとプログラムを送るでおさる\n"
     "詳しいことは本体のマニュアルが正しいでおさる",
     "At the PC-8801:\n"
     "1. Set the machine's RS-232C speed to %1 bit/s: it must be the speed this line was opened "
     "at. (The first models and the mkII reach 9600, the SR and later 19200. Later models set it "
     "on the screen shown when the PC key is held at switch-on, earlier ones with switches on the "
     "machine.)\n"
     "2. Type LOAD \"COM:N71XN\" and press RETURN.\n"
     "3. Then press OK here to send the program.\n"
     "The machine's manual is the authority on its settings."},
    {IDS_SEND_NEXT_STEPS,
     "プログラムを送ったでおさる。\n"
     "うまく読み込めると、ビープ音と \"Direct statement in file\" で終わるでおさる。これが正常な"
     "終わりで、LIST で行が見えるでおさる。\n"
     "RUN と打つと \"Initializing...\" が出て、ビープ音が3回鳴り、\"Waiting...\" になるでおさる。"
     "\n\"Waiting...\" が出たら、回線のチェックをするでおさるか？",
     "The program has been sent.\n"
     "A good load ends with a beep and \"Direct statement in file\": that is the normal end, and "
     "LIST shows the lines.\n"
     "Type RUN: the machine shows \"Initializing...\", beeps three times and shows "
     "\"Waiting...\".\n"
     "Once it shows \"Waiting...\", check the line now?"},
    {IDS_SEND_FAST_LOADER,
     "速いローダーを送るでおさるか？\n"
     "速いローダーは詰めた行を行ごとにCRCで確かめて送り、時間は0.6倍ほどでおさる。\n"
     "いいえなら、いつものローダーを送るでおさる(確かな既定)",
     "Send the fast loader?\n"
     "The fast loader sends denser lines, each checked by a CRC, in about 0.6 times the time.\n"
     "No sends the standard loader, the safe default."},
    {IDS_LOADER_FAST, "高速ローダーが応答したでおさる", "The fast loader answers."},
    {IDS_LOADER_STANDARD, "高速の要求に%1 ms応答なし。標準ローダーで受信するでおさる",
     "No answer to a fast request within %1 ms: the standard loader runs."},
    {IDS_ANSWER_NOTHING, "PC-8801から何も届かなかったでおさる", "Nothing came from the PC-8801."},
    {IDS_ANSWER_SPEED_DIFFERS,
     "届いたのはローダーの行ではないでおさる。速度かデータビットが違うようでおさる(このPCは%1 "
     "bit/s)",
     "What came is not the loader's lines: the speeds or the data bits probably differ (this PC "
     "is set to %1 bit/s)."},
    {IDS_ANSWER_DATA_BITS,
     "届いたのは8ビット目のついた文字でおさる。"
     "データビットが違うようでおさる(7ビットにするでおさる)",
     "What came has an 8th bit added: the data bits probably differ (both sides need 7)."},
    {IDS_ANSWER_ECHOED,
     "届いたのはこちらの要求そのものでおさる。"
     "折り返しプラグか、こだまを返す機器がつながっているでおさる",
     "What came is our own request echoed: a loopback plug or a device that echoes is connected."},
    {IDS_ANSWER_STALLED, "ローダーの行が途中で止まったでおさる。PC-8801の画面を見るでおさる",
     "The loader's lines stopped part-way: look at the PC-8801's screen."},
    {IDS_ANSWER_BLOCK_DAMAGED, "ブロックは最後まで届いたが、途中で化けたでおさる",
     "The whole block came, but damaged on the line."},
    {IDS_ANSWER_LOWER_SPEED, "%1 bit/sでは化けるでおさる。両方を%2 bit/sにするでおさる",
     "At %1 bit/s the data comes damaged: set both sides to %2 bit/s."},
    {IDS_RECEIVE_FIGURES, "%1/%2 ブロック  %3/%4 バイト  %5%", "%1/%2 blocks  %3/%4 bytes  %5%"},
    {IDS_RECEIVE_RATE, "  %1  残り %2", "  %1  %2 left"},
    {IDS_PORT_LOST_CHOOSE, "ポートを選び直すでおさる", "Choose the port again."},
    {IDS_TRACE_STOPPED,
     "回線の記録を書けなくなったでおさる。記録はここまでで、受信は続けるでおさる\n%1",
     "The line trace could not be written; it stops here, and the work goes on.\n%1"},
    {IDS_PROGRESS_SILENT, "しばらく何も届かないでおさる。回線をチェックするでおさるか？",
     "Nothing has come for a while. Check the line?"},
    {IDS_TRACE_INCOMPLETE, "回線の記録は途中までしかないでおさる: %1",
     "The line trace is incomplete: %1"},
    {ID_SEND_PROGRAM, "プログラムを送信するでおさる\nプログラム送信",
     "Send the loader program to the PC-8801\nSend program"},
    {ID_RECEIVE_ROM, "ROMを受信するでおさる\nROM受信",
     "Receive ROMs from the PC-8801\nReceive ROMs"},
    {ID_IDENTIFY_DUMP, "受信したROMが何かを鑑定するでおさる\nROMの鑑定",
     "Identify the ROMs received\nIdentify ROMs"},
    {ID_CHECK_LINK, "回線がつながっているかチェックするでおさる\n回線のチェック",
     "Check that the line to the PC-8801 works\nCheck line"},
    {ID_COMM_SETTINGS, "ポートと速度を選び直すでおさる\n通信の設定",
     "Choose the port and the speed again\nCommunication settings"},
    {ID_APP_ABOUT, "プログラムの情報、バージョンそして著作権を表示\nバージョン情報",
     "Show the program's information, version and copyright\nAbout"},
    {ID_CHOOSE_FOLDER, "イメージを書き出すフォルダを選ぶでおさる\n出力フォルダ",
     "Choose the folder the images are written to\nOutput Folder"},
    {ID_APP_EXIT, "Veltrinを終了\n終了", "Quit Veltrin\nQuit"},
    {ID_NEXT_PANE, "次のウィンドウに切り替える\n次のペイン", "Switch to the next pane\nNext pane"},
    {ID_PREV_PANE, "前のウィンドウに切り替える\n前のペイン",
     "Switch to the previous pane\nPrevious pane"},
    {ID_VIEW_TOOLBAR, "ツールバーの表示/非表示\nツールバーの表示切り替え",
     "Show or hide the toolbar\nToggle toolbar"},
    {ID_VIEW_STATUS_BAR, "ステータスバーの表示/非表示\nステータスバーの表示切り替え",
     "Show or hide the status bar\nToggle status bar"},
    {ID_INDICATOR_CAPS, "CAP", "CAP"},
    {ID_INDICATOR_NUM, "NUM", "NUM"},
    {ID_INDICATOR_SCRL, "SCRL", "SCRL"},
    {ID_INDICATOR_KANA, "カナ", "KANA"},
};

} // namespace

// Gives a view of the array, not a copy: the span takes its length from the array's type, so an
// added entry is counted without any other change. The array is constexpr with static storage, so
// the view stays valid for the whole run and can be read even while other files' static objects
// are being built.
std::span<const CResStringEntry> GetStringTable() {
    return s_strings;
}

// Walks the table from the top and stops at the first entry whose number is id, so the table needs
// no sorting and a new entry may go anywhere. If a number stood in it twice, the later entry would
// never be reached. The texts are string literals, which last for the whole run, so a caller must
// not free them.
const char* LoadResString(int id, UiLanguage nLanguage) {
    for (const CResStringEntry& entry : s_strings) {
        if (entry.nId == id) {
            // Both texts have the same type, so swapping them would still compile while giving
            // each reader the other language.
            return ChooseText(nLanguage, entry.pszJapanese, entry.pszEnglish);
        }
    }
    // Null tells a number the table lacks apart from an entry with an empty text. The functions
    // below that build a std::string from the result, or compare with it, rely on a number that is
    // in the table, since neither works on a null pointer.
    return nullptr;
}

// Asks GetResLanguage at every call instead of keeping the answer, so a text fetched earlier stays
// in the language of its own call. Code that needs one fixed language, as LocalizeCoreMessage does
// for its comparison, has to name it through the two-argument form.
const char* LoadResString(int id) {
    return LoadResString(id, GetResLanguage());
}

// Copies the text byte by byte and puts in an argument where a % and its number stand. Numbers,
// not positions, bind the arguments, so the languages may order them differently: IDS_MATCH_FILE
// with "A" and "B" gives "A の B" in Japanese and "B of A" in English. Both texts of an entry get
// the same list, so a number must mean the same thing in each. An argument that the text does not
// name is dropped without notice.
std::string FormatResString(int nId, std::initializer_list<std::string> args) {
    // nId has to be in the table, because a std::string cannot be built from the null that
    // LoadResString gives for an unknown number.
    const std::string strFormat = LoadResString(nId);
    std::string strText;
    // Going by bytes keeps UTF-8 intact: every byte of a multi-byte character is 0x80 or above, so
    // none of them can pass for a % or a digit.
    for (std::size_t i = 0; i < strFormat.size(); ++i) {
        // The lower bound '1' turns away %0 and a % before a space or a bracket. The argument
        // count is the upper bound: with two arguments '2' - '1' = 1 passes, but '3' - '1' = 2
        // does not, and %3 stays in the text. Only one character is read as the number, so %12 is
        // argument 1 followed by a 2, which limits a text to nine numbered arguments.
        const bool bPlaceholder = strFormat[i] == '%' && i + 1 < strFormat.size() &&
                                  strFormat[i + 1] >= '1' &&
                                  static_cast<std::size_t>(strFormat[i + 1] - '1') < args.size();
        // With "3", "10", "768", "2560" and "30", the English IDS_RECEIVE_FIGURES becomes "3/10
        // blocks  768/2560 bytes  30%": %5 is replaced, while the last % has nothing after it,
        // takes the other branch and is kept as the percent sign.
        if (bPlaceholder) {
            // The argument goes to strText while the loop reads only strFormat, so a % inside a
            // path or an error text is not taken for a placeholder. An initializer_list has no
            // index operator, hence the step from begin(): 0 for %1, 1 for %2.
            strText += *(args.begin() + (strFormat[i + 1] - '1'));
            // Moves onto the digit, which the loop's own step then passes. Without this, "%1" with
            // the argument "7" would come out as "71".
            ++i;
        } else {
            // A percent sign has no escape: "%%1" with "7" gives "%7", as the first % is copied
            // here and the second one starts a placeholder.
            strText += strFormat[i];
        }
    }
    return strText;
}

// Takes the first line as a key, looks for it among the Japanese wordings of a few entries and, on
// a match, puts the current language's text in its place. The Japanese texts of these entries are
// therefore more than display text: if one is reworded here but not where the message is made, the
// message no longer matches and comes back in Japanese whatever the language. Matching is exact,
// so an added space, or a carriage return before the newline, is enough to miss.
std::string LocalizeCoreMessage(const std::string& strText) {
    // These texts have to stay on one line, since they are compared with a first line that can
    // hold no newline. They also have to be free of placeholders: they are loaded as they stand
    // and do not pass through FormatResString. A number added here must have an entry in the
    // table.
    static constexpr int s_coreMessages[] = {IDS_TRANSFER_COMPLETE, IDS_BAD_DATA, IDS_BAD_CHECKSUM,
                                             IDS_PORT_FAILED, IDS_SAVE_FAILED};
    // Without a newline find gives npos, and substr(0, npos) then takes the whole text, so a
    // message of one line needs no case of its own. An empty text gives an empty first line, which
    // equals none of the listed texts.
    const std::size_t nLineEnd = strText.find('\n');
    const std::string_view strFirstLine = std::string_view(strText).substr(0, nLineEnd);
    for (const int nId : s_coreMessages) {
        // Japanese is named outright because the text to recognise is Japanese whatever the
        // language in use. With English in use, the one-argument form would compare it with the
        // English wording and find nothing.
        if (strFirstLine == LoadResString(nId, UiLanguage::Japanese)) {
            // The rest is taken from the newline itself, so the line break is kept: with English
            // in use, the Japanese text of IDS_PORT_FAILED followed by "\nEIO" becomes "Error: the
            // port can no longer be used.\nEIO". The npos test is needed because substr(npos)
            // throws std::out_of_range.
            return LoadResString(nId) +
                   (nLineEnd == std::string::npos ? std::string() : strText.substr(nLineEnd));
        }
    }
    // A message already put into English ends here too, so passing it through a second time
    // changes nothing.
    return strText;
}
