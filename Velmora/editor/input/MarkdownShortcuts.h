#pragma once
// The block shortcuts typed at the start of a paragraph: the exact text
// before the caret, followed by a space (three backticks need none), turns
// the paragraph into another kind. Only "1." starts a numbered list. Pure.

#include "core/model/BlockKind.h"

#include <QStringView>

#include <optional>

namespace velmora {

std::optional<BlockKind> markdownShortcutKind(QStringView prefix);

} // namespace velmora
