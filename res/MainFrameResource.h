#pragma once
// Resource 128 of the main window: its menu, accelerators and toolbar.

#include "res/ResLanguage.h"

#include <span>

// One item of a drop-down menu; nId ID_SEPARATOR draws a line.
struct CMenuItem {
    int nId;
    const char* pszText;
};

struct CMenuPopup {
    const char* pszText;
    std::span<const CMenuItem> items;
};

struct CAccelerator {
    const char* pszKey; // in the portable notation: "F6", "Shift+F6"
    int nId;
};

// One toolbar button, or a separator when nId is ID_SEPARATOR.
struct CToolbarButton {
    int nId;
    int nImage; // index of its 16 x 15 image in the toolbar strip
};

inline constexpr int TOOLBAR_IMAGE_WIDTH = 16;
inline constexpr int TOOLBAR_IMAGE_HEIGHT = 15;

// The menu in the language the application speaks, or in nLanguage.
std::span<const CMenuPopup> GetMainMenu();
std::span<const CMenuPopup> GetMainMenu(UiLanguage nLanguage);
std::span<const CAccelerator> GetAccelerators();
std::span<const CToolbarButton> GetToolbarButtons();
