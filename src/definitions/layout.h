// The layout file (BaseName + ".PSF"): the controls of the summary form, the
// title form and the spare list, and the cell attributes they give to the
// summary and title template records.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavix {

struct Definitions;
struct TData;

inline constexpr int MaxLayoutControls = 129;  // per list

// Windows' clBtnFace system colour value; the window layer turns it into the
// palette's button colour.
inline constexpr int32_t BtnFaceColor = static_cast<int32_t>(0xFF00000Fu);

// One control of a layout section. Fields not set by a property stay 0 or
// empty ('\0' for the character fields).
struct TCtrl {
    char Kind = '\0';   // '0' label, '1' edit, '2' static or col
    char Ctl3d = '\0';  // '0', '1' or '2'
    char Align = '\0';  // '0' left, '1' right, '2' centre
    int32_t BackColor = 0;  // Windows colour value (BtnFaceColor possible)
    std::string EditMask;
    std::string Field;
    int32_t FontColor = 0;
    std::string Format;
    int8_t Decimal = 0;
    std::string Round;
    uint8_t MaxLength = 0;
    uint8_t ImeMode = 0;  // internal mode 0-8 (see imemode.h)
    uint8_t TabStop = 0;
    std::string Caption;
    std::string Text;
    std::string Calc;
    uint8_t Locked = 0;
    int32_t Left = 0;
    int32_t Right = 0;
    int32_t Top = 0;
    int32_t Bottom = 0;
    int32_t Width = 0;
    int32_t Height = 0;
};

struct LayoutProblem {
    enum class Severity {
        Notice,   // something was skipped, as the language says it is
        Warning,  // a value or control was dropped, or the input was damaged
    };
    std::string File;
    int Line = 0;  // 1-based; 0 when the problem concerns the whole file
    Severity Level = Severity::Warning;
    std::string Message;
};

// "FILE:LINE: warning: message" (LINE left out when 0).
std::string ProblemText(const LayoutProblem& problem);

struct Layout {
    std::vector<TCtrl> FormCtrls;
    std::vector<TCtrl> TitleCtrls;
    std::vector<TCtrl> ListCtrls;
    std::vector<LayoutProblem> Problems;
    // Set when the file could not be read at all; the lists are then empty.
    std::string Error;

    bool Ok() const { return Error.empty(); }
    int FormCtrlCount() const { return static_cast<int>(FormCtrls.size()); }
    int TitleCtrlCount() const { return static_cast<int>(TitleCtrls.size()); }
    int ListCtrlCount() const { return static_cast<int>(ListCtrls.size()); }
};

// Whether two Windows colour values (0x00BBGGRR, or a system colour by its
// index when the high byte is 0x80 or 0xFF) name the same colour.
bool SameColour(int32_t a, int32_t b);
// A label with a caption, or a field, whose text colour equals its background
// colour: nothing it shows can be read (colours never set are both 0, black).
bool TextUnreadable(const TCtrl& control);
// "255", "btnface", "system colour 8".
std::string ColourText(int32_t value);

// Reads a layout file (CP932, CR LF). defs supplies the column catalogue, used
// only to report field names that address no column.
Layout ReadLayout(const std::string& path, const Definitions& defs);
// The same on file contents already in memory (CP932 bytes); fileName only
// labels the problems.
Layout ParseLayout(std::string_view content, const std::string& fileName, const Definitions& defs);

// Copy the attributes of the edit controls into the cells of record, in order,
// at ColumnIndex(Field). SetTitle leaves EditMasks alone.
void SetSokatu(const std::vector<TCtrl>& formCtrls, const Definitions& defs, TData& record);
void SetTitle(const std::vector<TCtrl>& titleCtrls, const Definitions& defs, TData& record);

// Creates defs.SummaryTemplate and defs.TitleTemplate when missing (all cells
// empty and zero for every catalogue column) and runs SetSokatu(Summary),
// SetSokatu(Title), SetTitle(Title), in that order.
void ApplyLayoutTemplates(const Layout& layout, Definitions& defs);

}  // namespace tavix
