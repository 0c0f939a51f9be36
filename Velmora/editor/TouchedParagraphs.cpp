/*
 * Widens an edit to whole paragraphs, finds which shown blocks they replace from the ids on the
 * text just before and just after, and decodes only what lies between. The shown list is never
 * changed here: the answer is a half-open index range with its new blocks, which applied() joins
 * into a separate list. A check that fails returns nothing, leaving the caller to decode another
 * way.
 */
#include "Velmora/editor/TouchedParagraphs.h"

#include "Velmora/editor/document/EditorValueReading.h"

namespace velmora {

namespace read = EditorValueReading;

namespace {

std::optional<qsizetype> indexOf(std::span<const Block> blocks, const QString& id, qsizetype from = 0) {
  for (auto i = static_cast<std::size_t>(from); i < blocks.size(); ++i)
    if (blocks[i].id == id) return static_cast<qsizetype>(i);
  return std::nullopt;
}

// A table's cells are paragraphs of one block: an edit next to one may have
// taken cells away, which only the whole table tells.
bool isCell(const EditorAttributes& attributes) {
  // Only the presence of row and column is tested, so row 0 and column 0 count as a cell.
  return read::string(attributes, EditorKey::blockKind) == QStringLiteral("table") &&
         read::integer(attributes, EditorKey::tableRow) && read::integer(attributes, EditorKey::tableColumn);
}

} // namespace

std::optional<TouchedDecoding> decodeTouchedParagraphs(EditorText& text, std::span<const Block> shown,
                                                       const WritingCharacterEdit& edit, const EditorAttributes& typing,
                                                       const IdentifierSource& newIdentifier) {
  const qsizetype length = text.length();
  // Positions are those of the text after the edit, so they are checked against its present
  // length.
  if (length == 0 || edit.range.location < 0 || edit.range.length < 0 || edit.range.end() > length) return std::nullopt;
  const qsizetype start = text.paragraphRange(edit.range.location).location;
  // A break typed at 2 in "abcd\nef" leaves the range {2, 1}. Its end, 3, lies in "cd\n", so 0 to
  // 6 is taken and both halves are decoded.
  const qsizetype end = text.paragraphRange(edit.range.end()).end();

  qsizetype first = 0;
  if (start > 0) {
    const EditorAttributes attributes = text.attributes(start - 1);
    if (isCell(attributes)) return std::nullopt;
    const std::optional<QString> before = read::string(attributes, EditorKey::blockID);
    const std::optional<qsizetype> index = before ? indexOf(shown, *before) : std::nullopt;
    if (!index) return std::nullopt;
    first = *index + 1;
  }
  // With no paragraph after the touched ones, everything from `first` to the end of the list is
  // replaced.
  auto last = static_cast<qsizetype>(shown.size());
  if (end < length) {
    const EditorAttributes attributes = text.attributes(end);
    if (isCell(attributes)) return std::nullopt;
    const std::optional<QString> after = read::string(attributes, EditorKey::blockID);
    // Searching from `first` keeps first <= last, and refuses a block whose id stands on both
    // sides of the edit.
    const std::optional<qsizetype> index = after ? indexOf(shown, *after, first) : std::nullopt;
    if (!index) return std::nullopt;
    last = *index;
  }

  const auto before = shown.first(static_cast<std::size_t>(first));
  // The callback tells the decoder which ids the blocks before the touched ones already hold.
  std::optional<std::vector<Block>> decoded = BlockTypography::decodeParagraphs(
      text, {start, end - start}, typing, [&](const QString& id) { return indexOf(before, id).has_value(); },
      newIdentifier);
  if (!decoded) return std::nullopt;
  // A decode of the whole text would make a later block give up a shared
  // id, not these.
  const auto after = shown.subspan(static_cast<std::size_t>(last));
  for (const Block& block : *decoded)
    if (indexOf(after, block.id)) return std::nullopt;

  return TouchedDecoding{first, last, std::move(*decoded)};
}

// `shown` must be the list the indexes were worked out on. Five blocks with [1, 3) replaced by
// three give 5 - 2 + 3 = 6.
std::vector<Block> TouchedDecoding::applied(std::span<const Block> shown) const {
  std::vector<Block> blocks;
  blocks.reserve(shown.size() - static_cast<std::size_t>(last - first) + decoded.size());
  blocks.insert(blocks.end(), shown.begin(), shown.begin() + first);
  blocks.insert(blocks.end(), decoded.begin(), decoded.end());
  blocks.insert(blocks.end(), shown.begin() + last, shown.end());
  return blocks;
}

} // namespace velmora
