#pragma once
// Characters the editor's text gives a meaning of its own.
#include <QChar>

namespace velmora {

// Stands for an inline object (a chip or an image) in the editor's text.
inline constexpr QChar kObjectReplacement(0xFFFC);
// Holds the place of an empty block's caret without showing anything.
inline constexpr QChar kZeroWidthSpace(0x200B);

} // namespace velmora
