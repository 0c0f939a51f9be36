#include "core/model/ContentSize.h"

#include "core/foundation/Identifiers.h"
#include "core/model/Availability.h"
#include "core/model/ContentReplacement.h"

#include <QHash>

#include <algorithm>
#include <limits>

namespace velmora::contentSize {

namespace {

// Where the piece of `text` that starts at `from` and may hold `room` units
// ends: after the last space in the second half of the room, else at the
// room's end (never between the halves of a surrogate pair), or at `from`
// itself when `mayEndAtOnce` (the piece joins text already in its paragraph,
// which the paste then leaves as it was).
qsizetype pieceEnd(QStringView text, qsizetype from, qsizetype room, bool mayEndAtOnce) {
  if (room <= 0) return from;
  const qsizetype limit = from + room;
  for (qsizetype at = limit; at > from + room / 2; --at)
    if (text[at - 1].isSpace()) return at;
  if (mayEndAtOnce) return from;
  return text[limit].isLowSurrogate() ? limit - 1 : limit;
}

// The ends of every piece of `text` but the last, so that no piece with
// what joins it (`around`: ahead of the first, behind the last) is longer
// than the limit.
std::vector<qsizetype> cutsOf(QStringView text, Surroundings around) {
  std::vector<qsizetype> cuts;
  qsizetype from = 0;
  qsizetype room = kLongestParagraph - around.before;
  bool first = true;
  while (from < text.size()) {
    const qsizetype remaining = text.size() - from;
    if (remaining + around.after <= room) break;
    if (remaining <= room) {
      // It fits, but not with what follows it: that goes on in a paragraph
      // of its own.
      cuts.push_back(text.size());
      break;
    }
    const qsizetype end = pieceEnd(text, from, room, first && around.before > 0);
    cuts.push_back(end);
    from = end;
    room = kLongestParagraph;
    first = false;
  }
  return cuts;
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
  if (kind == BlockKind::code) next.setCodeLanguage(block.codeLanguage());
  if (kind == BlockKind::callout) next.setCalloutIcon(block.calloutIcon());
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

Weight layoutWeight(const Block& block) {
  Weight weight = weigh(block);
  auto marks = std::int64_t(block.marks.size());
  if (block.cellMarks)
    for (const auto& row : *block.cellMarks)
      for (const std::vector<TextMark>& cell : row) marks += std::int64_t(cell.size());
  weight.characters += marks * kCharactersPerMark;
  return weight;
}

Weight layoutWeight(std::span<const Block> blocks) {
  Weight weight;
  for (const Block& block : blocks) weight += layoutWeight(block);
  return weight;
}

bool splitsWhenLong(const Block& block) {
  return isText(block.kind);
}

std::vector<Block> splittingLongParagraphs(std::vector<Block> blocks, Surroundings around) {
  std::vector<std::vector<qsizetype>> cuts(blocks.size());
  bool any = false;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (!splitsWhenLong(blocks[i])) continue;
    const Surroundings joined{i == 0 ? around.before : 0, i + 1 == blocks.size() ? around.after : 0};
    cuts[i] = cutsOf(blocks[i].text, joined);
    any = any || !cuts[i].empty();
  }
  if (!any) return blocks;
  std::vector<Block> split;
  split.reserve(blocks.size());
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    Block& block = blocks[i];
    if (cuts[i].empty()) {
      split.push_back(std::move(block));
      continue;
    }
    const QString text = std::move(block.text);
    const std::vector<TextMark> marks = std::move(block.marks);
    const Block model = block;
    qsizetype from = 0;
    cuts[i].push_back(text.size());
    for (std::size_t n = 0; n < cuts[i].size(); ++n) {
      const qsizetype end = cuts[i][n];
      Block piece = n == 0 ? model : continuation(model);
      piece.text = text.mid(from, end - from);
      piece.marks = marksWithin(marks, from, end);
      split.push_back(std::move(piece));
      from = end;
    }
  }
  return split;
}

qsizetype cutPoint(QStringView text, qsizetype room) {
  room = std::clamp<qsizetype>(room, 0, text.size());
  if (room > 0 && room < text.size() && text[room - 1].isHighSurrogate() && text[room].isLowSurrogate()) --room;
  return room;
}

bool cutToRoom(QString& text, qsizetype room) {
  const qsizetype at = cutPoint(text, room);
  if (at == text.size()) return false;
  text.truncate(at);
  return true;
}

bool cuttingLongCells(Block& table) {
  const auto& cells = table.cells;
  const bool anyLong = std::ranges::any_of(cells, [](const std::vector<QString>& row) {
    return std::ranges::any_of(row, [](const QString& cell) { return cell.size() > kLongestParagraph; });
  });
  if (!anyLong) return false;
  std::vector<std::vector<QString>> rows(cells.begin(), cells.end());
  std::optional<std::vector<std::vector<std::vector<TextMark>>>> marks;
  if (table.cellMarks) marks = *table.cellMarks;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      QString& cell = rows[r][c];
      if (!cutToRoom(cell, kLongestParagraph) || !marks || r >= marks->size() || c >= (*marks)[r].size()) continue;
      std::vector<TextMark>& cellMarks = (*marks)[r][c];
      std::erase_if(cellMarks, [&](const TextMark& mark) { return mark.start >= cell.size(); });
      for (TextMark& mark : cellMarks) mark.length = std::min<qsizetype>(mark.length, cell.size() - mark.start);
    }
  }
  table.cells = std::move(rows);
  if (marks) table.cellMarks = std::move(*marks);
  return true;
}

