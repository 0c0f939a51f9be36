#include "core/model/ContentSize.h"

#include "core/foundation/Identifiers.h"
#include "core/model/Availability.h"
#include "core/model/ContentReplacement.h"

#include <QSet>

#include <algorithm>

namespace velmora::contentSize {

namespace {

// Where the first piece of `text` (from `from`) ends.
qsizetype pieceEnd(QStringView text, qsizetype from) {
  const qsizetype limit = from + kLongestParagraph;
  if (limit >= text.size()) return text.size();
  for (qsizetype at = limit; at > from + kLongestParagraph / 2; --at)
    if (text[at - 1].isSpace()) return at;
  // No space: a hard cut, but never between the halves of a surrogate pair.
  return text[limit].isLowSurrogate() ? limit - 1 : limit;
}

// The marks of [from, to), counted from `from`.
std::vector<TextMark> marksWithin(const std::vector<TextMark>& marks, qsizetype from, qsizetype to) {
  std::vector<TextMark> kept;
  for (const TextMark& mark : marks) {
    const std::int64_t start = std::max<std::int64_t>(mark.start, from);
    const std::int64_t end = std::min<std::int64_t>(mark.start + mark.length, to);
    if (end <= start) continue;
    TextMark piece = mark;
    piece.start = start - from;
    piece.length = end - start;
    kept.push_back(std::move(piece));
  }
  return kept;
}

Block continuation(const Block& block) {
  const BlockKind kind =
      block.kind == BlockKind::code || block.kind == BlockKind::quote || block.kind == BlockKind::callout
          ? block.kind
          : BlockKind::paragraph;
  Block next = Block::make(newIdentifier(), kind, QString(), {}, false, block.indent);
  if (kind == BlockKind::code) next.codeLanguage = block.codeLanguage;
  if (kind == BlockKind::callout) next.calloutIcon = block.calloutIcon;
  return next;
}

} // namespace

Weight weigh(const Block& block) {
  Weight weight{block.text.size(), 1, 0};
  for (const std::vector<QString>& row : block.cells) {
    weight.cells += std::int64_t(row.size());
    for (const QString& cell : row) weight.characters += cell.size();
  }
  return weight;
}

Weight weigh(std::span<const Block> blocks) {
  Weight weight;
  for (const Block& block : blocks) weight += weigh(block);
  return weight;
}

bool splitsWhenLong(const Block& block) { return isText(block.kind); }

std::vector<Block> splittingLongParagraphs(std::vector<Block> blocks) {
  const auto isLong = [](const Block& block) { return splitsWhenLong(block) && block.text.size() > kLongestParagraph; };
  if (std::ranges::none_of(blocks, isLong)) return blocks;
  std::vector<Block> split;
  split.reserve(blocks.size());
  for (Block& block : blocks) {
    if (!isLong(block)) {
      split.push_back(std::move(block));
      continue;
    }
    const QString text = std::move(block.text);
    const std::vector<TextMark> marks = std::move(block.marks);
    const Block model = block;
    qsizetype from = 0;
    bool first = true;
    while (from < text.size()) {
      const qsizetype end = pieceEnd(text, from);
      Block piece = first ? model : continuation(model);
      piece.text = text.mid(from, end - from);
      piece.marks = marksWithin(marks, from, end);
      split.push_back(std::move(piece));
      first = false;
      from = end;
    }
  }
  return split;
}

QString breakingLongLines(const QString& text) {
  QString broken;
  qsizetype lineStart = 0;
  while (lineStart <= text.size()) {
    qsizetype lineEnd = text.indexOf(u'\n', lineStart);
    if (lineEnd < 0) lineEnd = text.size();
    const QStringView line = QStringView(text).sliced(lineStart, lineEnd - lineStart);
    for (qsizetype from = 0; from < line.size();) {
      const qsizetype end = pieceEnd(line, from);
      if (from > 0) broken += u'\n';
      broken += line.sliced(from, end - from);
      from = end;
    }
    if (lineEnd == text.size()) break;
    broken += u'\n';
    lineStart = lineEnd + 1;
  }
  return broken;
}

std::size_t shownCount(std::span<const Block> blocks) {
  Weight shown;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    shown += weigh(blocks[i]);
    if (!shown.within(kShownAtOnce)) return i;
  }
  return blocks.size();
}

int splitLongParagraphs(Collection& library, Timestamp now) {
  // One walk over the blocks finds the long ones; only their thoughts change.
  QSet<QString> owners;
  int split = 0;
  library.blocks.forEach([&](const QString& id, const Block& block) {
    if (!splitsWhenLong(block) || block.text.size() <= kLongestParagraph || library.trashBlocks.find(id)) return;
    if (const Thought* owner = source(library, ContentRef::block(id))) {
      owners.insert(owner->id);
      ++split;
    }
  });
  for (const QString& thought : owners) {
    const ContentRef ref = ContentRef::thought(thought);
    replaceContent(library, ref, splittingLongParagraphs(content(library, ref)), now);
  }
  return split;
}

} // namespace velmora::contentSize
