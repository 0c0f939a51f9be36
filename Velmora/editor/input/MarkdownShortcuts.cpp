/*
 * Finds the block kind for a typed prefix by comparing it with the rows of a fixed table, without
 * touching the document or keeping any state.
 */
#include "Velmora/editor/input/MarkdownShortcuts.h"

#include <array>

namespace velmora {

namespace {

struct MarkdownShortcutRow {
  const char16_t* prefix;
  BlockKind kind;
};

const std::array kMarkdownShortcutRows{
    MarkdownShortcutRow{u"#", BlockKind::heading1},   MarkdownShortcutRow{u"##", BlockKind::heading2},
    MarkdownShortcutRow{u"###", BlockKind::heading3}, MarkdownShortcutRow{u"```", BlockKind::code},
    MarkdownShortcutRow{u"-", BlockKind::bullet},     MarkdownShortcutRow{u"*", BlockKind::bullet},
    MarkdownShortcutRow{u"+", BlockKind::bullet},     MarkdownShortcutRow{u"1.", BlockKind::numbered},
    MarkdownShortcutRow{u"[]", BlockKind::todo},      MarkdownShortcutRow{u"[ ]", BlockKind::todo},
    MarkdownShortcutRow{u">", BlockKind::quote},      MarkdownShortcutRow{u"---", BlockKind::divider},
};

} // namespace

std::optional<BlockKind> markdownShortcutKind(QStringView prefix) {
  // The whole prefix must equal a row, so row order does not matter: "##" gives heading2 and is
  // not caught by "#", while "2." finds nothing.
  for (const MarkdownShortcutRow& row : kMarkdownShortcutRows)
    if (prefix == QStringView(row.prefix)) return row.kind;
  return std::nullopt;
}

} // namespace velmora
