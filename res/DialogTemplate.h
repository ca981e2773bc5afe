#pragma once
// Dialog templates: captions, fonts, controls and their places in dialog
// units, as one front end's helper turns them into fixed-size dialogs.

#include "res/ResLanguage.h"

#include <span>

enum class DialogControlKind {
    DefPushButton, // the button that Enter presses
    PushButton,
    Label,    // static text; its mnemonic moves the focus to the next control
    ListBox,  // one list of rows
    ComboBox, // drop-down list; cy is the height of the open list
    Progress, // bar from 0 to 100
    Icon,     // the application's icon
};

// Styles of a control that change its behaviour.
enum DialogControlStyle : unsigned {
    DS_TABSTOP = 1u << 0,  // reached with Tab
    DS_MULTISEL = 1u << 1, // list box: a click toggles a row
    DS_VSCROLL = 1u << 2,  // list box: vertical scroll bar when the rows overflow
    DS_HSCROLL = 1u << 3,  // list box: horizontal scroll bar when a row is wider
};

struct CDialogControl {
    DialogControlKind nKind;
    int nId;
    const char* pszText;
    int x, y, cx, cy;
    unsigned nStyle;
    std::span<const char* const> items; // combo box rows, in order
};

struct CDialogTemplate {
    int nId;
    const char* pszCaption;
    int nPointSize;
    const char* pszFace;
    int cx, cy;
    std::span<const CDialogControl> controls; // in tab order
};

// The name by which a template asks for the system's own dialog face, as
// Windows resolves it: the English dialogs use it.
inline constexpr const char* SYSTEM_DIALOG_FACE = "MS Shell Dlg 2";

// The template of dialog nId in the language the application speaks (or in
// nLanguage), or null when there is none.
const CDialogTemplate* FindDialogTemplate(int nId);
const CDialogTemplate* FindDialogTemplate(int nId, UiLanguage nLanguage);
