/*
 * Reads a Markdown page in two passes so that callouts keep their own blocks. readPage pairs the
 * aside lines, puts a numbered placeholder in the text for each outermost pair and has readCallout
 * read the content, which calls readPage again one level deeper. The remaining text is then read
 * as Markdown, and each placeholder paragraph is exchanged for the callout's blocks. The number in
 * a placeholder is the callout's index in the vector, which is what ties the two passes together.
 */
#include "core/import/NotionMarkdownAsides.h"

#include "core/foundation/Identifiers.h"
#include "core/interchange/MarkdownReader.h"
#include "core/model/WritingStructure.h"

#include <QStringList>

#include <algorithm>

namespace velmora::NotionImporter {

namespace {

// The page itself is depth 0, so asides are still split at depth 7, and the content of the eighth
// level goes to readMarkdown whole. This bounds the recursion.
constexpr int kDeepestAside = 8;
// Longer than any emoji sequence.
constexpr qsizetype kLongestAsideIcon = 32;

// Letters and digits only, so the Markdown reader finds no syntax in a placeholder such as
// VELMORAASIDE0END.
const QString kPlaceholderStart = QStringLiteral("VELMORAASIDE");

QString asidePlaceholder(std::size_t number) {
  return kPlaceholderStart + QString::number(number) + QStringLiteral("END");
}

bool isSpaceOrTab(QChar c) {
  return c == u' ' || c == u'\t';
}

QString leadingSpace(const QString& line) {
  qsizetype end = 0;
  while (end < line.size() && isSpaceOrTab(line[end])) ++end;
  return line.first(end);
}

bool isTagLine(const QString& line, QStringView tag) {
  return line.trimmed().compare(tag, Qt::CaseInsensitive) == 0;
}

// A fenced code block's opening: its character and length.
struct Fence {
  QChar mark;
  qsizetype length = 0;
};

// Follows fenced code through one line; true when the line is outside any.
bool outsideFences(const QString& line, std::optional<Fence>& open) {
  const QString trimmed = line.trimmed();
  qsizetype run = 0;
  if (trimmed.startsWith(u"```") || trimmed.startsWith(u"~~~"))
    while (run < trimmed.size() && trimmed[run] == trimmed[0]) ++run;
  // An opening line may carry more text after the marks, such as a language name. The fence lines
  // themselves count as inside, and a fence that is never closed hides every later aside line.
  if (!open) {
    if (run > 0) open = Fence{trimmed[0], run};
    return run == 0;
  }
  // Closing takes the same mark, at least as many of them, and nothing else on the line: three
  // backticks do not close a fence of four. On an empty line run is 0, so the first test fails
  // before trimmed[0] is read.
  if (run >= open->length && trimmed[0] == open->mark && run == trimmed.size()) open.reset();
  return false;
}

// For each opening line, the line that closes it (-1 for none), counting
// the asides between; lines inside fenced code are neither.
std::vector<qsizetype> closingLines(const QStringList& lines) {
  std::vector<qsizetype> closing(static_cast<std::size_t>(lines.size()), -1);
  std::vector<qsizetype> opened;
  std::optional<Fence> fence;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (!outsideFences(lines[i], fence)) continue;
    if (isTagLine(lines[i], u"<aside>")) {
      opened.push_back(i);
    } else if (isTagLine(lines[i], u"</aside>") && !opened.empty()) {
      closing[static_cast<std::size_t>(opened.back())] = i;
      opened.pop_back();
    }
  }
  return closing;
}

QString withoutIndent(const QString& line, const QString& indent) {
  if (line.startsWith(indent)) return line.sliced(indent.size());
  // A line indented less than the aside, or with other white space, loses at most as many leading
  // characters as the indent has, and never any text.
  qsizetype end = 0;
  while (end < line.size() && end < indent.size() && isSpaceOrTab(line[end])) ++end;
  return line.sliced(end);
}

bool isEmojiWord(QStringView word) {
  if (word.isEmpty() || word.size() > kLongestAsideIcon) return false;
  // Digits, "#" and "*" are accepted only in a word that contains the keycap mark U+20E3, so a
  // first word such as "12" stays text.
  const bool keycap = word.contains(QChar(0x20E3));
  bool symbol = false;
  for (const char32_t c : word.toUcs4()) {
    if (QChar::category(c) == QChar::Symbol_Other) {
      symbol = true;
    } else if (c == 0x200D || c == 0xFE0E || c == 0xFE0F || c == 0x20E3 || (c >= 0x1F3FB && c <= 0x1F3FF) ||
               (c >= 0xE0020 && c <= 0xE007F)) {
      // Joiners, presentation selectors, keycaps, skin tones and tags.
    } else if (!(keycap && (QChar::isDigit(c) || c == u'#' || c == u'*'))) {
      return false;
    }
  }
  // Joiners and selectors alone do not make an icon.
  return symbol || keycap;
}

// The icon at the start of a callout's first line, and the line without it.
std::optional<QString> takeIcon(QString& line) {
  const QString start = line.sliced(leadingSpace(line).size());
  if (start.startsWith(u"<img", Qt::CaseInsensitive)) {
    // A tag that does not end on this line is left in place.
    if (const qsizetype end = start.indexOf(u'>'); end > 0) line = start.sliced(end + 1).trimmed();
    return std::nullopt;
  }
  // The icon must stand apart as a word: "💡 Note" gives the icon and "Note", but "💡Note" contains
  // letters and stays whole.
  qsizetype end = 0;
  while (end < start.size() && !start[end].isSpace()) ++end;
  if (!isEmojiWord(QStringView(start).first(end))) return std::nullopt;
  const QString icon = start.first(end);
  line = start.sliced(end).trimmed();
  return icon;
}

ClipboardDocument readPage(const QString& text, const LinkResolver& resolve, int depth);

ClipboardDocument readCallout(QStringList lines, const LinkResolver& resolve, int depth) {
  std::optional<QString> icon;
  for (QString& line : lines) {
    if (line.trimmed().isEmpty()) continue;
    icon = takeIcon(line);
    break;
  }
  // Trimming also removes the empty line left when the icon stood alone, so the text below it can
  // become the callout's first block.
  ClipboardDocument callout = readPage(lines.join(u'\n').trimmed(), resolve, depth + 1);
  // After this step there is a first block, which the two calls to front() below need, even for an
  // empty aside.
  if (callout.blocks.empty() || callout.blocks.front().kind != BlockKind::paragraph)
    callout.blocks.insert(callout.blocks.begin(), Block::make(newIdentifier(), BlockKind::callout, QString()));
  callout.blocks.front().kind = BlockKind::callout;
  callout.blocks.front().setCalloutIcon(icon);
  return callout;
}

std::optional<std::size_t> placeholderNumber(const QString& text, std::size_t count) {
  const QString trimmed = text.trimmed();
  if (!trimmed.startsWith(kPlaceholderStart) || !trimmed.endsWith(u"END")) return std::nullopt;
  bool number = false;
  const std::size_t n =
      trimmed.sliced(kPlaceholderStart.size(), trimmed.size() - kPlaceholderStart.size() - 3).toULongLong(&number);
  if (!number || n >= count) return std::nullopt;
  return n;
}

ClipboardDocument readPage(const QString& text, const LinkResolver& resolve, int depth) {
  // The search for "<aside" is a cheap first test and looser than the pairing of lines, so a page
  // that passes may still turn out to have no callouts.
  if (depth >= kDeepestAside || !text.contains(u"<aside", Qt::CaseInsensitive)) return readMarkdown(text, resolve);
  QString normalized = text;
  // The pair is replaced first, so that a Windows line ending does not turn into two line breaks.
  normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  const QStringList lines = normalized.split(u'\n');
  const std::vector<qsizetype> closing = closingLines(lines);

  QStringList kept;
  std::vector<ClipboardDocument> callouts;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const qsizetype close = closing[static_cast<std::size_t>(i)];
    if (close < 0) {
      kept.append(lines[i]);
      continue;
    }
    const QString indent = leadingSpace(lines[i]);
    QStringList content;
    for (qsizetype j = i + 1; j < close; ++j) content.append(withoutIndent(lines[j], indent));
    // A paragraph of its own, as deep as the aside.
    kept << QString() << indent + asidePlaceholder(callouts.size()) << QString();
    callouts.push_back(readCallout(std::move(content), resolve, depth));
    // Skips the content, including inner asides, which readCallout has already handled; the loop's
    // increment then passes the closing line.
    i = close;
  }
  if (callouts.empty()) return readMarkdown(text, resolve);

