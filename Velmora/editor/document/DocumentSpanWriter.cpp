// The writing half of DocumentEditorText: attribute changes in place, and
// rewrites of whole paragraphs (tables included) from an attributed text.
#include "Velmora/editor/document/DocumentEditorTextImpl.h"

#include "core/foundation/RawStrings.h"
#include "core/model/BlockKind.h"

#include <QTextTable>

#include <algorithm>
#include <map>

namespace velmora {

namespace {

// Whether two paragraph styles lay out different cells (or one is a cell and
// the other is not): another place, another look, or another table (its
// style, or the table block it belongs to). A table object made afresh for
// the same table (a rendering after an undo gives every cell a new one) lays
// out the same cells: comparing the objects themselves would write every
// part of a long table again for one letter undone.
bool differentCells(const EditorAttributes& old, const EditorAttributes& changed) {
  const std::optional<EditorTableCell> a = cellOf(old);
  const std::optional<EditorTableCell> b = cellOf(changed);
  if (a.has_value() != b.has_value()) return true;
  if (!a) return false;
  if (!(*a == *b)) return true;
  const QVariant* first = old.find(EditorKey::blockID);
  const QVariant* second = changed.find(EditorKey::blockID);
  return (first == nullptr) != (second == nullptr) || (first && *first != *second);
}

// One paragraph of an attributed text: its characters, the attributes of its
// first character (whose paragraph keys it takes) and of its line end.
struct Paragraph {
  TextRange text;
  EditorAttributes keys; // of its first character (its line end when empty)
  EditorAttributes line;
  std::optional<EditorTableCell> cell;
};

std::vector<Paragraph> paragraphsOf(const AttributedText& content) {
  std::vector<Paragraph> paragraphs;
  const QString& string = content.string();
  qsizetype start = 0;
  while (true) {
    const qsizetype lineFeed = string.indexOf(u'\n', start);
    const qsizetype end = lineFeed < 0 ? string.size() : lineFeed;
    Paragraph paragraph;
    paragraph.text = {start, end - start};
    paragraph.line = lineFeed < 0 ? content.trailing() : content.attributesAt(lineFeed);
    // Shared, not copied: block formats read only the paragraph keys.
    paragraph.keys = end > start ? content.attributesAt(start) : paragraph.line;
    paragraph.cell = cellOf(paragraph.keys);
    paragraphs.push_back(std::move(paragraph));
    if (lineFeed < 0) break;
    start = lineFeed + 1;
  }
  return paragraphs;
}

// Whether two cell paragraphs belong to one text table: one table object,
// or cells of the same table block. A patch keeps the cells it did not
// change, which hold the earlier rendering's table object (whose measured
// widths may differ from the fresh one's); they stay in the table with the
// new cells.
bool sameTable(const Paragraph& a, const Paragraph& b) {
  if (!a.cell || !b.cell) return false;
  const auto& one = a.cell->table;
  const auto& other = b.cell->table;
  if (one == other) return true;
  if (!one || !other) return false;
  const QVariant* first = a.keys.find(EditorKey::blockID);
  const QVariant* second = b.keys.find(EditorKey::blockID);
  return first && second && *first == *second;
}

// The table block a cell paragraph belongs to.
QString tableIDOf(const Paragraph& paragraph) {
  const QVariant* id = paragraph.keys.find(EditorKey::blockID);
  return id ? id->toString() : QString();
}

bool isJoint(const QTextBlock& block) {
  return block.isValid() && DocumentFormats::isJoint(block.blockFormat());
}

} // namespace

void DocumentEditorText::Impl::change(TextRange range, const AttributeChange& change) {
  ensureMap();
  const qsizetype end = std::min(range.end(), self->length());
  const qsizetype from = std::max<qsizetype>(range.location, 0);
  if (end <= from) return;

  struct CharacterChange {
    int from;
    int to;
    QTextCharFormat format;
  };
  struct BlockChange {
    QTextBlock block;
    std::optional<QTextBlockFormat> blockFormat;
    std::optional<QTextCharFormat> lineFormat;
  };
  std::vector<BlockChange> blocks;
  std::vector<CharacterChange> characters;
  bool regroupsCells = false;

  for (Walk walk = walkFrom(from); walk.block.isValid() && walk.start < end; walk.advance()) {
    const QTextBlock& block = walk.block;
    const qsizetype start = walk.start;
    const qsizetype size = walk.textLength();
    BlockChange planned{block, std::nullopt, std::nullopt};

    const EditorAttributes oldParagraph = paragraphAttributes(block);
    const EditorAttributes newParagraph = change.applied(oldParagraph, true);
    if (!(newParagraph == oldParagraph)) {
      if (differentCells(oldParagraph, newParagraph)) regroupsCells = true;
      // In a moved part the format names the row the offset moves it to.
      const int offset = cellOf(newParagraph) ? rowOffsetOfBlock(block) : 0;
      planned.blockFormat = formats.blockFormat(offset ? withRowMoved(newParagraph, -offset) : newParagraph);
    }
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const qsizetype a = std::max(start + fragment.position() - walk.position, from);
      const qsizetype b = std::min(start + fragment.position() - walk.position + fragment.length(), end);
      if (b <= a) continue;
      const EditorAttributes old = fragmentAttributes(fragment);
      const EditorAttributes changed = change.applied(old, false);
      if (changed == old) continue;
      const int documentStart = walk.position + static_cast<int>(a - start);
      characters.push_back({documentStart, documentStart + static_cast<int>(b - a), formats.charFormat(changed)});
    }
    const qsizetype lineFeed = start + size;
    if (!walk.atLast() && lineFeed >= from && lineFeed < end) {
      const EditorAttributes old = lineCharacterAttributes(block);
      const EditorAttributes changed = change.applied(old, false);
      if (!(changed == old))
        planned.lineFormat = DocumentFormats::withCellProperties(formats.charFormat(changed), block.charFormat());
    }
    if (planned.blockFormat || planned.lineFormat) blocks.push_back(std::move(planned));
  }

