/*
 * Finds a phrase in the text as the user reads it and reports where it lies in the stored text.
 * Each text is first expanded into a readable form, with chips replaced by their words and a map
 * back to stored positions. The search runs on that form, and the map turns each hit into a stored
 * range. Table cells go through the same search one at a time, shifted by a running offset.
 */
#include "core/model/WritingFind.h"

#include "core/foundation/TextFolding.h"

#include <QLocale>

#include <algorithm>
#include <optional>

namespace velmora::WritingFind {

namespace {

constexpr QChar kChip(0xFFFC);

// The text as it reads, and for each of its units the stored position it
// comes from (every unit of a chip's label maps to the chip).
struct ReadableForm {
  QString text;
  // Holds one entry for each unit of `text`; both have to grow together, or hits map to wrong
  // positions.
  std::vector<qsizetype> stored;

  void copy(QStringView source, qsizetype from, qsizetype to) {
    text += source.sliced(from, to - from);
    for (qsizetype i = from; i < to; ++i) stored.push_back(i);
  }
  void label(const QString& words, qsizetype chip) {
    text += words;
    stored.insert(stored.end(), size_t(words.size()), chip);
  }
};

std::optional<QString> chipWords(const TextMark& mark, const QLocale& locale) {
  if (mark.linkMention) return mark.linkMention->readableText();
  if (mark.dateMention) return mark.dateMention->label(locale);
  return std::nullopt;
}

ReadableForm readableForm(const QString& text, const std::vector<TextMark>& marks) {
  std::vector<const TextMark*> ordered;
  ordered.reserve(marks.size());
  for (const TextMark& mark : marks) ordered.push_back(&mark);
  // Among marks with the same start the stored order decides: the first that yields words moves
  // the cursor past the chip, and the rest are skipped.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const TextMark* a, const TextMark* b) { return a->start < b->start; });

  const QLocale locale;
  ReadableForm form;
  qsizetype cursor = 0;
  for (const TextMark* mark : ordered) {
    // Only a mark covering exactly one chip character not yet passed is expanded. Other marks
    // leave the text as stored.
    if (mark->length != 1 || mark->start < cursor || mark->start >= text.size() || text[mark->start] != kChip) continue;
    const std::optional<QString> words = chipWords(*mark, locale);
    if (!words) continue;
    const qsizetype chip = qsizetype(mark->start);
    form.copy(text, cursor, chip);
    form.label(*words, chip);
    cursor = chip + 1;
  }
  form.copy(text, cursor, text.size());
  return form;
}

void search(const QString& text, const std::vector<TextMark>& marks, qsizetype offset, const QString& query,
            const QString& blockID, std::vector<Match>& found) {
  if (text.isEmpty()) return;
  const ReadableForm form = readableForm(text, marks);
  std::optional<TextRange> previous;
  // Hits are used as indexes into `form.stored`, so folding must not shift positions against the
  // readable text.
  for (const auto& [start, length] : findAll(foldForSearch(form.text), query)) {
    const qsizetype first = form.stored[size_t(start)];
    const qsizetype last = form.stored[size_t(start + length - 1)];
    // For a chip at 4 reading "May 5" in "see [chip] now", the phrase "5 now" is hit at 8 to 12,
    // which maps back to 4 to 8: location 4, length 5.
    const TextRange range{offset + first, last - first + 1};
    // Several occurrences inside one chip's words are one match.
    if (previous == range) continue;
    previous = range;
    found.push_back({blockID, range});
  }
}

void searchTable(const Block& block, const QString& query, std::vector<Match>& found) {
  // Starting at 1 gives even a row without cells one separator position.
  size_t columns = 1;
  for (const auto& row : block.cells) columns = std::max(columns, row.size());
  static const std::vector<TextMark> noMarks;
  static const QString filler;
  qsizetype offset = 0;
  for (size_t r = 0; r < block.cells.size(); ++r) {
    const auto& row = block.cells[r];
    for (size_t c = 0; c < columns; ++c) {
      const QString& text = c < row.size() ? row[c] : filler;
      const std::vector<TextMark>* marks = &noMarks;
      // The marks may be absent or cover fewer rows or cells than the table has; such cells are
      // searched without marks.
      if (block.cellMarks && r < block.cellMarks->size() && c < (*block.cellMarks)[r].size())
        marks = &(*block.cellMarks)[r][c];
      search(text, *marks, offset, query, block.id, found);
      // Rows "ab", "c" and "d" alone are two columns wide, so the cells start at 0, 3 and 5 and
      // the filler at 7.
      offset += text.size() + 1;
    }
  }
}

} // namespace

std::vector<Match> matches(std::span<const Block> blocks, const QString& query) {
  std::vector<Match> found;
  if (query.isEmpty()) return found;
  for (const Block& block : blocks) {
    if (block.kind == BlockKind::table)
      searchTable(block, query, found);
    else if (block.kind == BlockKind::code)
      search(block.text, {}, 0, query, block.id, found);
    else if (isText(block.kind))
      search(block.text, block.marks, 0, query, block.id, found);
  }
  return found;
}

} // namespace velmora::WritingFind
