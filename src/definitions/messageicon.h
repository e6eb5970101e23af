// The icon of a message to the user, shared by the loading's messages and the
// windows' message boxes.
#pragma once

namespace tavix {

enum class MsgIcon { Information, Warning, Error, Question };

}  // namespace tavix
