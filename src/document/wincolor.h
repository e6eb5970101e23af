// Colours are stored as Windows colour values: 0x00BBGGRR for a plain colour,
// or a system colour (high byte 0x80 or 0xFF, index in the low byte) that
// follows the user's theme. Here they become QColor and back.
#pragma once

#include <cstdint>
#include <QColor>
#include <QPalette>

namespace tavix {

// Indices of the system colours used by the windows.
enum WinSysColor : int {
    WinScrollBar = 0,
    WinBackground = 1,
    WinActiveCaption = 2,
    WinInactiveCaption = 3,
    WinMenu = 4,
    WinWindow = 5,
    WinWindowFrame = 6,
    WinMenuText = 7,
    WinWindowText = 8,
    WinCaptionText = 9,
    WinActiveBorder = 10,
    WinInactiveBorder = 11,
    WinAppWorkspace = 12,
    WinHighlight = 13,
    WinHighlightText = 14,
    WinBtnFace = 15,
    WinBtnShadow = 16,
    WinGrayText = 17,
    WinBtnText = 18,
    WinInactiveCaptionText = 19,
    WinBtnHighlight = 20,
    Win3DDkShadow = 21,
    Win3DLight = 22,
    WinInfoText = 23,
    WinInfoBk = 24,
};

// The stored value of system colour `index` (0x80000000 | index).
constexpr int32_t WinSystemColorValue(int index) {
    return static_cast<int32_t>(0x80000000u | static_cast<uint32_t>(index));
}

// A plain colour or a system colour taken from `palette`. Unknown system
// indices give the palette's window text colour.
QColor WinColor(int32_t value, const QPalette& palette);
// The same with the application's palette.
QColor WinColor(int32_t value);
// The system colour `index` of `palette`.
QColor WinSystemColor(int index, const QPalette& palette);

// The plain Windows colour value (0x00BBGGRR) of a colour.
int32_t WinColorValue(const QColor& color);

}  // namespace tavix
