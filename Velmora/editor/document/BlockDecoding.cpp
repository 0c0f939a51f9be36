// The editor text back into blocks, one paragraph at a time, repairing the
// text as it goes: every paragraph leaves with a unique block id and
// paragraph keys that hold over the whole paragraph, so the next edit starts
// from a clean encoding. The characters are never changed.
//
// Beyond the plain reading rules:
// - a table takes its indent from its first cell paragraph, so editing an
//   indented table does not un-indent it;
// - a trailing carriage return (alone or before a line feed) or U+2029 is
//   no part of a paragraph's text, so a round trip never grows a block;
// - whether a text that ends in a table has a block after it is decided by
//   that last line's own attributes (a block id of its own, not a cell's),
//   never by the caret's typing attributes; an empty block is never a table;
// - a cell only joins the block before it when that block is a table, and a
//   cell whose row or column is negative or beyond kMaximumTableIndex (the
//   most cells a thought shows) is read as a plain paragraph, so a damaged
//   text cannot claim a huge grid while any table a thought shows reads
//   whole;
// - a table keeps no row without cells: rows whose cells are gone from the
//   text (a selection that took some of them away) leave the table.
#include "Velmora/editor/IdentifierSet.h"
#include "Velmora/editor/WritingBlockMetadata.h"
#include "Velmora/editor/document/BlockTypography.h"
#include "Velmora/editor/document/EditorCharacters.h"
#include "Velmora/editor/document/EditorValueReading.h"
#include "core/foundation/Identifiers.h"
#include "core/model/ContentSize.h"

#include <QHash>
#include <QSet>

namespace velmora {

namespace {

namespace read = EditorValueReading;

constexpr std::int64_t kMaximumTableIndex = contentSize::kShownAtOnce.cells;
constexpr QChar kLineSeparator(0x2028);

BlockKind kindOf(const EditorAttributes& attributes) {
  const auto raw = read::string(attributes, EditorKey::blockKind);
  if (!raw) return BlockKind::paragraph;
  return fromRawString<BlockKind>(raw->toStdString()).value_or(BlockKind::paragraph);
}

QString withoutParagraphEnd(QString text) {
  if (text.endsWith(u'\n')) text.chop(1);
  if (text.endsWith(u"\r\n")) {
    text.chop(2);
  } else if (text.endsWith(u'\r') || text.endsWith(QChar(0x2029))) {
    text.chop(1);
  }
  return text;
}

class Decoder {
public:
  Decoder(EditorText& text, const EditorAttributes& typing, const IdentifierSource& newIdentifier)
      : text_(text),
        typing_(typing),
        newIdentifier_(newIdentifier ? newIdentifier : IdentifierSource(&velmora::newIdentifier)) {}

  std::vector<Block> run() {
    const qsizetype length = text_.length();
    if (length == 0) {
      const QString id = typingIdentifier();
      used_.insert(id);
      result_.push_back(emptyBlock(id, typing_));
      return std::move(result_);
    }
    for (qsizetype location = 0; location < length;) {
      const TextRange paragraph = text_.paragraphRange(location);
      if (paragraph.length <= 0) break;
      readParagraph(paragraph);
      location = paragraph.end();
    }
    if (text_.text({length - 1, 1}) == u"\n") readEmptyLastLine();
    return finished();
  }

  // The whole paragraphs of `range`, as run() reads them after blocks whose
  // ids `takenBefore` names; nothing when one of them is a table's cell or
  // the range is only an empty last line (what precedes them decides).
  std::optional<std::vector<Block>> paragraphs(TextRange range,
                                               const std::function<bool(const QString&)>& takenBefore) {
    takenBefore_ = takenBefore;
    const qsizetype length = text_.length();
    if (length == 0) return std::nullopt;
    for (qsizetype location = range.location; location < std::min(range.end(), length);) {
      const TextRange paragraph = text_.paragraphRange(location);
      if (paragraph.length <= 0) break;
      if (cellAddress(text_.attributes(paragraph.location)) &&
          kindOf(text_.attributes(paragraph.location)) == BlockKind::table)
        return std::nullopt;
      readParagraph(paragraph);
      location = paragraph.end();
    }
    if (range.end() >= length && text_.text({length - 1, 1}) == u"\n") {
      if (result_.empty()) return std::nullopt;
      readEmptyLastLine();
    }
    return finished();
  }

  // The one paragraph at `at`, unless it is a table's cell or the empty last line.
  std::optional<Block> one(qsizetype at) {
    const TextRange paragraph = text_.paragraphRange(at);
    if (paragraph.length <= 0) return std::nullopt;
    const EditorAttributes attributes = text_.attributes(paragraph.location);
    if (kindOf(attributes) == BlockKind::table && cellAddress(attributes)) return std::nullopt;
    readParagraph(paragraph);
    return std::move(result_.back());
  }

private:
  std::vector<Block> finished() {
    for (Block& block : result_)
      if (block.kind == BlockKind::table) dropRowsWithoutCells(block);
    return std::move(result_);
  }

