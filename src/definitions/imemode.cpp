#include "definitions/imemode.h"

namespace tavix {

uint8_t ImeModeFromCode(std::string_view code) {
    if (code.size() != 1) return ImeUnchanged;
    switch (code[0]) {
    case '1': return 2;
    case '2': return 1;
    case '3': return 0;
    case '4': return 6;
    case '5': return 8;
    case '6': return 7;
    case '7': return 5;
    case '8': return 4;
    default: return ImeUnchanged;
    }
}

ImeHints ImeModeHints(int mode) {
    ImeHints h;
    switch (mode) {
    case 0:
        h.Change = true;
        h.Enabled = false;
        break;
    case 1:
    case 5:
        h.Change = true;
        h.Enabled = true;
        h.Hints = Qt::ImhPreferLatin;
        break;
    case 2:
        h.Change = true;
        h.Enabled = true;
        break;
    case 4:
        h.Change = true;
        h.Enabled = true;
        h.Hints = Qt::ImhPreferLatin | Qt::ImhNoPredictiveText;
        break;
    case 6:
    case 7:
    case 8:
        // Qt has no hint for a kana conversion mode: the input method opens
        // in the mode the user last chose.
        h.Change = true;
        h.Enabled = true;
        break;
    default:
        break;
    }
    return h;
}

}  // namespace tavix
