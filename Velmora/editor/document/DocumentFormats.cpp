/*
 * Turns editor attributes into Qt text formats and reads them back. Going out, the character keys
 * and the paragraph keys are split into a character format and a block format; each key is stored
 * under its own number as a custom property, and the Qt properties that make it visible are set
 * beside it. Coming back, the stored keys are read first, and plain Qt font and anchor properties
 * count only where no key was stored. Colours are resolved against the one appearance held here,
 * so the cached character and cell formats are good for that appearance only. Tables, their cells
 * and the skipped blocks around them get their formats here too.
 */
#include "Velmora/editor/document/DocumentFormats.h"

#include "Velmora/editor/document/CodeFrame.h"
#include "Velmora/editor/document/EditorValues.h"
#include "Velmora/editor/document/WritingPalette.h"

#include <QBrush>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHashFunctions>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLength>
#include <QTextOption>

namespace velmora {

// Editor keys are cast straight to property ids, so their numbers must start where Qt leaves room
// for an application's own; lower ids would overwrite Qt's properties.
static_assert(kEditorPropertyBase == QTextFormat::UserProperty);

namespace {

// Stops are set one by one, so a code line gets this many regular ones; tabs beyond the last fall
// back to Qt's default distance.
constexpr int kMaximumTabStops = 40;
// Counted in distinct hashes, not formats: sets that share a hash share one entry.
constexpr qsizetype kMadeFormatLimit = 4096;

} // namespace

// The family lists are read once and reused for each format, so a format differs by family only
// through the font's own choice of the two.
DocumentFormats::DocumentFormats(const EditorAppearance& appearance)
    : appearance_(appearance),
      systemFamilies_(QFontDatabase::systemFont(QFontDatabase::GeneralFont).families()),
      monospacedFamilies_(QFontDatabase::systemFont(QFontDatabase::FixedFont).families()) {}

// Negative means not measured yet. The width is taken once, from the fixed font at 14 pixels,
// whatever size the text itself has.
double DocumentFormats::spaceAdvance() const {
  if (spaceAdvance_ < 0) {
    QFont font(monospacedFamilies_);
    font.setPixelSize(14);
    spaceAdvance_ = QFontMetricsF(font).horizontalAdvance(QLatin1Char(' '));
  }
  return spaceAdvance_;
}

namespace {

// Only has to be equal for equal values: a type not known here gives 0, and fields left out of an
// object's hash merely collide, since sameCharacters() compares the full values afterwards. Int
// and LongLong share a branch so that one number hashes alike in both.
std::size_t hashOf(const QVariant& value) {
  switch (value.metaType().id()) {
  case QMetaType::Bool: return value.toBool() ? 1 : 2;
  case QMetaType::Int:
  case QMetaType::LongLong: return ::qHash(value.toLongLong());
  case QMetaType::QString: return ::qHash(value.toString());
  case QMetaType::QByteArray: return ::qHash(value.toByteArray());
  default: break;
  }
  if (value.metaType() == QMetaType::fromType<EditorFont>()) {
    const auto font = value.value<EditorFont>();
    return qHashMulti(0, static_cast<int>(font.family), font.pixelSize, static_cast<int>(font.weight), font.italic);
  }
  if (value.metaType() == QMetaType::fromType<EditorInk>()) {
    const auto ink = value.value<EditorInk>();
    return qHashMulti(0, static_cast<int>(ink.role), static_cast<int>(ink.color), ink.alpha);
  }
  if (value.metaType() == QMetaType::fromType<EditorObject>()) {
    const auto object = value.value<EditorObject>();
    return qHashMulti(0, object.block.id, object.date ? object.date->id : QString(), object.completed);
  }
  return 0;
}

// The character entries of a set, hashed without copying them out.
std::size_t characterHash(const EditorAttributes& attributes) {
  std::size_t hash = 0;
  for (const auto& [key, value] : attributes)
    if (!isParagraphKey(key)) hash = qHashMulti(hash, static_cast<int>(key), hashOf(value));
  return hash;
}

// Walks both sets side by side, passing over paragraph entries in the first; the second must hold
// character entries only, as characterPart() leaves it. Font and link against font alone fails
// inside the loop; font alone against font and link fails at the final check, where an entry is
// left over.
bool sameCharacters(const EditorAttributes& attributes, const EditorAttributes& characters) {
  auto theirs = characters.begin();
  for (const auto& entry : attributes) {
    if (isParagraphKey(entry.first)) continue;
    if (theirs == characters.end() || theirs->first != entry.first || !(theirs->second == entry.second)) return false;
    ++theirs;
  }
  return theirs == characters.end();
}

} // namespace

QTextCharFormat DocumentFormats::charFormat(const EditorAttributes& attributes) const {
  // Objects make a set each; a long session starts over now and then.
  if (charFormats_.size() > kMadeFormatLimit) charFormats_.clear();
  // Taken after the possible clear(), which would leave the reference dangling. makeCharFormat()
  // does not touch this map, so the reference is still good for the push below.
  std::vector<MadeFormat>& made = charFormats_[characterHash(attributes)];
  for (const MadeFormat& candidate : made)
    if (sameCharacters(attributes, candidate.characters)) return candidate.format;
  // Paragraph entries are dropped from the remembered set, so the same characters in another kind
  // of paragraph find this format again.
  made.push_back({attributes.characterPart(), makeCharFormat(attributes)});
  return made.back().format;
}

QTextCharFormat DocumentFormats::makeCharFormat(const EditorAttributes& attributes) const {
  QTextCharFormat format;
  for (const auto& [key, value] : attributes) {
    if (isParagraphKey(key)) continue;
    // Stored even when the value has an unexpected type and the switch below shows nothing for it,
    // so characterAttributes() gets back just what was put in.
    format.setProperty(static_cast<int>(key), value);
    switch (key) {
    case EditorKey::font:
      if (value.metaType() == QMetaType::fromType<EditorFont>()) {
        const auto font = value.value<EditorFont>();
        format.setFontFamilies(font.family == EditorFont::Family::monospaced ? monospacedFamilies_ : systemFamilies_);
        format.setProperty(QTextFormat::FontPixelSize, font.pixelSize);
        format.setFontWeight(static_cast<int>(font.weight));
        format.setFontItalic(font.italic);
      }
      break;
    case EditorKey::foregroundColor:
      if (value.metaType() == QMetaType::fromType<EditorInk>())
        format.setForeground(QBrush(WritingPalette::resolve(value.value<EditorInk>(), appearance_)));
      break;
    case EditorKey::backgroundColor:
      if (value.metaType() == QMetaType::fromType<EditorInk>())
        format.setBackground(QBrush(WritingPalette::resolve(value.value<EditorInk>(), appearance_)));
      break;
    case EditorKey::strikethroughStyle: format.setFontStrikeOut(value.toInt() != 0); break;
    case EditorKey::underlineStyle:
      format.setUnderlineStyle(value.toInt() != 0 ? QTextCharFormat::SingleUnderline : QTextCharFormat::NoUnderline);
      break;
    case EditorKey::underlineColor:
      if (value.metaType() == QMetaType::fromType<EditorInk>())
        format.setUnderlineColor(WritingPalette::resolve(value.value<EditorInk>(), appearance_));
      break;
    case EditorKey::link:
      if (value.metaType() == QMetaType::fromType<QString>()) {
        format.setAnchor(true);
        format.setAnchorHref(value.toString());
      }
      break;
    case EditorKey::toolTip: format.setToolTip(value.toString()); break;
    case EditorKey::attachment:
      if (value.metaType() == QMetaType::fromType<EditorObject>()) {
        format.setObjectType(kEditorObjectType);
        // The document files formats by a hash that sees only the type of
        // a value like ours; a string naming the object keeps objects apart.
        const auto object = value.value<EditorObject>();
        // The first of these that exists names the object: its date, then its link, then its
        // block.
        format.setProperty(kObjectNameProperty, object.date   ? object.date->id
                                                : object.link ? object.link->url
                                                              : object.block.id);
      }
      break;
    default: break;
    }
  }
  return format;
}

// Only the three colours, without the editor keys. A key that is missing or holds no ink leaves
// its property unset, so merging the result over another format keeps what that one had.
QTextCharFormat DocumentFormats::colours(const EditorAttributes& attributes) const {
  QTextCharFormat format;
  auto inkOf = [&](EditorKey key) -> std::optional<QColor> {
    const QVariant* value = attributes.find(key);
    if (!value || value->metaType() != QMetaType::fromType<EditorInk>()) return std::nullopt;
    return WritingPalette::resolve(value->value<EditorInk>(), appearance_);
  };
  if (const auto color = inkOf(EditorKey::foregroundColor)) format.setForeground(QBrush(*color));
  if (const auto color = inkOf(EditorKey::backgroundColor)) format.setBackground(QBrush(*color));
  if (const auto color = inkOf(EditorKey::underlineColor)) format.setUnderlineColor(*color);
  return format;
}

QTextBlockFormat DocumentFormats::blockFormat(const EditorAttributes& attributes) const {
  QTextBlockFormat format;
  for (const auto& [key, value] : attributes) {
    if (!isParagraphKey(key)) continue;
    format.setProperty(static_cast<int>(key), value);
    if (key != EditorKey::paragraphStyle || value.metaType() != QMetaType::fromType<EditorParagraphStyle>()) continue;
    const auto style = value.value<EditorParagraphStyle>();
    format.setLineHeight(style.lineSpacing, QTextBlockFormat::LineDistanceHeight);
    format.setTopMargin(style.spacingBefore);
    format.setBottomMargin(style.spacingAfter);
    format.setLeftMargin(style.headIndent);
    // Qt counts the first line's indent from the left margin, not from the page edge: a head
    // indent of 24 with a first line at 0 becomes -24, a hanging first line.
    format.setTextIndent(style.firstLineHeadIndent - style.headIndent);
    // A negative tail indent is a distance from the right edge, so -16 gives a margin of 16; zero
    // or a positive one gives none.
    format.setRightMargin(style.tailIndent < 0 ? -style.tailIndent : 0);
    // Adds to the margins set just above, so it has to come after them. The first line's indent
    // needs no change, being relative to the left margin.
    if (style.code) {
      // The code block's frame around its text.
      format.setTopMargin(format.topMargin() + CodeFrame::kAbove);
      format.setBottomMargin(format.bottomMargin() + CodeFrame::kBelow);
      format.setLeftMargin(format.leftMargin() + CodeFrame::kPadding);
      format.setRightMargin(format.rightMargin() + CodeFrame::kPadding);
    }
    if (style.tabIntervalSpaces > 0) {
      QList<QTextOption::Tab> tabs;
      const double interval = spaceAdvance() * style.tabIntervalSpaces;
      // Stops are absolute positions: with a space 8 wide and 4 spaces to a tab they stand at 32,
      // 64, 96 and so on.
      for (int i = 1; i <= kMaximumTabStops; ++i) tabs.append(QTextOption::Tab(interval * i, QTextOption::LeftTab));
      format.setTabPositions(tabs);
    }
  }
  const QVariant row = format.property(static_cast<int>(EditorKey::tableRow));
  const QVariant column = format.property(static_cast<int>(EditorKey::tableColumn));
  // A plain number that differs between cells, for the same format hash that needs an object's
  // name. A missing row or column counts as 0; row 2, column 3 gives 2 * 4099 + 3 = 8201, and two
  // cells cannot meet while columns stay below 4099.
  if (row.isValid() || column.isValid())
    format.setProperty(kCellHashProperty, static_cast<int>(row.toLongLong() * 4099 + column.toLongLong()));
  return format;
}

// Holds no paragraph keys, only the mark that tells it from an empty paragraph of the text, and is
// one pixel high so that it barely shows.
QTextBlockFormat DocumentFormats::fillerFormat() {
  QTextBlockFormat format;
  format.setProperty(kFillerProperty, true);
  format.setLineHeight(1, QTextBlockFormat::FixedHeight);
  return format;
}

// Starts from the filler's format so that it carries the same mark, then replaces the height: a
// joint takes no room at all.
QTextBlockFormat DocumentFormats::jointFormat() {
  QTextBlockFormat format = fillerFormat();
  format.setLineHeight(0, QTextBlockFormat::FixedHeight);
  return format;
}

EditorAttributes DocumentFormats::characterAttributes(const QTextFormat& format) {
  EditorAttributes attributes;
  const QMap<int, QVariant> properties = format.properties();
  for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
    if (!isEditorKey(it.key())) continue;
    const auto key = static_cast<EditorKey>(it.key());
    if (!isParagraphKey(key)) attributes.set(key, it.value());
  }
  // Text whose format was not made here has no font key; one is built from Qt's own properties if
  // at least one of these is set. Otherwise the font stays absent rather than becoming a default.
  if (!attributes.contains(EditorKey::font) &&
      (format.hasProperty(QTextFormat::FontWeight) || format.hasProperty(QTextFormat::FontItalic) ||
       format.hasProperty(QTextFormat::FontPixelSize) || format.hasProperty(QTextFormat::FontPointSize))) {
    const QTextCharFormat chars = format.toCharFormat();
    EditorFont font;
    font.family = chars.fontFixedPitch() ? EditorFont::Family::monospaced : EditorFont::Family::system;
    if (format.hasProperty(QTextFormat::FontPixelSize)) {
      font.pixelSize = format.intProperty(QTextFormat::FontPixelSize);
    } else if (format.hasProperty(QTextFormat::FontPointSize)) {
      // Points to pixels at 96 per inch: 12 points become 16 pixels.
      font.pixelSize = qRound(chars.fontPointSize() * 4 / 3);
    }
    const int weight = chars.fontWeight();
    // Rounds down to the three weights the editor has: a medium weight of 500 becomes regular, 800
    // becomes bold.
    font.weight = weight >= QFont::Bold       ? EditorFont::Weight::bold
                  : weight >= QFont::DemiBold ? EditorFont::Weight::semibold
                                              : EditorFont::Weight::regular;
    font.italic = chars.fontItalic();
    attributes.set(EditorKey::font, QVariant::fromValue(font));
  }
  if (!attributes.contains(EditorKey::link) && format.toCharFormat().isAnchor() &&
      !format.toCharFormat().anchorHref().isEmpty())
    attributes.set(EditorKey::link, format.toCharFormat().anchorHref());
  return attributes;
}

