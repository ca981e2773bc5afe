#pragma once
// Numbers of the desktop application's resources, commands and controls.

// Resource 128 names the menu, the accelerators, the toolbar and the icon.
inline constexpr int IDR_MAINFRAME = 128;

inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_SEND_PROGRESS = 131;
inline constexpr int IDD_RECEIVE_PROGRESS = 132;
inline constexpr int IDD_COMM_SETTINGS = 133;
inline constexpr int IDD_ROM_SELECT = 134;
inline constexpr int IDD_LINK_CHECK = 136;

// Dialog buttons and labels. windows.h has the two buttons as macros of the
// same values, and a Windows file may include it first.
#ifndef IDOK
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
#endif
inline constexpr int IDC_STATIC = -1;

// Controls, by dialog.
inline constexpr int IDC_VERSION = 1002;   // About box
inline constexpr int IDC_PROGRESS = 1000;  // both progress dialogs
inline constexpr int IDC_PORT = 1001;      // communication settings
inline constexpr int IDC_BAUD_RATE = 1002; // communication settings
inline constexpr int IDC_KIND_LIST = 1000; // ROM selection
inline constexpr int IDC_FILE_LIST = 1001; // ROM selection

// Commands.
inline constexpr int ID_SEPARATOR = 0;
inline constexpr int ID_SEND_PROGRAM = 32771;
inline constexpr int ID_RECEIVE_ROM = 32772;
inline constexpr int ID_CHECK_LINK = 32773;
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