  // A cell's row is where it stands in the whole table: rows before it whose
  // cells are all gone from the text would be read as rows without cells.
  static void dropRowsWithoutCells(Block& block) {
    if (std::ranges::none_of(block.cells, [](const auto& row) { return row.empty(); })) return;
    std::vector<std::vector<QString>>& rows = block.cells.edit();
    std::vector<std::vector<std::vector<TextMark>>>* marks = block.cellMarks ? &*block.cellMarks : nullptr;
    for (std::size_t row = rows.size(); row-- > 0;) {
      if (!rows[row].empty()) continue;
      rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(row));
      if (marks && row < marks->size()) marks->erase(marks->begin() + static_cast<std::ptrdiff_t>(row));
    }
  }

  static std::optional<std::pair<std::size_t, std::size_t>> cellAddress(const EditorAttributes& attributes) {
    const auto row = read::integer(attributes, EditorKey::tableRow);
    const auto column = read::integer(attributes, EditorKey::tableColumn);
    if (!row || !column || *row < 0 || *column < 0 || *row > kMaximumTableIndex || *column > kMaximumTableIndex)
      return std::nullopt;
    return std::pair{static_cast<std::size_t>(*row), static_cast<std::size_t>(*column)};
  }

  QString typingIdentifier() {
    const auto id = read::string(typing_, EditorKey::blockID);
    return id ? *id : newIdentifier_();
  }

  bool taken(const QString& id) const { return used_.contains(id) || (takenBefore_ && takenBefore_(id)); }

  QString uniqueIdentifier(QString id) {
    if (taken(id) || !used_.insert(id)) {
      id = newIdentifier_();
      used_.insert(id);
    }
    return id;
  }

  void readEmptyLastLine() {
    if (!result_.empty() && result_.back().kind == BlockKind::table) {
      const EditorAttributes own = text_.trailingAttributes();
      const auto id = read::string(own, EditorKey::blockID);
      // A line that is a cell (a copy that ends where more rows follow) is
      // the table going on, no block of its own.
      const bool cell = kindOf(own) == BlockKind::table && cellAddress(own);
      if (id && !cell) result_.push_back(emptyBlock(uniqueIdentifier(*id), own));
      return;
    }
    result_.push_back(emptyBlock(uniqueIdentifier(typingIdentifier()), typing_));
  }

  static Block emptyBlock(const QString& id, const EditorAttributes& attributes) {
    BlockKind kind = kindOf(attributes);
    // An empty line holds no cells, no rule and no object.
    if (kind == BlockKind::divider || kind == BlockKind::table || isEmbedded(kind)) kind = BlockKind::paragraph;
    Block block =
        Block::make(id, kind, QString(), {}, read::boolean(attributes, EditorKey::blockChecked).value_or(false),
                    read::integer(attributes, EditorKey::blockIndent).value_or(0));
    WritingBlockMetadata::restore(read::data(attributes, EditorKey::writingMetadata), block);
    return block;
  }

  void readParagraph(TextRange paragraph) {
    const EditorAttributes attributes = text_.attributes(paragraph.location);
    // An empty id names nothing: it counts as absent.
    QString id = read::string(attributes, EditorKey::blockID).value_or(QString());
    if (id.isEmpty()) id = newIdentifier_();
    BlockKind kind = kindOf(attributes);
    const QString text = withoutParagraphEnd(text_.text(paragraph));

    if (isEmbedded(kind) && text != QString(kObjectReplacement)) kind = BlockKind::paragraph;
    if (kind == BlockKind::divider && text != QString(kZeroWidthSpace)) kind = BlockKind::paragraph;
    if (kind == BlockKind::table) {
      if (const auto address = cellAddress(attributes)) {
        readCell(paragraph, attributes, id, address->first, address->second, text);
        return;
      }
    }

    const bool replaced = taken(id);
    id = uniqueIdentifier(id);

    QString blockText = text;
    if (kind == BlockKind::divider) {
      blockText.clear();
    } else if (kind == BlockKind::code) {
      if (read::isTrue(attributes, EditorKey::codePlaceholder) && text == QString(kZeroWidthSpace)) {
        blockText.clear();
      } else {
        blockText.replace(kLineSeparator, u'\n');
      }
    }
    Block block =
        Block::make(id, kind, blockText, {}, read::boolean(attributes, EditorKey::blockChecked).value_or(false),
                    read::integer(attributes, EditorKey::blockIndent).value_or(0));
    WritingBlockMetadata::restore(read::data(attributes, EditorKey::writingMetadata), block);
    if (!isEmbedded(kind)) block.marks = BlockTypography::marks(text_, {paragraph.location, text.size()}, kind);
    // A copy that came with a taken id never takes over the first one's task.
    if (kind == BlockKind::todo && !replaced)
      block.task = read::decoded<TaskPlanning>(attributes.find(EditorKey::taskPlanning));
    assignStructure(paragraph, attributes, id, kind, replaced);
    result_.push_back(std::move(block));
  }