  if (regroupsCells) {
    if (depth == 0) {
      rewrite({from, end - from}, [&](AttributedText& span, qsizetype offset) {
        change.applyTo(span, {from - offset, end - from});
      });
      return;
    }
    // Inside a group (a patch sets the attributes of each cell in turn), the
    // cells are changed in place and their tables written again once, when
    // the group ends: a long table's parts written one cell at a time would
    // be laid out from cells half renumbered.
    regroupWhenTheGroupEnds(static_cast<int>(toDocument(from)), static_cast<int>(toDocument(end)));
  }
  if (blocks.empty() && characters.empty()) return;
  QTextCursor cursor(doc);
  cursor.beginEditBlock();
  for (const BlockChange& planned : blocks) {
    QTextCursor at(planned.block);
    if (planned.blockFormat) at.setBlockFormat(*planned.blockFormat);
    if (planned.lineFormat) at.setBlockCharFormat(*planned.lineFormat);
    if (planned.blockFormat) {
      fitTableAbove(planned.block);
      fitTableBelow(planned.block);
    }
  }
  for (const CharacterChange& planned : characters) {
    cursor.setPosition(planned.from);
    cursor.setPosition(planned.to, QTextCursor::KeepAnchor);
    cursor.setCharFormat(planned.format);
  }
  cursor.endEditBlock();
  markChanged();
}

