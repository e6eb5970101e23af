// The reason of a failed system call as the user reads it. strerror speaks
// the C library's language, which is English in the locale these programs
// run in.
#pragma once

#include <string>

namespace tavix {

// Japanese for the errors a file operation meets; any other as "システム
// エラー N (strerror's text)".
std::string SystemErrorText(int err);

}  // namespace tavix
