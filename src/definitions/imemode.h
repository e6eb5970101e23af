// IME modes. Layout files and view columns name a mode by a code "1"-"8" in
// the order the user sees them; inside the program a mode is 0-8:
//   0 disable, 1 close, 2 open, 3 leave unchanged, 4 half-width alphanumeric,
//   5 full-width alphanumeric, 6 hiragana, 7 half-width katakana,
//   8 full-width katakana.
#pragma once

#include <cstdint>
#include <string_view>

#include <QtCore/qnamespace.h>

namespace tavix {

inline constexpr uint8_t ImeUnchanged = 3;

// Exact text "1" -> 2, "2" -> 1, "3" -> 0, "4" -> 6, "5" -> 8, "6" -> 7,
// "7" -> 5, "8" -> 4; anything else 3.
uint8_t ImeModeFromCode(std::string_view code);

// How an input widget is set up for an internal mode. Qt has no hints for
// the kana modes 6-8; they only enable the input method.
struct ImeHints {
    bool Change = false;  // false: leave the widget as it is
    bool Enabled = false;  // Qt::WA_InputMethodEnabled
    Qt::InputMethodHints Hints = Qt::ImhNone;
};

ImeHints ImeModeHints(int mode);

}  // namespace tavix
