// Engine text (UTF-8 with escaped bytes, see engine/encoding.h) to and from
// QString. Every document text that crosses into Qt goes through this pair:
// an escaped byte becomes its lone surrogate in the QString and comes back as
// the same escape, where QString::fromUtf8 would have made it U+FFFD.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace tavix {

QString ToQString(std::string_view text);
// Lone surrogates other than escapes (which no engine text gives) become U+FFFD.
std::string ToEngineText(const QString& text);

}  // namespace tavix
