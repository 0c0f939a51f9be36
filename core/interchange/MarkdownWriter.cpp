/*
 * Writes a run of blocks as Markdown by collecting entries and joining them with line feeds. The
 * smallest indent and the numbers of ordered items are worked out once for the whole run; then
 * each block is written by its kind, with an empty entry where a blank line is due. The block
 * written before decides that blank line and whether a paragraph belongs to a list item. A toggle
 * consumes its whole subtree in one step, so the position can move on by more than one.
 */
#include "core/interchange/MarkdownWriter.h"

#include "core/interchange/HtmlWriter.h"
#include "core/interchange/MarkdownInlineWriter.h"
#include "core/interchange/MediaInterchange.h"
#include "core/model/SimpleTables.h"
#include "core/model/WritingStructure.h"

#include <QStringList>

#include <algorithm>

namespace velmora {

namespace {

// Limits the padding to 32 * 4 = 128 spaces, so an extreme indent cannot ask for an enormous
// string.
constexpr std::int64_t kDeepestNesting = 32;

bool isListItem(BlockKind kind) {
  return kind == BlockKind::bullet || kind == BlockKind::numbered || kind == BlockKind::todo;
}

// Indents 2, 3, 2 give base 2, so the blocks are written at levels 0, 1, 0. A negative indent
// counts as 0 and does not push the other blocks deeper.
std::int64_t baseIndent(std::span<const Block> blocks) {
  std::int64_t smallest = blocks.empty() ? 0 : blocks.front().indent;
  for (const Block& block : blocks) smallest = std::min<std::int64_t>(smallest, block.indent);
  return std::max<std::int64_t>(smallest, 0);
}

// One line of clipboard HTML. A line feed inside it (code, an equation, a
// name) would split the HTML block, and a blank line would end it, so every
// line break is written as a character reference, which the HTML reads the
// same.
QString embeddedHTML(std::span<const Block> blocks, const InterchangeOptions& options) {
  QString html = writeHTML(blocks, options);
  html.remove(QStringLiteral("<meta charset=\"utf-8\">"));
  html.replace(u'\n', QStringLiteral("&#10;"));
  html.replace(u'\r', QStringLiteral("&#13;"));
  return html;
}

// A fence is closed only by a run at least as long as itself, so one backtick more than the
// longest run keeps the code inside. Runs of 3 and 1 give a fence of 4; code without backticks
// gives 0 + 1, raised to 3.
QString codeFence(const QString& code) {
  qsizetype longest = 0;
  qsizetype run = 0;
  for (QChar unit : code) {
    run = unit == u'`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return QString(std::max<qsizetype>(longest + 1, 3), u'`');
}

QString codeEntry(const Block& block) {
  QString code = block.text;
  code.replace(kLineSeparator, u'\n');
  const QString fence = codeFence(code);
  // The closing fence needs a line of its own. Code that already ends in a line feed gets no
  // second one, so "a" and "a" with a final line feed are written alike.
  return fence + block.codeLanguage().value_or(QString()) + u'\n' + code +
         (code.endsWith(u'\n') ? QString() : QStringLiteral("\n")) + fence;
}

QString tableEntry(const Block& block, const InterchangeOptions& options) {
  const int columns = tableColumnCount(block);
  QStringList lines;
  for (std::size_t row = 0; row < block.cells.size(); ++row) {
    QStringList cells;
    for (int column = 0; column < columns; ++column) {
      const auto c = static_cast<std::size_t>(column);
      // A row shorter than the table is filled up with empty cells, so the rows all have the same
      // number of columns.
      const QString text = c < block.cells[row].size() ? block.cells[row][c] : QString();
      std::vector<TextMark> marks;
      // The marks may cover fewer rows or columns than the cells; a cell beyond them is written
      // plain.
      if (block.cellMarks && row < block.cellMarks->size() && c < (*block.cellMarks)[row].size())
        marks = (*block.cellMarks)[row][c];
      cells.append(writeInlineMarkdown(text, marks, true, options));
    }
    lines.append(QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |"));
    // GitHub tables are recognised by the delimiter row directly under the header; two columns
    // give "| --- | --- |".
    if (row == 0) {
      QStringList delimiters;
      for (int column = 0; column < columns; ++column) delimiters.append(QStringLiteral("---"));
      lines.append(QStringLiteral("| ") + delimiters.join(QStringLiteral(" | ")) + QStringLiteral(" |"));
    }
  }
  return lines.join(u'\n');
}

// Empty lines get the prefix too, because a bare blank line would end the quote. Empty text still
// gives one prefixed line.
QString prefixedLines(const QString& text, QStringView prefix) {
  QStringList lines = text.split(u'\n');
  for (QString& line : lines) line.prepend(prefix);
  return lines.join(u'\n');
}

} // namespace

QString writeMarkdown(std::span<const Block> blocks, const InterchangeOptions& options) {
  const std::int64_t base = baseIndent(blocks);
  const QHash<QString, int> ordinals = WritingStructure::orderedListOrdinals(blocks);
  QStringList entries;
  const Block* previous = nullptr;
  const auto relativeIndent = [&](const Block& block) { return std::max<std::int64_t>(block.indent - base, 0); };

  for (std::size_t position = 0; position < blocks.size();) {
    const Block& block = blocks[position];
    std::size_t next = position + 1;
    // Joined with line feeds, the empty entry becomes one blank line. Without it, text after a
    // paragraph would be read as that paragraph going on.
    if (previous && !(isListItem(previous->kind) && isListItem(block.kind))) entries.append(QString());

    const std::int64_t relative = relativeIndent(block);
    const QString pad(4 * std::min(relative, kDeepestNesting), u' ');
    const QString inlineText = writeInlineMarkdown(block.text, block.marks, false, options);

    switch (block.kind) {
    case BlockKind::paragraph: {
      // Only a paragraph right after a shallower list item is padded. Elsewhere four leading
      // spaces could make it an indented code block, so its indent is dropped.
      const bool insideItem = previous && isListItem(previous->kind) && relativeIndent(*previous) < relative;
      entries.append(insideItem ? pad + inlineText : inlineText);
      break;
    }
    case BlockKind::heading1: entries.append(QStringLiteral("# ") + inlineText); break;
    case BlockKind::heading2: entries.append(QStringLiteral("## ") + inlineText); break;
    case BlockKind::heading3: entries.append(QStringLiteral("### ") + inlineText); break;
    case BlockKind::bullet:
    case BlockKind::numbered:
    case BlockKind::todo: {
      QString marker;
      if (block.kind == BlockKind::bullet)
        marker = QStringLiteral("- ");
      else if (block.kind == BlockKind::numbered)
        marker = QString::number(ordinals.value(block.id, 1)) + QStringLiteral(". ");
      else
        marker = block.checked ? QStringLiteral("- [x] ") : QStringLiteral("- [ ] ");
      // Further lines are padded by the marker's width to start under the item's text: 2 spaces
      // for "- ", 3 for "1. ". The split gives at least one line, so the first always exists.
      QStringList lines = inlineText.split(u'\n');
      lines[0] = pad + marker + lines[0];
      for (qsizetype i = 1; i < lines.size(); ++i) lines[i] = pad + QString(marker.size(), u' ') + lines[i];
      entries.append(lines.join(u'\n'));
      break;
    }
    case BlockKind::quote: entries.append(prefixedLines(inlineText, u"> ")); break;
    case BlockKind::callout: entries.append(QStringLiteral("> [!NOTE]\n") + prefixedLines(inlineText, u"> ")); break;
    case BlockKind::toggle:
      // The nested blocks go into the same HTML line and the loop resumes after them. The end must
      // lie beyond position, or the loop would not advance.
      next = static_cast<std::size_t>(WritingStructure::subtree(static_cast<qsizetype>(position), blocks).end);
      entries.append(embeddedHTML(blocks.subspan(position, next - position), options));
      break;
    case BlockKind::code: entries.append(codeEntry(block)); break;
    case BlockKind::divider: entries.append(QStringLiteral("---")); break;
    case BlockKind::table: entries.append(tableEntry(block, options)); break;
    case BlockKind::image: {
      // The caption is already inline Markdown, while the file name is raw and has to be escaped.
      const QString alt = !inlineText.isEmpty() ? inlineText
                          : block.media         ? escapeMarkdown(block.media->name)
                                                : QStringLiteral("Image");
      const QString address = block.media ? interchangeURL(*block.media) : QString();
      entries.append(QStringLiteral("![") + alt + QStringLiteral("](<") + markdownDestination(address) +
                     QStringLiteral(">)"));
      break;
    }
    case BlockKind::video:
    case BlockKind::audio:
    case BlockKind::file:
    case BlockKind::pdf:
    case BlockKind::bookmark: entries.append(embeddedHTML(blocks.subspan(position, 1), options)); break;
    // Uses the raw text rather than inlineText, since Markdown escapes would alter the formula.
    case BlockKind::equation: entries.append(QStringLiteral("$$\n") + block.text + QStringLiteral("\n$$")); break;
    case BlockKind::contents:
      entries.append(QStringLiteral("<div data-velmora-contents=\"true\">Table of contents</div>"));
      break;
    }
    // After a toggle this is the toggle itself, not its last nested block, so a list item that
    // follows still gets a blank line.
    previous = &block;
    position = next;
  }
  return entries.join(u'\n');
}

} // namespace velmora