  ClipboardDocument page = readMarkdown(kept.join(u'\n'), resolve);
  std::vector<Block> blocks;
  std::size_t placed = 0;
  for (Block& block : page.blocks) {
    const std::optional<std::size_t> number = placeholderNumber(block.text, callouts.size());
    if (!number) {
      blocks.push_back(std::move(block));
      continue;
    }
    ++placed;
    for (const Block& piece : callouts[*number].blocks) {
      blocks.push_back(piece);
      // Indents add up: a piece at 1 inside a placeholder at 2 lands at 3, unless the maximum is
      // lower.
      blocks.back().indent = std::min<std::int64_t>(piece.indent + block.indent, WritingStructure::maximumIndent);
    }
    page.adaptations.insert(callouts[*number].adaptations.begin(), callouts[*number].adaptations.end());
  }
  // A placeholder the reader swallowed (inside raw HTML that runs on): the
  // page is read as the Markdown reader reads it, so nothing is lost.
  if (placed != callouts.size()) return readMarkdown(text, resolve);
  page.blocks = std::move(blocks);
  page.isStructured = true;
  return page;
}

} // namespace

ClipboardDocument readNotionMarkdown(const QString& text, const LinkResolver& resolve) {
  return readPage(text, resolve, 0);
}

} // namespace velmora::NotionImporter