QString breakingLongLines(QStringView text, Surroundings around) {
  QString broken;
  broken.reserve(text.size());
  qsizetype lineStart = 0;
  for (;;) {
    qsizetype lineEnd = text.indexOf(u'\n', lineStart);
    const bool last = lineEnd < 0;
    if (last) lineEnd = text.size();
    const QStringView line = text.sliced(lineStart, lineEnd - lineStart);
    const Surroundings joined{lineStart == 0 ? around.before : 0, last ? around.after : 0};
    qsizetype from = 0;
    for (const qsizetype cut : cutsOf(line, joined)) {
      broken += line.sliced(from, cut - from);
      broken += u'\n';
      from = cut;
    }
    broken += line.sliced(from);
    if (last) break;
    broken += u'\n';
    lineStart = lineEnd + 1;
  }
  return broken;
}

ShownPart shownPart(std::vector<Block> blocks) {
  ShownPart part;
  Weight shown;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    Block& block = blocks[i];
    if (splitsWhenLong(block) && block.text.size() > kLongestParagraph) {
      // Only the first piece: the rest is never copied.
      const qsizetype end = pieceEnd(block.text, 0, kLongestParagraph, false);
      block.marks = marksWithin(block.marks, 0, end);
      block.text.truncate(end);
      ++part.cut;
    }
    shown += weigh(block);
    if (!shown.within(kShownAtOnce)) {
      part.leftOut = blocks.size() - i;
      blocks.resize(i);
      break;
    }
  }
  part.blocks = std::move(blocks);
  return part;
}

namespace {

QHash<QString, const Block*> byID(std::span<const Block> blocks) {
  QHash<QString, const Block*> found;
  found.reserve(qsizetype(blocks.size()));
  for (const Block& block : blocks) found.insert(block.id, &block);
  return found;
}

} // namespace

qsizetype addedText(std::span<const Block> shown, std::span<const Block> target) {
  const QHash<QString, const Block*> before = byID(shown);
  qsizetype added = 0;
  for (const Block& block : target) {
    const Block* old = before.value(block.id);
    const qsizetype characters = weigh(block).characters;
    added += old ? std::max<qsizetype>(0, characters - weigh(*old).characters) : characters;
  }
  return added;
}

Weight added(std::span<const Block> shown, std::span<const Block> target) {
  const QHash<QString, const Block*> before = byID(shown);
  Weight weight;
  for (const Block& block : target) {
    const Block* old = before.value(block.id);
    const Weight now = layoutWeight(block);
    if (!old) {
      weight += now;
      continue;
    }
    const Weight was = layoutWeight(*old);
    weight.characters += std::max<std::int64_t>(0, now.characters - was.characters);
    weight.cells += std::max<std::int64_t>(0, now.cells - was.cells);
  }
  return weight;
}

