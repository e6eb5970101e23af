// The print mask file "MASK.PSF": CP932 text with CR LF line ends. Line 1
// names the columns (TAB-separated), every further line is one mask whose
// values stand in the order of those names. A mask's field name is its value
// under "MASKCLASS", its condition the value under "CONDITION".
//
// The file is kept whole in memory: every line (also those beyond the 60
// masks the program uses) and every value under other column names, so that
// writing it back after an edit loses nothing that was stored.
#pragma once

#include <QString>

#include <string>
#include <vector>

#include "engine/catalogue.h"

namespace tavix {

inline constexpr char MaskFileName[] = "MASK.PSF";
inline constexpr char MaskClassColumn[] = "MASKCLASS";
inline constexpr char ConditionColumn[] = "CONDITION";
inline constexpr int MaxMaskHeaderNames = 128;

// One mask line: every value of the line, as read.
struct TMaskLine {
    std::vector<std::string> Values;
};

struct TMaskFile {
    std::vector<std::string> Header;  // the names of line 1, all of them
    std::vector<TMaskLine> Lines;     // lines 2.., in order

    // Index of a name in Header; -1 when it is not there.
    int ColumnOf(const std::string& name) const;
    // The field name and condition of line i (empty where the line has no value).
    TMaskClass MaskOf(size_t line) const;
    // The masks the program uses: the first MaxMasks lines.
    std::vector<TMaskClass> Masks() const;
    // The header the program keeps (at most MaxMaskHeaderNames names).
    std::vector<std::string> MaskHeader() const;

    // Replaces the masks by list, in order. Line i keeps the other values of
    // keep[i] (an index into the current Lines, or -1 for a new mask), so a
    // mask that was only edited keeps whatever else its line held. A header
    // without "MASKCLASS" or "CONDITION" gets the missing names appended (an
    // empty header becomes "MASKCLASS" TAB "CONDITION").
    void SetMasks(const std::vector<TMaskClass>& list, const std::vector<int>& keep);
};

// The refusal of a mask beyond the MaxMasks the program can use.
QString TooManyMasksMessage();

// Splits a line at every TAB; trailing empty values are not counted.
std::vector<std::string> SplitMaskLine(const std::string& line);

// Reads the file's bytes. Bytes that are not CP932 read as U+FFFD and
// *firstBadLine gets the 1-based number of the first such line (0 when none).
TMaskFile ParseMaskText(std::string_view bytes, int* firstBadLine = nullptr);
// The file's bytes: header and lines joined with TABs, each line ending in
// CR LF. False when a value holds a TAB or a line break, or a character that
// CP932 cannot write; error then names the line.
bool MaskFileBytes(const TMaskFile& file, std::string& bytes, QString* error = nullptr);

// A missing file reads as an empty file (true). False with error when the
// file is there but cannot be read.
bool ReadMaskFile(const QString& path, TMaskFile& file, QString* error = nullptr);
// Writes through a temporary file beside path that replaces it only when
// complete; a failure leaves the previous file as it was.
bool WriteMaskFile(const QString& path, const TMaskFile& file, QString* error = nullptr);

}  // namespace tavix