void DocumentEditorText::Impl::moveWholeParts(const std::vector<EditorText::AttributeSetting>& settings,
                                              std::vector<bool>& done) {
  ensureMap();
  struct Moving {
    int delta = 0;
    bool whole = true;
    std::vector<std::size_t> settings;
    std::vector<int> blocks; // positions of the paragraphs moved
  };
  std::map<QTextTable*, Moving> parts;
  std::vector<std::size_t> others;
  for (std::size_t i = 0; i < settings.size(); ++i) {
    const TextRange range = settings[i].range;
    if (range.length <= 0) continue;
    const Walk walk = walkFrom(range.location);
    const bool withinParagraph = range.end() <= walk.start + walk.textLength() + (walk.atLast() ? 0 : 1);
    const EditorAttributes& old = paragraphAttributes(walk.block);
    const EditorAttributes& wanted = *settings[i].attributes;
    std::optional<int> delta;
    if (withinParagraph && old.contains(EditorKey::tableRow)) delta = rowMoveBetween(old, wanted.paragraphPart());
    QTextTable* part = delta ? tablePartHolding(walk.block) : nullptr;
    // Its characters and line end keep their own attributes.
    if (part) {
      const EditorAttributes characters = wanted.characterPart();
      for (auto it = walk.block.begin(); !it.atEnd() && part; ++it) {
        const QTextFragment fragment = it.fragment();
        const qsizetype a = walk.start + fragment.position() - walk.position;
        if (a + fragment.length() > range.location && a < range.end() && !(fragmentAttributes(fragment) == characters))
          part = nullptr;
      }
      if (part && range.end() > walk.start + walk.textLength() && !(lineCharacterAttributes(walk.block) == characters))
        part = nullptr;
    }
    if (!part) {
      others.push_back(i);
      continue;
    }
    auto [moving, made] = parts.try_emplace(part);
    if (made) moving->second.delta = *delta;
    if (moving->second.delta != *delta) moving->second.whole = false;
    moving->second.settings.push_back(i);
    if (moving->second.blocks.empty() || moving->second.blocks.back() != walk.block.position())
      moving->second.blocks.push_back(walk.block.position());
  }
  if (parts.empty()) return;
  // A part another setting reaches into is not moved whole.
  for (const std::size_t i : others) {
    const TextRange range = settings[i].range;
    for (Walk walk = walkFrom(range.location); walk.block.isValid() && walk.start < range.end(); walk.advance())
      if (QTextTable* part = tablePartHolding(walk.block))
        if (auto found = parts.find(part); found != parts.end()) found->second.whole = false;
  }
  bool moved = false;
  for (auto& [part, moving] : parts) {
    if (!moving.whole) continue;
    // Every paragraph of the part, and nothing else in it, moves.
    std::vector<int> paragraphs;
    for (QTextBlock block = doc->findBlock(part->firstPosition());
         block.isValid() && block.position() <= part->lastPosition(); block = block.next())
      paragraphs.push_back(block.position());
    std::sort(moving.blocks.begin(), moving.blocks.end());
    moving.blocks.erase(std::unique(moving.blocks.begin(), moving.blocks.end()), moving.blocks.end());
    if (paragraphs != moving.blocks) continue;
    setRowOffset(*part, rowOffsetOf(*part) + moving.delta);
    for (const std::size_t i : moving.settings) done[i] = true;
    moved = true;
  }
  if (moved) markChanged();
}

void DocumentEditorText::Impl::regroupWhenTheGroupEnds(int from, int to) {
  if (!regrouping) {
    regrouping.emplace(QTextCursor(doc), QTextCursor(doc));
    regrouping->first.setPosition(from);
    regrouping->second.setPosition(to);
    return;
  }
  // The cursors move with the text between: the range holds every cell
  // changed so far.
  if (from < regrouping->first.position()) regrouping->first.setPosition(from);
  if (to > regrouping->second.position()) regrouping->second.setPosition(to);
}

void DocumentEditorText::Impl::regroupNow() {
  if (!regrouping) return;
  const int from = std::min(regrouping->first.position(), regrouping->second.position());
  const int to = std::max(regrouping->first.position(), regrouping->second.position());
  regrouping.reset();
  ensureMap();
  const qsizetype start = fromDocument(from);
  rewrite({start, std::max<qsizetype>(0, fromDocument(to) - start)}, [](AttributedText&, qsizetype) {});
}