namespace {

// A table block cut to its first `rows` rows and their marks.
Block firstRows(const Block& table, std::size_t rows) {
  Block cut = table;
  cut.cells = std::vector<std::vector<QString>>(table.cells.begin(), table.cells.begin() + std::ptrdiff_t(rows));
  if (table.cellMarks && table.cellMarks->size() > rows) {
    std::vector<std::vector<std::vector<TextMark>>> marks = *table.cellMarks;
    marks.resize(rows);
    cut.cellMarks = std::move(marks);
  }
  return cut;
}

// How many of the table's rows a step shows when it already shows `shown`
// of them and has room for `room` more cells: at least one more row.
std::size_t rowsWithin(const Block& table, std::size_t shown, std::int64_t room) {
  std::size_t rows = shown;
  std::int64_t cells = 0;
  while (rows < table.cells.size()) {
    cells += std::int64_t(table.cells[rows].size());
    if (rows > shown && cells > room) break;
    ++rows;
  }
  return rows;
}

// Whether `shown` holds the first rows of `table` (and nothing else differs).
bool showsFirstRowsOf(const Block& shown, const Block& table) {
  return shown.cells.size() < table.cells.size() && shown == firstRows(table, shown.cells.size());
}

} // namespace

std::vector<Block> stepToward(std::span<const Block> shown, const std::vector<Block>& target, Weight budget) {
  const QHash<QString, const Block*> before = byID(shown);
  std::vector<Block> step;
  step.reserve(target.size());
  Weight taken;
  bool tookNew = false;
  bool full = false;
  for (const Block& block : target) {
    const Block* old = before.value(block.id);
    // A table too large for one step shows its rows a step's worth at a
    // time, the first ones first (also where it takes the place of a block
    // of its id, as a paste into an empty paragraph does).
    const bool growing = old && block.kind == BlockKind::table && !(*old == block) &&
                         (old->kind != BlockKind::table || showsFirstRowsOf(*old, block));
    const std::size_t rowsShown = growing && old->kind == BlockKind::table ? old->cells.size() : 0;
    if (old && !growing) {
      step.push_back(block);
      continue;
    }
    // New blocks (and rows) join in order: once one waits, the rest wait too.
    if (full) {
      if (growing) step.push_back(*old);
      continue;
    }
    Weight cost = layoutWeight(block);
    if (rowsShown > 0) {
      const Weight was = layoutWeight(*old);
      cost = {cost.characters - was.characters, 0, cost.cells - was.cells};
    }
    Weight with = taken;
    with += cost;
    if (with.within(budget) || (!tookNew && block.kind != BlockKind::table)) {
      // The first new block comes whatever its weight.
      taken = with;
      tookNew = true;
      step.push_back(block);
      continue;
    }
    full = true;
    const std::int64_t room = budget.cells - taken.cells;
    if (block.kind != BlockKind::table || (tookNew && room <= 0)) {
      if (growing) step.push_back(*old);
      continue;
    }
    tookNew = true;
    const std::size_t rows = rowsWithin(block, rowsShown, room);
    step.push_back(rows < block.cells.size() ? firstRows(block, rows) : block);
  }
  return step;
}

std::vector<Block> stepToward(std::span<const Block> shown, const std::vector<Block>& target, qsizetype budget) {
  constexpr std::int64_t kAny = std::numeric_limits<std::int64_t>::max();
  return stepToward(shown, target, Weight{budget, kAny, kAny});
}

int splitLongParagraphs(Collection& library, Timestamp now) {
  // One walk over the blocks finds the long ones; only their thoughts change.
  QHash<QString, int> owners;
  library.blocks.forEach([&](const QString& id, const Block& block) {
    if (!splitsWhenLong(block) || block.text.size() <= kLongestParagraph || library.trashBlocks.find(id)) return;
    if (const Thought* owner = source(library, ContentRef::block(id))) ++owners[owner->id];
  });
  int split = 0;
  for (auto owner = owners.cbegin(); owner != owners.cend(); ++owner) {
    const ContentRef ref = ContentRef::thought(owner.key());
    std::vector<Block> blocks = content(library, ref);
    // Splitting keeps every character: a thought with too many never shows
    // whole, so it is not split at all.
    if (weigh(blocks).characters > kShownAtOnce.characters) continue;
    blocks = splittingLongParagraphs(std::move(blocks));
    if (!weigh(blocks).within(kShownAtOnce)) continue;
    replaceContent(library, ref, std::move(blocks), now);
    split += owner.value();
  }
  return split;
}

} // namespace velmora::contentSize