// Reads the stored keys alone. Margins, indents and tab stops are derived from them, so a margin
// adjusted later on the block does not change the attributes.
EditorAttributes DocumentFormats::paragraphAttributes(const QTextFormat& format) {
  EditorAttributes attributes;
  const QMap<int, QVariant> properties = format.properties();
  for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
    if (!isEditorKey(it.key())) continue;
    const auto key = static_cast<EditorKey>(it.key());
    if (isParagraphKey(key)) attributes.set(key, it.value());
  }
  return attributes;
}

// Qt keeps a cell's spans, padding, borders and fill in a character format, so giving the cell a
// line's format alone would lose them. They are copied over the line's properties, and the cell's
// background wins where it has one. A format that is not a cell's leaves the line as it was.
QTextCharFormat DocumentFormats::withCellProperties(QTextCharFormat line, const QTextCharFormat& cell) {
  if (cell.objectType() != QTextFormat::TableCellObject) return line;
  const QMap<int, QVariant> properties = cell.properties();
  for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
    const int id = it.key();
    if ((id >= QTextFormat::TableCellRowSpan && id <= QTextFormat::TableCellRightBorderBrush) ||
        id == QTextFormat::BackgroundBrush || id == QTextFormat::ObjectType)
      line.setProperty(id, it.value());
  }
  return line;
}

