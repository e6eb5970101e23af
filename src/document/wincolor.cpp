/*
 * Converts stored colour values to QColor and back. The high byte decides the way: 0x80 or 0xFF
 * sends the low byte through a table of palette roles, anything else is read as blue, green and
 * red bytes. Colours from the table depend on the palette passed in, so they must be looked up
 * again when it changes.
 */
#include "document/wincolor.h"

#include <QGuiApplication>

namespace tavix {

namespace {

QColor SystemColor(int index, const QPalette& pal) {
    switch (index) {
    case WinScrollBar: return pal.color(QPalette::Button);
    case WinBackground: return pal.color(QPalette::Dark);
    // The colour group is named outright, so the caption colours don't vary with the palette's
    // current group.
    case WinActiveCaption: return pal.color(QPalette::Active, QPalette::Highlight);
    case WinInactiveCaption: return pal.color(QPalette::Inactive, QPalette::Highlight);
    case WinMenu: return pal.color(QPalette::Window);
    case WinWindow: return pal.color(QPalette::Base);
    case WinWindowFrame: return pal.color(QPalette::Shadow);
    case WinMenuText: return pal.color(QPalette::WindowText);
    case WinWindowText: return pal.color(QPalette::Text);
    case WinCaptionText: return pal.color(QPalette::Active, QPalette::HighlightedText);
    case WinActiveBorder:
    case WinInactiveBorder: return pal.color(QPalette::Button);
    case WinAppWorkspace: return pal.color(QPalette::Dark);
    case WinHighlight: return pal.color(QPalette::Highlight);
    case WinHighlightText: return pal.color(QPalette::HighlightedText);
    case WinBtnFace: return pal.color(QPalette::Button);
    case WinBtnShadow: return pal.color(QPalette::Dark);
    case WinGrayText: return pal.color(QPalette::Disabled, QPalette::Text);
    case WinBtnText: return pal.color(QPalette::ButtonText);
    case WinInactiveCaptionText: return pal.color(QPalette::Inactive, QPalette::HighlightedText);
    case WinBtnHighlight: return pal.color(QPalette::Light);
    case Win3DDkShadow: return pal.color(QPalette::Shadow);
    case Win3DLight: return pal.color(QPalette::Midlight);
    case WinInfoText: return pal.color(QPalette::ToolTipText);
    case WinInfoBk: return pal.color(QPalette::ToolTipBase);
    default: return pal.color(QPalette::Text);
    }
}

}  // namespace

// Eight bits a channel, as Windows colours have.
QColor WinSystemColor(int index, const QPalette& pal) { return QColor(SystemColor(index, pal).rgb()); }

QColor WinColor(int32_t value, const QPalette& palette) {
    // Unsigned, so that the shift brings in zeros: a negative value would otherwise spread its
    // sign bit and never equal 0x80.
    const uint32_t v = static_cast<uint32_t>(value);
    const uint32_t high = v >> 24;
    // 0x8000000F has the high byte 0x80 and index 15, the button face. -1 gives 0xFF and index
    // 255, which falls to the table's default.
    if (high == 0x80 || high == 0xFF) return WinSystemColor(static_cast<int>(v & 0xFF), palette);
    // Red sits in the lowest byte: 0x00FF8000 becomes red 0, green 128, blue 255.
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
}

QColor WinColor(int32_t value) { return WinColor(value, QGuiApplication::palette()); }

// The reverse packing: red 0, green 128, blue 255 gives 0x00FF8000. Alpha is dropped and the high
// byte is 0, so a system colour that went through WinColor comes back as a plain one and no longer
// follows the theme.
int32_t WinColorValue(const QColor& color) {
    QColor c = color.toRgb();
    return static_cast<int32_t>(static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
                                (static_cast<uint32_t>(c.blue()) << 16));
}

}  // namespace tavix