void DocumentEditorText::Impl::rewrite(TextRange range,
                                       const std::function<void(AttributedText& span, qsizetype offset)>& edit) {
  ensureMap();
  // Whole tables, the tables right next to the change (whose cells it may
  // join) and the paragraphs beyond them, so that the rewrite starts and ends
  // outside every table and lays each table (or part of one) out whole.
  QTextBlock first = blockAt(range.location);
  QTextBlock last = blockAt(range.end());
  // The parts of a long table are text tables of their own: the rewrite
  // stops at a joint, and takes only the parts the change is in.
  for (QTextBlock previous = previousParagraph(first);
       previous.isValid() && (inTable(first) || inTable(previous)) && !acrossJoint(previous, first);
       previous = previousParagraph(first))
    first = previous;
  for (QTextBlock next = nextParagraph(last);
       next.isValid() && (inTable(last) || inTable(next)) && !acrossJoint(last, next); next = nextParagraph(last))
    last = next;
  const qsizetype spanStart = startOf(first);
  const qsizetype spanEnd = startOf(last) + textLength(last);
  AttributedText span = self->attributedText({spanStart, spanEnd - spanStart});
  edit(span, spanStart);

  // From the joint above the first part (or the start of the first
  // paragraph) to the joint below the last (or the end of the last), so
  // that the parts go whole.
  const QTextBlock previous = previousParagraph(first);
  const QTextBlock next = nextParagraph(last);
  const int from = acrossJoint(previous, first) ? first.previous().position()
                   : previous.isValid()         ? first.position()
                                                : 0;
  int to = acrossJoint(last, next) ? last.next().position() : last.position() + last.length() - 1;
  // A last paragraph that is a cell is followed by the document's own last
  // block; taking it too removes the table whole.
  if (!next.isValid() && inTable(last)) to = doc->lastBlock().position();
  // The document's layout does not survive tables coming and going inside
  // one open edit block of ours: the group is closed around the rewrite.
  if (depth > 0) groupCursor.endEditBlock();
  writeSpan(from, to, span);
  if (depth > 0) groupCursor.beginEditBlock();
}

namespace {

// The characters of `text` in `content`, run by run, at the cursor.
void insertRuns(const DocumentFormats& formats, const AttributedText& content, QTextCursor& cursor, TextRange text) {
  const QString& string = content.string();
  content.forEachRun(text, [&](const EditorAttributes& attributes, TextRange run) {
    cursor.insertText(string.mid(run.location, run.length), formats.charFormat(attributes));
    return true;
  });
}

// Each cell's paragraphs, in order. Every insertion into a text table makes
// Qt build its grid again at the next cell looked up, so all the cells are
// looked up first and filled from the last one back: text written into a
// cell moves none of the cells before it.
struct CellParagraphs {
  QTextTableCell cell;
  std::size_t first = 0;
  std::size_t end = 0;
};

// Paragraphs [first, end) of `content` into the cells of `textTable` that
// `placeOf` gives (row, column) for each.
void writeCells(const DocumentFormats& formats, const AttributedText& content, QTextTable& textTable,
                const std::vector<Paragraph>& paragraphs, std::size_t first, std::size_t end,
                const std::function<std::pair<int, int>(std::size_t)>& placeOf) {
  std::vector<CellParagraphs> cells;
  for (std::size_t k = first; k < end; ++k) {
    const std::pair<int, int> place = placeOf(k);
    if (k > first && place == placeOf(k - 1))
      cells.back().end = k + 1;
    else
      cells.push_back({textTable.cellAt(place.first, place.second), k, k + 1});
  }
  for (auto filled = cells.rbegin(); filled != cells.rend(); ++filled) {
    QTextCursor inCell;
    for (std::size_t k = filled->first; k < filled->end; ++k) {
      const Paragraph& cellParagraph = paragraphs[k];
      const QTextBlockFormat blockFormat = formats.blockFormat(cellParagraph.keys);
      const QTextCharFormat lineFormat = formats.charFormat(cellParagraph.line);
      if (k == filled->first) {
        // The cell's format is its first paragraph's line format too.
        QTextCharFormat cellFormat = formats.cellFormat(*cellParagraph.cell);
        cellFormat.merge(lineFormat);
        filled->cell.setFormat(cellFormat);
        inCell = filled->cell.firstCursorPosition();
        inCell.setBlockFormat(blockFormat);
      } else {
        inCell.insertBlock(blockFormat, lineFormat);
      }
      insertRuns(formats, content, inCell, cellParagraph.text);
    }
  }
}

} // namespace

