#pragma once
// Numbers of the desktop application's resources, commands and controls.

// Resource 128 names the menu, the accelerators, the toolbar and the icon.
inline constexpr int IDR_MAINFRAME = 128;

inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_SEND_PROGRESS = 131;
inline constexpr int IDD_RECEIVE_PROGRESS = 132;
inline constexpr int IDD_COMM_SETTINGS = 133;
inline constexpr int IDD_ROM_SELECT = 134;
inline constexpr int IDD_IDENTIFY = 135;
inline constexpr int IDD_LINK_CHECK = 136;

// Dialog buttons and labels. windows.h has the two buttons as macros of the
// same values, and a Windows file may include it first.
#ifndef IDOK
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
#endif
inline constexpr int IDC_STATIC = -1;

// Controls, by dialog.
inline constexpr int IDC_VERSION = 1002;     // About box
inline constexpr int IDC_PROGRESS = 1000;    // both progress dialogs
inline constexpr int IDC_PORT = 1001;        // communication settings
inline constexpr int IDC_BAUD_RATE = 1002;   // communication settings
inline constexpr int IDC_FIGURES = 1003;     // receive progress
inline constexpr int IDC_SILENCE = 1004;     // receive progress
inline constexpr int IDC_CHECK_LINE = 1005;  // receive progress
inline constexpr int IDC_HEADING = 1006;     // receive progress
inline constexpr int IDC_KIND_LIST = 1000;   // ROM selection
inline constexpr int IDC_FILE_LIST = 1001;   // ROM selection
inline constexpr int IDC_REPORT_LIST = 1000; // identification
inline constexpr int IDC_WRITE_MAME = 1001;  // identification

// Commands.
inline constexpr int ID_SEPARATOR = 0;
inline constexpr int ID_SEND_PROGRAM = 32771;
inline constexpr int ID_RECEIVE_ROM = 32772;
inline constexpr int ID_IDENTIFY_DUMP = 32774;
inline constexpr int ID_CHECK_LINK = 32773;
inline constexpr int ID_CHOOSE_FOLDER = 32780;
inline constexpr int ID_COMM_SETTINGS = 32775;
inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_APP_EXIT = 57665;
inline constexpr int ID_NEXT_PANE = 57680;
inline constexpr int ID_PREV_PANE = 57681;
inline constexpr int ID_VIEW_TOOLBAR = 59392;
inline constexpr int ID_VIEW_STATUS_BAR = 59393;

// Status bar indicators.
inline constexpr int ID_INDICATOR_CAPS = 59137;
inline constexpr int ID_INDICATOR_NUM = 59138;
inline constexpr int ID_INDICATOR_SCRL = 59139;
inline constexpr int ID_INDICATOR_KANA = 59142;

// Strings that are not a command's prompt.
inline constexpr int AFX_IDS_APP_TITLE = 57344;
inline constexpr int AFX_IDS_IDLEMESSAGE = 57345;
inline constexpr int IDS_PORT_UNUSABLE = 200;
inline constexpr int IDS_VIRTUAL_TARGET = 201; // %1: the line's path
inline constexpr int IDS_NO_ANSWER = 202;
// The core's own messages, in Japanese as the core words them (the desktop
// application shows them in its language).
inline constexpr int IDS_TRANSFER_COMPLETE = 203;
inline constexpr int IDS_BAD_DATA = 204;
inline constexpr int IDS_BAD_CHECKSUM = 205;
inline constexpr int IDS_PORT_FAILED = 206;
inline constexpr int IDS_SAVE_FAILED = 207;
// The block journal of the folder the images go to.
inline constexpr int IDS_JOURNAL_HELD = 210;          // %1: blocks, %2: the journal
inline constexpr int IDS_JOURNAL_DAMAGED = 211;       // %1: the file and the fault
inline constexpr int IDS_JOURNAL_UNUSABLE = 212;      // %1: the file or folder and the cause
inline constexpr int IDS_JOURNAL_OTHER_MACHINE = 213; // %1: the journal
inline constexpr int IDS_JOURNAL_CHECK_FAILED = 214;  // %1: the cause
inline constexpr int IDS_JOURNAL_TARGET_ABORTED = 215;
inline constexpr int IDS_JOURNAL_APPEND_FAILED = 216;  // %1: the file and the cause
inline constexpr int IDS_JOURNAL_COMPACT_FAILED = 217; // %1: the file and the cause
inline constexpr int IDS_JOURNAL_TORN = 218;           // %1: the journal
inline constexpr int IDS_JOURNAL_CHECKING = 219;
inline constexpr int IDS_JOURNAL_RECREATED = 209; // %1: the journal and what happened

