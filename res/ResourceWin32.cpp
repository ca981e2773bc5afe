/*
 * Turns the portable resource tables and the compiled-in XPM images into Win32 objects: strings,
 * menu, accelerators, icons, toolbar bitmap and fonts. Texts pass through ToWide on their way to
 * the wide API. Images are read by ReadXpmImage and copied pixel by pixel into a 32-bit DIB from
 * CreateDib. The handles returned belong to the caller, except the icons, which are shared.
 */
#include "res/ResourceWin32.h"

#include "res/MainFrameResource.h"
#include "res/Resource.h"
#include "res/StringTable.h"
#include "res/XpmImage.h"
#include "win32/WinText.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "res/toolbar.xpm"
#include "res/veltrin16.xpm"
#include "res/veltrin32.xpm"

namespace {

// An accelerator's key in the tables' notation: "F6", "Shift+F6".
ACCEL ParseAccelerator(const CAccelerator& accel) {
    ACCEL result{};
    result.fVirt = FVIRTKEY;
    result.cmd = static_cast<WORD>(accel.nId);
    const char* pszKey = accel.pszKey;
    if (std::strncmp(pszKey, "Shift+", 6) == 0) {
        result.fVirt |= FSHIFT;
        pszKey += 6;
    }
    if (pszKey[0] == 'F') {
        // "Shift+F6" has lost its first 6 characters by now, so both forms arrive as "F6": VK_F1 +
        // 6 - 1 is VK_F6.
        result.key = static_cast<WORD>(VK_F1 + std::atoi(pszKey + 1) - 1);
    }
    return result;
}

// Returns a 32-bit bitmap and points ppBits at its pixels. That memory belongs to the bitmap and
// goes with it.
HBITMAP CreateDib(int nWidth, int nHeight, void** ppBits) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = nWidth;
    info.bmiHeader.biHeight = -nHeight; // top row first, as the image's rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, ppBits, nullptr, 0);
}

HICON CreateIconFromXpm(const CXpmImage& image) {
    void* pBits = nullptr;
    HBITMAP hColour = CreateDib(image.nWidth, image.nHeight, &pBits);
    if (hColour == nullptr) {
        return nullptr;
    }
    auto* pPixels = static_cast<std::uint32_t*>(pBits);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        // Premultiplied is not needed: pixels are either opaque or fully clear.
        pPixels[i] = (image.pixels[i] >> 24) != 0 ? image.pixels[i] : 0;
    }
    // The mask has one bit per pixel, with rows rounded up to 16 bits: 2 bytes for a width of 16,
    // 4 for 32. It is all zero because the colour bitmap's alpha carries the transparency.
    const std::vector<BYTE> mask(
        static_cast<std::size_t>((image.nWidth + 15) / 16 * 2 * image.nHeight), 0);
    HBITMAP hMask = CreateBitmap(image.nWidth, image.nHeight, 1, 1, mask.data());
    ICONINFO info{TRUE, 0, 0, hMask, hColour};
    HICON hIcon = CreateIconIndirect(&info);
    // CreateIconIndirect copies both bitmaps, so they are freed here whether or not it succeeded.
    DeleteObject(hMask);
    DeleteObject(hColour);
    return hIcon;
}

} // namespace

// An id without a text gives an empty string, so callers need no null check.
std::wstring LoadResStringW(int nId) {
    const char* pszText = LoadResString(nId);
    return pszText != nullptr ? ToWide(pszText) : std::wstring();
}

// Splits a string at its first line break: "a\nb" gives "a" and "b". Without a break the second
// part is empty.
std::pair<std::wstring, std::wstring> GetCommandTexts(int nId) {
    const std::wstring strText = LoadResStringW(nId);
    const std::size_t nBreak = strText.find(L'\n');
    if (nBreak == std::wstring::npos) {
        return {strText, std::wstring()};
    }
    return {strText.substr(0, nBreak), strText.substr(nBreak + 1)};
}

HMENU CreateMainMenu() {
    HMENU hMenu = CreateMenu();
    for (const CMenuPopup& popup : GetMainMenu()) {
        HMENU hPopup = CreatePopupMenu();
        for (const CMenuItem& item : popup.items) {
            if (item.nId == ID_SEPARATOR) {
                AppendMenuW(hPopup, MF_SEPARATOR, 0, nullptr);
            } else {
                AppendMenuW(hPopup, MF_STRING, static_cast<UINT_PTR>(item.nId),
                            ToWide(item.pszText).c_str());
            }
        }
        // The popup now belongs to hMenu and is destroyed with it, so it must not be freed
        // separately.
        AppendMenuW(hMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(hPopup),
                    ToWide(popup.pszText).c_str());
    }
    return hMenu;
}

HACCEL CreateMainAccelerators() {
    std::vector<ACCEL> table;
    for (const CAccelerator& accel : GetAccelerators()) {
        table.push_back(ParseAccelerator(accel));
    }
    return CreateAcceleratorTableW(table.data(), static_cast<int>(table.size()));
}

// Both icons are made on the first call and shared afterwards; callers must not destroy them. A
// size above 16, such as 20, gets the 32-pixel icon.
HICON GetAppIcon(int nSize) {
    static HICON s_hSmall = CreateIconFromXpm(ReadXpmImage(veltrin16_xpm));
    static HICON s_hLarge = CreateIconFromXpm(ReadXpmImage(veltrin32_xpm));
    return nSize <= 16 ? s_hSmall : s_hLarge;
}

HBITMAP CreateToolbarBitmap() {
    const CXpmImage image = ReadXpmImage(toolbar_xpm);
    void* pBits = nullptr;
    HBITMAP hBitmap = CreateDib(image.nWidth, image.nHeight, &pBits);
    if (hBitmap == nullptr) {
        return nullptr;
    }
    auto* pPixels = static_cast<std::uint32_t*>(pBits);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        // Drops the alpha byte and paints clear pixels magenta: 0xFF112233 becomes 0x112233, a
        // clear pixel 0xFF00FF. An opaque magenta pixel could not be told from a clear one.
        pPixels[i] = (image.pixels[i] >> 24) != 0 ? (image.pixels[i] & 0xFFFFFFu) : 0xFF00FFu;
    }
    return hBitmap;
}

// The caller owns the font and frees it with DeleteObject.
HFONT CreateResourceFont(const char* pszFace, int nCellHeight) {
    // A positive height asks for the whole character cell.
    return CreateFontW(nCellHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       FIXED_PITCH | FF_MODERN, ToWide(pszFace).c_str());
}
