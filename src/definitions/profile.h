// Windows profile files ("TAVIX.INI" and the branding file): CP932 text with
// CR LF line ends, "[section]" headers and "key=value" lines.
//
// One key at a time and no cache: every read opens the file as it is on disk,
// every write rewrites exactly one line (or adds one, and a section header
// when needed) and keeps every other byte of the file as it was, including
// comments, unknown keys and bytes that are not CP932.
#pragma once

#include <QString>

namespace tavix {

// Section, key and value texts are handed over as at most this many
// characters; longer ones are cut.
inline constexpr int ProfileTextLimit = 255;
// A value is read into a buffer of ProfileTextLimit characters that also holds
// the terminator, so at most this many characters come back.
inline constexpr int ProfileValueLimit = ProfileTextLimit - 1;

// What a read found; for diagnostics only.
struct ProfileReadInfo {
    bool FileFound = false;
    bool SectionFound = false;
    bool KeyFound = false;
    bool Clean = true;  // false when some line of the file was not valid CP932
    int FirstBadLine = 0;  // 1-based number of the first such line; 0 when Clean
};

// The value of key in [section] of file, or def when the file, the section or
// the key is absent. Section and key names compare without regard to letter
// case; blanks around keys and values are dropped, and one pair of matching
// quotes around a value is removed. Lines starting with ';' are comments.
// The first matching section and the first matching key win.
QString ReadProfileString(const QString& file, const QString& section, const QString& key,
                          const QString& def, ProfileReadInfo* info = nullptr);

// Sets key in [section] of file to value, creating the file and the section
// when they are missing. An existing key line is replaced in place; a new key
// goes after the section's last entry. False (and the file untouched) when the
// file cannot be read or written, section or key is empty or holds characters
// the format cannot carry ('[', ']', '=' where they would break the line,
// line breaks), or a text has no CP932 form; error then says why.
bool WriteProfileString(const QString& file, const QString& section, const QString& key,
                        const QString& value, QString* error = nullptr);

}  // namespace tavix
