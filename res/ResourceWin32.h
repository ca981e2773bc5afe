#pragma once
// res/'s tables as Win32 objects: texts in UTF-16, the main menu and the
// accelerator table built at run time, the icon and the toolbar strip from
// the XPM images, and fonts of the faces the tables name.

#include "win32/Windows.h"

#include <string>
#include <utility>

std::wstring LoadResStringW(int nId);
// The status-bar prompt and the tooltip of a command ("prompt\ntip" in the table).
std::pair<std::wstring, std::wstring> GetCommandTexts(int nId);

HMENU CreateMainMenu();
HACCEL CreateMainAccelerators();
// The application's icon of nSize pixels (16 or 32); owned by this module.
HICON GetAppIcon(int nSize);
// The toolbar strip: its images side by side, magenta where transparent.
HBITMAP CreateToolbarBitmap();
inline constexpr COLORREF TOOLBAR_MASK_COLOUR = RGB(255, 0, 255);
// A font of face pszFace whose character cell is nCellHeight pixels high.
HFONT CreateResourceFont(const char* pszFace, int nCellHeight);