// The identification of a dump. %1, %2 ... stand for the figures named.
inline constexpr int IDS_AREA_ABSENT = 220;
inline constexpr int IDS_AREA_BLANK = 221;
inline constexpr int IDS_AREA_UNKNOWN = 222;
inline constexpr int IDS_AREA_NOT_IN_SET = 223;    // %1: the sets
inline constexpr int IDS_MATCH_FILE = 224;         // %1: the sets, %2: the file
inline constexpr int IDS_MATCH_CARRIED_DISK = 225; // %1: the sets
inline constexpr int IDS_MATCH_FIRST_2KB = 226;    // %1: the match
inline constexpr int IDS_MACHINE_ONE = 227;        // %1: the model, %2: the set
inline constexpr int IDS_MACHINE_SEVERAL = 228;    // %1: the models and sets
inline constexpr int IDS_MACHINE_MIXED = 229;      // %1: the areas and their sets
inline constexpr int IDS_MACHINE_UNKNOWN = 230;
inline constexpr int IDS_WARN_SAME_BYTE = 231;       // %1: the area or block, %2: the byte
inline constexpr int IDS_WARN_NO_LEVEL2_KANJI = 232; // %1: the area
inline constexpr int IDS_WARN_MIRRORED = 233;        // %1: the area, %2: the period in bytes
inline constexpr int IDS_WARN_IDENTICAL = 234;       // %1: the area, %2: the one it repeats
inline constexpr int IDS_MAME_LACKS = 235;
inline constexpr int IDS_MAME_NO_DISK_UNIT = 236; // %1: the set
inline constexpr int IDS_MAME_NO_BLOCK = 237;
inline constexpr int IDS_MAME_WRITTEN = 238;    // %1: the set and model, %2: the folder
inline constexpr int IDS_MAME_FILE_ERROR = 239; // %1: the file, %2: the cause

