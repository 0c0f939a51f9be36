/*
 * Sorts a saved value into a readable block, a deletion or an undecodable value, and turns a block
 * into plain-text lines. read() picks the kind; details() then adds lines in a fixed order:
 * indent, settings of the block's kind, task, attachment, and last the table layout or the styled
 * ranges. Table cells and ordinary text both go through markDetails(), so a style is worded the
 * same way in either place.
 */
#include "Velmora/sync/SyncReviewContent.h"

#include "core/dates/DateFormats.h"
#include "core/model/SimpleTables.h"
#include "core/sync/SyncValueText.h"

#include <QTextBoundaryFinder>

#include <cmath>

namespace velmora {

namespace {

const QString kMiddleDot = QStringLiteral(" · ");

// Zero-padded and independent of the locale: year 2025, month 3, day 7 gives "2025-03-07".
QString dayText(const TaskDay& day) {
  return QString::asprintf("%04d-%02d-%02d", day.year, day.month, day.day);
}

QString yesNo(bool value) {
  return value ? QStringLiteral("Yes") : QStringLiteral("No");
}

// Name and type always get a line, the rest only when the record holds the value. Dimensions need
// both sides, so a lone width is not shown.
QStringList attachmentLines(const WritingMedia& media) {
  QStringList lines;
  lines << QStringLiteral("File: ") + media.name;
  lines << QStringLiteral("Type: ") + media.mimeType;
  if (media.byteCount) lines << QStringLiteral("Size: ") + QString::number(*media.byteCount) + QStringLiteral(" bytes");
  if (media.width && media.height)
    lines << QStringLiteral("Dimensions: ") + QString::number(*media.width) + QStringLiteral(" × ") +
                 QString::number(*media.height);
  if (media.assetID) lines << QStringLiteral("Attachment ID: ") + *media.assetID;
  if (media.remoteURL) lines << QStringLiteral("Source: ") + *media.remoteURL;
  return lines;
}

QStringList tableLines(const Block& block, const QLocale& locale) {
  QStringList lines;
  // A table without a stored presentation is described by the default style, so its header line is
  // still written.
  const SimpleTableStyle style = block.tablePresentation ? *block.tablePresentation : SimpleTableStyle();
  const int columns = tableColumnCount(block);
  lines << QString::number(block.cells.size()) + QStringLiteral(" rows · ") + QString::number(columns) +
               QStringLiteral(" columns");
  lines << QStringLiteral("Header row: ") + yesNo(style.headerRow) + QStringLiteral(" · Header column: ") +
               yesNo(style.headerColumn);
  // Valid point widths win over proportions; with neither, no width line is written. Widths 120,
  // 120 read "120 pt each", while 120, 80 are listed one by one.
  if (const std::optional<std::vector<double>> points = style.validPointWidths(columns); points && !points->empty()) {
    auto pointText = [&](double width) { return locale.toString(width, 'g', QLocale::FloatingPointShortest); };
    bool equal = true;
    for (double width : *points) equal = equal && width == points->front();
    if (equal) {
      lines << QStringLiteral("Column widths: ") + pointText(points->front()) + QStringLiteral(" pt each");
    } else {
      QStringList texts;
      for (double width : *points) texts << pointText(width);
      lines << QStringLiteral("Column widths (points): ") + texts.join(QStringLiteral(", "));
    }
  } else if (style.columnWidths) {
    QStringList texts;
    // Written without the locale, unlike the point widths, so the decimal sign is a point and
    // cannot be confused with the separating comma.
    for (double width : style.widths(columns)) texts << SyncReviewText::shortestDecimal(width);
    lines << QStringLiteral("Column proportions: ") + texts.join(QStringLiteral(", "));
  }
  for (std::size_t row = 0; row < block.cells.size(); ++row) {
    for (std::size_t column = 0; column < block.cells[row].size(); ++column) {
      // Stands in for a cell that has no marks of its own, so `marks` is never null.
      static const std::vector<TextMark> none;
      const std::vector<TextMark>* marks = &none;
      // The marks may be absent or cover fewer rows or columns than the cells, so both indexes are
      // checked before use.
      if (block.cellMarks && row < block.cellMarks->size() && column < (*block.cellMarks)[row].size())
        marks = &(*block.cellMarks)[row][column];
      // Counted from one for the reader: indexes 0 and 2 give "Row 1, column 3".
      const QString prefix = QStringLiteral("Row ") + QString::number(row + 1) + QStringLiteral(", column ") +
                             QString::number(column + 1) + kMiddleDot;
      lines << SyncReviewText::markDetails(block.cells[row][column], *marks, prefix, locale);
    }
  }
  return lines;
}

} // namespace

SyncReviewContent SyncReviewContent::read(const std::optional<QString>& value) {
  // Tested before the value is dereferenced. Only an absent value is a deletion; whatever is
  // present goes to the decoder.
  if (!value) return deleted();
  auto block = SyncProjection::decode<Block>(*value);
  if (!block) return unreadable();
  return writing(std::move(*block));
}

QString SyncReviewContent::title(int position) const {
  switch (kind_) {
  case Kind::writing: return QStringLiteral("Version ") + QString::number(position + 1);
  case Kind::deleted: return QStringLiteral("Deleted version");
  case Kind::unreadable: return QStringLiteral("Unreadable version");
  }
  // Reached only by a value outside the enumeration, since each kind returns above.
  return {};
}

QStringList SyncReviewContent::details(const Block& block, const QLocale& locale) {
  QStringList lines;
  if (block.indent >= 1) lines << QStringLiteral("Indent level ") + QString::number(block.indent);
  if (block.kind == BlockKind::code) {
    // An absent and an empty language read alike, unlike the callout's icon below.
    const bool named = block.codeLanguage() && !block.codeLanguage()->isEmpty();
    lines << QStringLiteral("Language: ") + (named ? *block.codeLanguage() : QStringLiteral("Plain text"));
  } else if (block.kind == BlockKind::callout) {
    // An empty icon is an icon too: only an absent one reads as the bulb.
    lines << QStringLiteral("Icon: ") + (block.calloutIcon() ? *block.calloutIcon() : QString::fromUcs4(U"\U0001F4A1"));
  } else if (block.kind == BlockKind::todo) {
    lines << (block.checked ? QStringLiteral("Completed") : QStringLiteral("Not completed"));
  }
  // Depends on the planning record, not on the block's kind, so a block that is no to-do shows
  // these lines too if it has one.
  if (block.task) {
    const TaskPlanning& task = *block.task;
    if (task.standalone) lines << QStringLiteral("Standalone task");
    if (task.planned) lines << QStringLiteral("Planned: ") + dayText(*task.planned);
    if (task.due) lines << QStringLiteral("Due: ") + dayText(*task.due);
    if (task.reminder)
      lines << QStringLiteral("Task reminder: ") + SyncReviewText::reminderLine(*task.reminder, locale);
    if (task.reminderFollowsPlan) lines << QStringLiteral("Reminder follows planned date");
    if (task.completed)
      lines << QStringLiteral("Completed: ") + mediumDateText(*task.completed, locale, QString(), true);
  }
  if (isMedia(block.kind)) {
    if (block.media)
      lines << attachmentLines(*block.media);
    else
      lines << QStringLiteral("No attachment");
  }
  // A table's marks belong to its cells, so its own text is not described. Code blocks get no
  // range lines, even if they carry marks.
  if (block.kind == BlockKind::table)
    lines << tableLines(block, locale);
  else if (block.kind != BlockKind::code)
    lines << SyncReviewText::markDetails(block.text, block.marks, QString(), locale);
  return lines;
}

namespace SyncReviewText {

// The reminder state is written for on and off alike, so versions that differ only there get
// different lines.
QString reminderLine(const DateMention& mention, const QLocale& locale) {
  return mention.label(locale) + kMiddleDot + mention.timeZoneID +
         (mention.reminder ? QStringLiteral(" · Reminder on") : QStringLiteral(" · Reminder off"));
}

QString shortestDecimal(double value) {
  QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
  // The 'g' format writes a whole number without a fraction, so 1 becomes "1" and needs the ".0".
  // 0.5 and 1e+20 stay as they are, and infinity or NaN must not get a fraction.
  if (std::isfinite(value) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
    text += QStringLiteral(".0");
  return text;
}

QString excerpt(const QString& text, int limit) {
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  int count = 0;
  qsizetype cut = 0;
  // `cut` stays one boundary behind the count. With limit 3, "abcd" reaches count 4 while `cut` is
  // 3 and gives "abc…"; "abc" comes back whole. Cutting at grapheme boundaries keeps surrogate
  // pairs and combined characters together.
  while (graphemes.toNextBoundary() >= 0) {
    if (++count > limit) return text.left(cut) + QStringLiteral("…");
    cut = graphemes.position();
  }
  return text;
}

QStringList markDetails(const QString& text, const std::vector<TextMark>& marks, const QString& prefix,
                        const QLocale& locale) {
  QStringList lines;
  const qsizetype length = text.size();
  for (const TextMark& mark : marks) {
    // The end is checked by subtraction, so a huge length cannot overflow a sum. In a text of 5,
    // start 3 with length 2 passes and length 3 is skipped.
    if (mark.start < 0 || mark.length <= 0 || mark.start > length || length - mark.start < mark.length) continue;
    QStringList attributes;
    if (mark.bold) attributes << QStringLiteral("Bold");
    if (mark.italic) attributes << QStringLiteral("Italic");
    if (mark.code) attributes << QStringLiteral("Code");
    // Absent and false give the same result here: no attribute.
    if (mark.underline.value_or(false)) attributes << QStringLiteral("Underline");
    if (mark.strikethrough.value_or(false)) attributes << QStringLiteral("Strikethrough");
    if (mark.color) attributes << QStringLiteral("Text color: ") + label(*mark.color);
    if (mark.highlight) attributes << QStringLiteral("Highlight: ") + label(*mark.highlight);
    // One link line at most: a mention takes precedence over a plain link on the same mark.
    if (mark.linkMention)
      attributes << QStringLiteral("Link: ") + mark.linkMention->url;
    else if (mark.link)
      attributes << QStringLiteral("Link: ") + *mark.link;
    if (mark.linkDisabled.value_or(false)) attributes << QStringLiteral("Automatic link disabled");
    if (mark.dateMention) attributes << QStringLiteral("Date: ") + reminderLine(*mark.dateMention, locale);
    if (attributes.isEmpty()) continue;

    QString covered = text.mid(mark.start, mark.length);
    const QString chipWord =
        mark.linkMention ? mark.linkMention->title.value_or(mark.linkMention->fallbackTitle()) : QStringLiteral("Date");
    // U+FFFC holds a chip's place in the text. It is replaced before the excerpt is cut, so the
    // chip's words count toward the 48 characters.
    covered.replace(QChar(0xFFFC), chipWord);
    // The range is one-based and inclusive, in UTF-16 units: start 4 with length 3 reads "(5–7)".
    lines << prefix + QStringLiteral("“") + excerpt(covered, 48) + QStringLiteral("” (") +
                 QString::number(mark.start + 1) + QStringLiteral("–") + QString::number(mark.start + mark.length) +
                 QStringLiteral("): ") + attributes.join(kMiddleDot);
  }
  return lines;
}

} // namespace SyncReviewText

} // namespace velmora