  // Makes the paragraph's structural keys those of its first character, with
  // the decoded id and kind, over the whole paragraph.
  void assignStructure(TextRange paragraph, const EditorAttributes& first, const QString& id, BlockKind kind,
                       bool replaced) {
    EditorAttributes desired = first;
    desired.set(EditorKey::blockID, id);
    desired.set(EditorKey::blockKind, QString::fromLatin1(rawString(kind)));
    if (replaced) desired.remove(EditorKey::taskPlanning);
    struct Repair {
      TextRange range;
      EditorAttributes additions;
      std::vector<EditorKey> removals;
    };
    std::vector<Repair> repairs;
    text_.forEachRun(paragraph, [&](const EditorAttributes& run, TextRange range) {
      Repair repair{range, {}, {}};
      for (const EditorKey key : structuralKeys()) {
        const QVariant* wanted = desired.find(key);
        const QVariant* present = run.find(key);
        if (wanted) {
          if (!present || !(*present == *wanted)) repair.additions.set(key, *wanted);
        } else if (present) {
          repair.removals.push_back(key);
        }
      }
      if (!repair.additions.isEmpty() || !repair.removals.empty()) repairs.push_back(std::move(repair));
      return true;
    });
    for (const Repair& repair : repairs) {
      if (!repair.additions.isEmpty()) text_.addAttributes(repair.range, repair.additions);
      for (const EditorKey key : repair.removals) text_.removeAttribute(repair.range, key);
    }
  }

  void readCell(TextRange paragraph, const EditorAttributes& attributes, QString id, std::size_t row,
                std::size_t column, const QString& text) {
    const auto style = read::value<EditorParagraphStyle>(attributes.find(EditorKey::paragraphStyle));
    const void* table = style && style->cell ? static_cast<const void*>(style->cell->table.get()) : nullptr;
    if (table) {
      if (const auto known = tableIDs_.constFind(table); known != tableIDs_.constEnd()) id = known.value();
    }
    if (result_.empty() || result_.back().id != id || result_.back().kind != BlockKind::table) {
      id = uniqueIdentifier(id);
      Block block = Block::make(id, BlockKind::table, QString(), {}, false,
                                read::integer(attributes, EditorKey::blockIndent).value_or(0));
      block.tablePresentation = read::decoded<SimpleTableStyle>(attributes.find(EditorKey::tablePresentation));
      result_.push_back(std::move(block));
    }
    if (table) tableIDs_.insert(table, id);

    TextRange longest;
    const QVariant present = text_.attribute(EditorKey::blockID, paragraph.location, &longest, paragraph);
    if (!(read::string(&present) == id && longest == paragraph))
      text_.addAttributes(paragraph, {{EditorKey::blockID, id}});

    Block& block = result_.back();
    if (block.cells.size() < row + 1) block.cells.resize(row + 1);
    if (block.cells[row].size() < column + 1) block.cells[row].resize(column + 1);
    QString& cell = block.cells[row][column];
    const QString key = id + u':' + QString::number(row) + u':' + QString::number(column);
    if (seenCells_.contains(key)) cell += kLineSeparator;
    seenCells_.insert(key);
    const qsizetype noted = cell.size();
    cell += text;
    std::vector<TextMark> marks =
        BlockTypography::marks(text_, {paragraph.location, text.size()}, BlockKind::paragraph);
    if (marks.empty()) return;
    for (TextMark& mark : marks) mark.start += noted;
    if (!block.cellMarks) block.cellMarks.emplace();
    auto& rows = *block.cellMarks;
    if (rows.size() < row + 1) rows.resize(row + 1);
    if (rows[row].size() < column + 1) rows[row].resize(column + 1);
    auto& entry = rows[row][column];
    entry.insert(entry.end(), marks.begin(), marks.end());
  }

  EditorText& text_;
  const EditorAttributes& typing_;
  IdentifierSource newIdentifier_;
  std::vector<Block> result_;
  IdentifierSet used_;
  QSet<QString> seenCells_;
  QHash<const void*, QString> tableIDs_;
  std::function<bool(const QString&)> takenBefore_;
};

} // namespace

std::vector<Block> BlockTypography::decode(EditorText& text, const EditorAttributes& typing,
                                           const IdentifierSource& newIdentifier) {
  EditingGroup group(text);
  return Decoder(text, typing, newIdentifier).run();
}

std::optional<std::vector<Block>>
BlockTypography::decodeParagraphs(EditorText& text, TextRange range, const EditorAttributes& typing,
                                  const std::function<bool(const QString&)>& takenBefore,
                                  const IdentifierSource& newIdentifier) {
  EditingGroup group(text);
  return Decoder(text, typing, newIdentifier).paragraphs(range, takenBefore);
}

std::optional<Block> BlockTypography::decodeParagraph(EditorText& text, qsizetype at,
                                                      const IdentifierSource& newIdentifier) {
  EditingGroup group(text);
  return Decoder(text, {}, newIdentifier).one(at);
}

} // namespace velmora