// The link check's verdicts and the facts they rest on. %1, %2 ... stand for
// the figures named; the code puts each line's end.
inline constexpr int IDS_LINK_OK = 240;
inline constexpr int IDS_LINK_OK_WHOLE_BLOCK = 241;     // %1: the request
inline constexpr int IDS_LINK_OK_ABORT_ANSWERED = 242;  // %1: the request
inline constexpr int IDS_LINK_ROUND_TRIP = 243;         // %1: milliseconds
inline constexpr int IDS_LINK_RATE_ALLOWED = 244;       // %1: bit/s, %2: characters a second
inline constexpr int IDS_LINK_LINES_AFTER_HEADER = 245; // %1: lines
inline constexpr int IDS_LINK_RATE_UNMEASURED = 246;    // %1: the lines, %2: the rate allowed
// %1: the lines, %2: characters a second, %3: the rate allowed, %4: the percentage of it
inline constexpr int IDS_LINK_RATE = 247;
inline constexpr int IDS_LINK_RATE_TOO_FAST = 248;
inline constexpr int IDS_LINK_NO_ANSWER = 249; // %1: the request, %2: seconds
inline constexpr int IDS_LINK_LIKELY_CAUSES = 250;
inline constexpr int IDS_LINK_CAUSE_LOADER = 251;
inline constexpr int IDS_LINK_CAUSE_HANDSHAKE = 252;
inline constexpr int IDS_LINK_CAUSE_TXD_RXD = 253;
inline constexpr int IDS_LINK_CAUSE_SPEED = 254; // %1: bit/s
inline constexpr int IDS_LINK_MODEM_LINES = 255;
inline constexpr int IDS_LINK_MODEM_UNREADABLE = 256; // %1: the cause
// %1 .. %3: CTS, DSR, DCD; %4, %5: this PC's RTS, DTR
inline constexpr int IDS_LINK_MODEM_STATE = 257;
inline constexpr int IDS_LINK_ON = 258;
inline constexpr int IDS_LINK_OFF = 259;
inline constexpr int IDS_LINK_MODEM_ALL_OFF = 260;
inline constexpr int IDS_LINK_MODEM_ALL_ON = 261;
inline constexpr int IDS_LINK_CTS_OFF = 262;
inline constexpr int IDS_LINK_CTS_ON = 263;
inline constexpr int IDS_LINK_DSR_AND_DCD = 264;
inline constexpr int IDS_LINK_DTR_MISSING = 265; // %1: the lines that are off
inline constexpr int IDS_LINK_GARBLED = 266;     // %1: the request
// %1: bytes, %2: with the top bit set, %3: not printable
inline constexpr int IDS_LINK_RECEIVED = 267;
inline constexpr int IDS_LINK_WRONG_CHARS = 268;      // %1: lines
inline constexpr int IDS_LINK_LAST_BYTES = 269;       // %1: the bytes
inline constexpr int IDS_LINK_BAD_AFTER_HEADER = 270; // %1: lines
inline constexpr int IDS_LINK_DATA_BITS = 271;        // %1: bit/s
inline constexpr int IDS_LINK_SPEED_DIFFERS = 272;    // %1: bit/s
inline constexpr int IDS_LINK_STALLED = 273;
inline constexpr int IDS_LINK_STALLED_IN_DATA = 274;   // %1: lines
inline constexpr int IDS_LINK_STALLED_IN_HEADER = 275; // %1: bytes
inline constexpr int IDS_LINK_STALLED_WAITED = 276;    // %1: what came, %2: seconds
inline constexpr int IDS_LINK_STALLED_CAUSE = 277;
// The output folder and what a receive wrote into it.
inline constexpr int IDS_TITLE_FOLDER = 320;         // %1: the folder
inline constexpr int IDS_FOLDER_IN_USE = 321;        // %1: the folder and the cause
inline constexpr int IDS_FOLDER_IN_USE_CHOOSE = 322; // %1: the folder and the cause
inline constexpr int IDS_FOLDER_UNWRITABLE = 323;    // %1: the folder or file and the cause
inline constexpr int IDS_FOLDER_DROPS_BLOCKS = 324;
inline constexpr int IDS_FOLDER_CAPTION = 325;
inline constexpr int IDS_RECEIVE_WITHOUT_JOURNAL = 326;
inline constexpr int IDS_JOURNAL_NEWER = 327;          // %1: the file and the cause
inline constexpr int IDS_FILES_WRITTEN = 328;          // %1: the folder
inline constexpr int IDS_FILES_NOT_WRITTEN = 329;      // %1: the files
inline constexpr int IDS_BLOCKS_KEPT_IN_JOURNAL = 330; // %1: the journal
inline constexpr int IDS_BLOCKS_KEPT_IN_MEMORY = 331;
inline constexpr int IDS_MAME_NOT_WRITTEN = 332; // %1: the set and model, %2: the folder
inline constexpr int IDS_MAME_WRITTEN_BEFORE = 333;

// The guide around the send of the loader.
inline constexpr int IDS_SEND_STEPS = 290; // %1: bit/s
inline constexpr int IDS_SEND_NEXT_STEPS = 291;
inline constexpr int IDS_SEND_FAST_LOADER = 292;

// Which loader a receive found running; %1: the wait in ms
inline constexpr int IDS_LOADER_FAST = 340;
inline constexpr int IDS_LOADER_STANDARD = 341;
// The line a failed receive's message adds: what came in answer to its request
inline constexpr int IDS_ANSWER_NOTHING = 342;
inline constexpr int IDS_ANSWER_SPEED_DIFFERS = 343; // %1: bit/s
inline constexpr int IDS_ANSWER_DATA_BITS = 344;
inline constexpr int IDS_ANSWER_ECHOED = 345;
inline constexpr int IDS_ANSWER_STALLED = 346;
inline constexpr int IDS_ANSWER_BLOCK_DAMAGED = 347;
inline constexpr int IDS_ANSWER_LOWER_SPEED = 348; // %1: bit/s, %2: the safe bit/s

// The receive progress dialog and the line's settings.
inline constexpr int IDS_RECEIVE_FIGURES = 350; // %1/%2 blocks, %3/%4 bytes, %5 per cent
inline constexpr int IDS_RECEIVE_RATE = 351;    // %1: rate, %2: time left
inline constexpr int IDS_PORT_LOST_CHOOSE = 352;

// A line trace that could not be written whole.
inline constexpr int IDS_TRACE_STOPPED = 360;    // %1: the file and the cause
inline constexpr int IDS_TRACE_INCOMPLETE = 361; // %1: the file and the cause
// The receive progress dialog after a silence.
inline constexpr int IDS_PROGRESS_SILENT = 362;