// Zero unless the document opens with a code block: a first block inside a table lies outside the
// root frame, and other paragraphs report no room. The margin blockFormat() sets includes both the
// style's spacing before and the frame's part above.
double DocumentFormats::roomAboveFirstParagraph(const QTextDocument& document) {
  const QTextBlock first = document.firstBlock();
  if (!first.isValid() || QTextCursor(first).currentFrame() != document.rootFrame()) return 0;
  const QTextBlockFormat format = first.blockFormat();
  const QVariant style = format.property(static_cast<int>(EditorKey::paragraphStyle));
  if (style.metaType() != QMetaType::fromType<EditorParagraphStyle>() || !style.value<EditorParagraphStyle>().code)
    return 0;
  return format.topMargin();
}

QTextTableFormat DocumentFormats::tableFormat(const EditorTextTable& table, int columns) const {
  QTextTableFormat format;
  format.setColumns(columns);
  QList<QTextLength> widths;
  double total = 0;
  for (int i = 0; i < columns; ++i) {
    // The stored widths count only if the table has as many columns as they were made for; after a
    // mismatch each column is left to Qt. A width of zero, or one missing at the end of the list,
    // does the same for its column.
    const double width = columns == table.columns && i < static_cast<int>(table.columnWidths.size())
                             ? table.columnWidths[static_cast<std::size_t>(i)]
                             : 0;
    if (width > 0) {
      widths.append(QTextLength(QTextLength::FixedLength, width));
      total += width;
    } else {
      widths.append(QTextLength(QTextLength::VariableLength, 0));
    }
  }
  format.setColumnWidthConstraints(widths);
  // Widths of 120 and 80 fix the table at 200; with no stored width the table's own width stays
  // unset.
  if (total > 0) format.setWidth(QTextLength(QTextLength::FixedLength, total));
  format.setBorderCollapse(true);
  format.setBorder(0.5);
  format.setBorderBrush(QBrush(WritingPalette::resolve(EditorInk::of(EditorInk::Role::separator), appearance_)));
  format.setCellSpacing(0);
  format.setCellPadding(10);
  format.setTopMargin(table.margin);
  format.setBottomMargin(table.margin);
  // The table's own margin, kept apart because the top and bottom margins may be fitted to the
  // neighbouring blocks and then no longer tell it.
  format.setProperty(kTableMarginProperty, table.margin);
  return format;
}

// Cells differ only in being a header or not, so two formats, each made on first use, serve them
// all.
QTextTableCellFormat DocumentFormats::cellFormat(const EditorTableCell& cell) const {
  std::optional<QTextTableCellFormat>& made = cellFormats_[cell.header ? 1 : 0];
  if (!made) made = makeCellFormat(cell.header);
  return *made;
}

QTextTableCellFormat DocumentFormats::makeCellFormat(bool header) const {
  QTextTableCellFormat format;
  format.setPadding(10);
  format.setBorder(0.5);
  format.setBorderBrush(QBrush(WritingPalette::resolve(EditorInk::of(EditorInk::Role::separator), appearance_)));
  if (header) {
    // The label colour, faintly.
    QColor background = WritingPalette::resolve(EditorInk::of(EditorInk::Role::label), appearance_);
    // Replaces the resolved colour's own alpha, so the fill is equally faint whatever that was.
    background.setAlphaF(0.045f);
    format.setBackground(QBrush(background));
  }
  format.setVerticalAlignment(QTextCharFormat::AlignTop);
  return format;
}

} // namespace velmora