void DocumentEditorText::Impl::writeSpan(int from, int to, const AttributedText& content) {
  const std::vector<Paragraph> paragraphs = paragraphsOf(content);

  // The parts of a long table the span stands between, if it begins right
  // under one (after its joint) or ends right above one.
  QTextTable* upper = nullptr;
  QTextTable* lower = nullptr;
  if (const QTextBlock first = doc->findBlock(from); from > 0 && first.length() == 1 && isJoint(first))
    upper = tableOf(first.previous());
  if (const QTextBlock last = doc->findBlock(to); to > from && last.position() == to && isJoint(last))
    lower = tableOf(last.next());

  QTextCursor cursor(doc);
  cursor.beginEditBlock();
  cursor.setPosition(from);
  if (to > from) {
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
  }
  // A table that comes first, right after a paragraph the span leaves as it
  // was, follows that paragraph as in a fresh rendering: the empty block the
  // cursor stands in goes, rather than staying as a filler (an unseen line
  // the caret would stop on above the table).
  bool startsAfterParagraph = false;
  if (!paragraphs.empty() && paragraphs.front().cell && !upper && from > 0 && cursor.block().length() == 1) {
    const QTextBlock before = cursor.block().previous();
    if (before.isValid() && !inTable(before) && !DocumentFormats::isFiller(before.blockFormat()) &&
        doc->frameAt(before.position()) == doc->rootFrame()) {
      // The paragraph keeps its own formats (its line end is the one the
      // empty block had).
      const QTextBlockFormat blockFormat = before.blockFormat();
      const QTextCharFormat lineFormat = before.charFormat();
      cursor.movePosition(QTextCursor::PreviousCharacter);
      cursor.deleteChar();
      cursor.setBlockFormat(blockFormat);
      cursor.setBlockCharFormat(lineFormat);
      from = cursor.position();
      startsAfterParagraph = true;
    }
  }
  // The cursor now stands in an empty block: the first paragraph goes there.
  // Each part written, and whether it goes on from the one before.
  std::vector<std::pair<QTextTable*, bool>> written;
  bool fresh = !startsAfterParagraph;
  bool endsWithTable = false;
  bool joinsUpper = false;
  bool joinsLower = false;
  for (std::size_t i = 0; i < paragraphs.size();) {
    const Paragraph& paragraph = paragraphs[i];
    if (!paragraph.cell) {
      const QTextBlockFormat blockFormat = formats.blockFormat(paragraph.keys);
      const QTextCharFormat lineFormat = formats.charFormat(paragraph.line);
      if (fresh) {
        cursor.setBlockFormat(blockFormat);
        cursor.setBlockCharFormat(lineFormat);
      } else {
        cursor.insertBlock(blockFormat, lineFormat);
      }
      insertRuns(formats, content, cursor, paragraph.text);
      fresh = false;
      endsWithTable = false;
      ++i;
      continue;
    }

    // Consecutive cells of one table make one table, written as text tables
    // of at most kCellsPerTextTable cells.
    std::size_t j = i;
    while (j < paragraphs.size() && sameTable(paragraphs[j], paragraph)) ++j;
    // The widest grid among them: cells kept from an earlier rendering may
    // hold a table object of fewer columns.
    std::shared_ptr<const EditorTextTable> table = paragraph.cell->table;
    for (std::size_t k = i; k < j; ++k)
      if (const auto& other = paragraphs[k].cell->table; other && (!table || other->columns > table->columns))
        table = other;
    const int columns = table ? std::max(table->columns, 1) : 1;
    // Cells in row order from the first one's row, each once (a cell may
    // hold several paragraphs in a row), fill a grid of `columns`. Cells
    // whose places are still being written (a patch renumbering the rows
    // below an inserted one sets them cell by cell) fill it in their order
    // when they come to whole rows; anything else is shown one cell per row.
    const int firstRow = paragraph.cell->row;
    int distinct = 0;
    bool claimed = true;
    std::vector<int> ordinals(j - i);
    std::pair<int, int> previous{-1, -1};
    for (std::size_t k = i; k < j; ++k) {
      const std::pair<int, int> claim{paragraphs[k].cell->row, paragraphs[k].cell->column};
      if (claim != previous) {
        if (claim != std::pair<int, int>{firstRow + distinct / columns, distinct % columns}) claimed = false;
        previous = claim;
        ++distinct;
      }
      ordinals[k - i] = distinct - 1;
    }
    const bool grid = distinct % columns == 0;
    const int rows = grid ? distinct / columns : static_cast<int>(j - i);
    const int shownColumns = grid ? columns : 1;
    const auto placeOf = [&](std::size_t k) {
      if (!grid) return std::pair<int, int>{static_cast<int>(k - i), 0};
      if (claimed) return std::pair<int, int>{paragraphs[k].cell->row - firstRow, paragraphs[k].cell->column};
      return std::pair<int, int>{ordinals[k - i] / columns, ordinals[k - i] % columns};
    };
    const QString id = tableIDOf(paragraph);
    joinsUpper = joinsUpper || (i == 0 && upper && blockIDOf(*upper) == id);
    const int rowsPerPart = std::max(1, kCellsPerTextTable / shownColumns);
    for (std::size_t k = i; k < j;) {
      const int partRow = placeOf(k).first;
      const int partRows = std::min(rowsPerPart, rows - partRow);
      std::size_t partEnd = k;
      while (partEnd < j && placeOf(partEnd).first < partRow + partRows) ++partEnd;
      const bool goesOn = k > i;
      if (fresh) {
        // No paragraph of ours before the part: the block it needs is a
        // filler, or a joint after the part before.
        cursor.setBlockFormat(goesOn || (i == 0 && joinsUpper) ? DocumentFormats::jointFormat()
                                                               : DocumentFormats::fillerFormat());
        cursor.setBlockCharFormat(QTextCharFormat());
      }
      QTextTable* textTable = cursor.insertTable(partRows, shownColumns,
                                                 formats.tableFormat(table ? *table : EditorTextTable{}, shownColumns));
      writeCells(formats, content, *textTable, paragraphs, k, partEnd, [&](std::size_t at) {
        const std::pair<int, int> place = placeOf(at);
        return std::pair<int, int>{place.first - partRow, place.second};
      });
      QTextCursor after = textTable->lastCursorPosition();
      after.movePosition(QTextCursor::NextBlock);
      cursor.setPosition(after.position());
      written.emplace_back(textTable, goesOn);
      fresh = true;
      k = partEnd;
    }
    endsWithTable = true;
    joinsLower = j == paragraphs.size() && lower && blockIDOf(*lower) == id;
    i = j;
  }
  if (endsWithTable) {
    // Nothing of ours follows the table here. Before a paragraph the empty
    // block after the table goes, the paragraph taking its place (with its
    // own formats); before another table or at the end it stays, a filler.
    const QTextBlock remainder = cursor.block();
    const QTextBlock next = remainder.next();
    if (next.isValid() && !inTable(next)) {
      const QTextBlockFormat blockFormat = next.blockFormat();
      const QTextCharFormat lineFormat = next.charFormat();
      cursor.deleteChar();
      cursor.setBlockFormat(blockFormat);
      cursor.setBlockCharFormat(lineFormat);
    } else {
      cursor.setBlockFormat(joinsLower ? DocumentFormats::jointFormat() : DocumentFormats::fillerFormat());
      cursor.setBlockCharFormat(QTextCharFormat());
    }
  }
  for (std::size_t k = 0; k < written.size(); ++k) {
    QTextTable& table = *written[k].first;
    fitAbove(table, written[k].second || (k == 0 && joinsUpper));
    fitBelow(table, k + 1 < written.size() ? written[k + 1].second : joinsLower);
  }
  // The first paragraph may follow a table the span left as it was, and the
  // last may stand before one.
  if (upper)
    fitBelow(*upper, joinsUpper);
  else
    fitTableAbove(doc->findBlock(from));
  if (lower)
    fitAbove(*lower, joinsLower);
  else
    fitTableBelow(cursor.block());
  cursor.endEditBlock();
  markChanged();
}

} // namespace velmora
