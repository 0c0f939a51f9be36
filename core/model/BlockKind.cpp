/*
 * Maps each block kind to the pair of texts shown for it, a label and a platform symbol name. One
 * switch keeps both texts side by side, and the two public functions each take one half of the
 * pair and turn it into a QString.
 */
#include "core/model/BlockKind.h"

namespace velmora {

namespace {

struct KindText {
  const char* label;
  const char* symbol;
};

// There is no default case, so a compiler that warns about unhandled enum values can point at a
// kind added without texts. A value outside the enum ends in two empty strings. The headings share
// one symbol, so a symbol does not identify a kind.
constexpr KindText kindText(BlockKind kind) {
  switch (kind) {
  case BlockKind::paragraph: return {"Text", "text.alignleft"};
  case BlockKind::heading1: return {"Heading 1", "textformat.size"};
  case BlockKind::heading2: return {"Heading 2", "textformat.size"};
  case BlockKind::heading3: return {"Heading 3", "textformat.size"};
  case BlockKind::bullet: return {"Bulleted list", "list.bullet"};
  case BlockKind::numbered: return {"Numbered list", "list.number"};
  case BlockKind::todo: return {"To-do list", "checklist"};
  case BlockKind::quote: return {"Quote", "text.quote"};
  case BlockKind::callout: return {"Callout", "lightbulb"};
  case BlockKind::toggle: return {"Toggle", "chevron.right"};
  case BlockKind::code: return {"Code block", "chevron.left.forwardslash.chevron.right"};
  case BlockKind::divider: return {"Divider", "minus"};
  case BlockKind::table: return {"Simple table", "tablecells"};
  case BlockKind::image: return {"Image", "photo"};
  case BlockKind::video: return {"Video", "play.rectangle"};
  case BlockKind::audio: return {"Audio", "waveform"};
  case BlockKind::file: return {"File", "doc"};
  case BlockKind::pdf: return {"PDF", "doc.richtext"};
  case BlockKind::bookmark: return {"Web bookmark", "link"};
  case BlockKind::equation: return {"Equation", "function"};
  case BlockKind::contents: return {"Table of contents", "list.bullet.indent"};
  }
  return {"", ""};
}

} // namespace

QString label(BlockKind kind) {
  // The table's literals are read as Latin-1, so a character outside that set would come out
  // wrong.
  return QString::fromLatin1(kindText(kind).label);
}

QString symbol(BlockKind kind) {
  return QString::fromLatin1(kindText(kind).symbol);
}

} // namespace velmora
