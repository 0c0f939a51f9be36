// Rich text in and out. Pasted rich text keeps only what the writing can
// hold: bold and italic in the writing's own font, fixed pitch as inline
// code, links the link check accepts, list items as bullets and numbers, and
// table cells; sizes and colours go, pictures become labels. A copy's rich
// text is the selection as shown, with list items, cells and the inline
// styles.
#include "Velmora/editor/clipboard/EditorClipboard.h"

#include "Velmora/editor/document/BlockTypography.h"
#include "Velmora/editor/document/EditorCharacters.h"
#include "Velmora/editor/document/EditorValueReading.h"
#include "Velmora/editor/document/MemoryEditorText.h"
#include "Velmora/editor/document/WritingPalette.h"

#include "core/foundation/Identifiers.h"
#include "core/interchange/LinkAddress.h"

#include <QHash>
#include <QRegularExpression>

namespace velmora {

namespace read = EditorValueReading;

namespace {

const QString kAttachmentLabel = QStringLiteral("[Attachment]");

// The marker another program's list items may still carry in their text.
const QRegularExpression& listMarker() {
  // Both tabs are required: "\t1.\tMilk" matches, while "1. Milk" typed by a person is left as it
  // is.
  static const QRegularExpression pattern(QStringLiteral("^\\t(?:[0-9]+[.)]|[\u2022\u25E6\u25AA\u2023\u2043])\\t"));
  return pattern;
}

// Removes the marker and moves the marks back by its length. For "\t1.\tMilk" the cut is 4: a mark
// at 4 of length 4 moves to 0, one at 0 of length 6 keeps its last 2 characters at 0, and one at 0
// of length 3 lay wholly in the marker and is dropped.
void cutListMarker(Block& block) {
  if (block.kind != BlockKind::bullet && block.kind != BlockKind::numbered) return;
  const QRegularExpressionMatch match = listMarker().match(block.text);
  if (!match.hasMatch()) return;
  const auto cut = static_cast<std::int64_t>(match.capturedLength());
  block.text.remove(0, match.capturedLength());
  std::vector<TextMark> kept;
  for (TextMark mark : block.marks) {
    const std::int64_t end = mark.start + mark.length;
    const std::int64_t start = std::max(mark.start, cut);
    if (end <= start) continue;
    mark.start = start - cut;
    mark.length = end - start;
    kept.push_back(std::move(mark));
  }
  block.marks = std::move(kept);
}

} // namespace

// Writes the document as attributed text in the editor's own attributes, one line per paragraph,
// then has BlockTypography decode that text into blocks as it would the editor's. The blocks go on
// through pasteBlocks.
void EditorClipboard::pasteRichText(const RichTextDocument& document) {
  AttributedText pasted;
  std::vector<TextRange> attachments;
  QHash<int, QString> tableIDs;
  for (const RichTextParagraph& paragraph : document.paragraphs) {
    EditorAttributes structure;
    if (paragraph.cell) {
      // Cells with the same table number share one new id, which ties their lines together as one
      // table; another number gets another id.
      QString& id = tableIDs[paragraph.cell->table];
      if (id.isEmpty()) id = newIdentifier();
      structure.set(EditorKey::blockID, id);
      structure.set(EditorKey::blockKind, QStringLiteral("table"));
      structure.set(EditorKey::tableRow, static_cast<qint64>(paragraph.cell->row));
      structure.set(EditorKey::tableColumn, static_cast<qint64>(paragraph.cell->column));
    } else if (paragraph.list) {
      structure.set(EditorKey::blockKind,
                    QString::fromLatin1(rawString(paragraph.list->numbered ? BlockKind::numbered : BlockKind::bullet)));
      structure.set(EditorKey::blockIndent, static_cast<qint64>(paragraph.list->level));
    }
    for (const RichTextRun& run : paragraph.runs) {
      EditorAttributes attributes = structure;
      // Each run starts from the same font, so the source's family and size never enter the
      // writing.
      EditorFont font = EditorFont::system(16);
      if (run.bold) font = font.bolded();
      if (run.italic) font = font.italicized();
      attributes.set(EditorKey::font, QVariant::fromValue(font));
      attributes.set(EditorKey::foregroundColor, QVariant::fromValue(EditorInk::of(EditorInk::Role::label)));
      attributes.set(EditorKey::inlineBold, run.bold);
      if (run.fixedPitch) attributes.set(EditorKey::inlineCode, true);
      // A link that fails the check costs only the link; its text is still pasted.
      if (run.link && LinkAddress::url(*run.link)) attributes.set(EditorKey::link, *run.link);
      if (run.attachment) {
        // The range is noted before the run is appended, while the length is still the run's
        // start.
        attachments.push_back({pasted.length(), run.text.size()});
        // The label that replaces the picture takes its attributes from here and should not show
        // as code.
        attributes.remove(EditorKey::inlineCode);
      }
      pasted.append(run.text, attributes);
    }
    // The break carries the structure too, so a paragraph without runs still has its cell or list
    // kind.
    pasted.append(u"\n", structure);
  }
  // Replaced from the last to the first, because the label's length can differ from the run's.
  // With one-character pictures at 2 and 9, putting the 12-character label at 2 first would push
  // the second picture to 20 and leave its noted range wrong.
  for (auto it = attachments.rbegin(); it != attachments.rend(); ++it)
    pasted.replace(*it, AttributedText(kAttachmentLabel, pasted.attributesAt(it->location)));
  if (!attachments.empty()) setNotice(ClipboardNotices::kAttachmentsAsLabels);

  MemoryEditorText scratch(pasted);
  std::vector<Block> blocks = BlockTypography::decode(scratch, {});
  // Every paragraph ended with a break: the empty line after the last one
  // is no block.
  if (!blocks.empty() && blocks.back().kind != BlockKind::table && blocks.back().text.isEmpty()) blocks.pop_back();
  // Done after decoding, since the cut depends on the block's kind: a block that is neither bullet
  // nor numbered keeps its text.
  for (Block& block : blocks) cutListMarker(block);
  pasteBlocks(std::move(blocks), false, true);
}

// Walks the text line by line: each line becomes a paragraph whose cell or list comes from the
// attributes at its first character, and each stretch of equal attributes in it becomes a run.
RichTextDocument EditorClipboard::richTextOf(const AttributedText& rich) {
  RichTextDocument document;
  QHash<QString, int> tables;
  const QString& string = rich.string();
  qsizetype start = 0;
  while (start <= string.size()) {
    qsizetype end = string.indexOf(u'\n', start);
    const bool last = end < 0;
    if (last) end = string.size();
    // A final break opens no further paragraph: "a\n" gives one, "a\nb" two, and an empty string
    // none. An empty line in the middle still gives a paragraph, without runs.
    if (last && start == end) break;
    RichTextParagraph paragraph;
    const EditorAttributes structure = start < string.size() ? rich.attributesAt(start) : EditorAttributes();
    const QString kind = read::string(structure, EditorKey::blockKind).value_or(QString());
    const auto row = read::integer(structure, EditorKey::tableRow);
    const auto column = read::integer(structure, EditorKey::tableColumn);
    const auto id = read::string(structure, EditorKey::blockID);
    // A table line lacking its row, column or id goes out as an ordinary paragraph.
    if (kind == u"table" && row && column && id) {
      // Tables are numbered from 0 in order of first appearance; a known id keeps its number, so
      // the insert below changes nothing for it.
      const int table = tables.contains(*id) ? tables.value(*id) : static_cast<int>(tables.size());
      tables.insert(*id, table);
      paragraph.cell = RichTextCell{table, static_cast<int>(*row), static_cast<int>(*column)};
    } else if (kind == u"bullet" || kind == u"todo" || kind == u"numbered") {
      // A to-do goes out as a bullet, without its checked state.
      paragraph.list = RichTextList{kind == u"numbered",
                                    static_cast<int>(read::integer(structure, EditorKey::blockIndent).value_or(0))};
    }
    rich.forEachRun({start, end - start}, [&](const EditorAttributes& attributes, TextRange range) {
      RichTextRun run;
      run.text = string.mid(range.location, range.length);
      // Zero-width spaces stay out of the copy; a run that held nothing else is skipped below.
      run.text.remove(kZeroWidthSpace);
      run.attachment = attributes.contains(EditorKey::attachment);
      const std::optional<EditorFont> font = read::value<EditorFont>(attributes.find(EditorKey::font));
      // The bold attribute decides when it is present, even when false; the font's weight counts
      // only without it.
      run.bold = read::boolean(attributes, EditorKey::inlineBold).value_or(font && font->hasBoldTrait());
      run.italic = font && font->italic;
      run.underline = read::isTrue(attributes, EditorKey::inlineUnderline);
      run.strikethrough = read::isTrue(attributes, EditorKey::inlineStrike);
      run.fixedPitch =
          read::isTrue(attributes, EditorKey::inlineCode) || (font && font->family == EditorFont::Family::monospaced);
      if (font) run.pointSize = font->pixelSize;
      // The colour is taken for a default appearance, not the one on screen, and only its low 24
      // bits are kept: 0xFF336699 becomes 0x336699.
      if (const auto name = read::string(attributes, EditorKey::writingColor))
        if (const auto color = fromRawString<WritingColor>(name->toStdString()))
          run.color = WritingPalette::ink(*color, EditorAppearance{}).rgb() & 0xFFFFFF;
      run.link = read::string(attributes, EditorKey::link);
      if (!run.text.isEmpty()) paragraph.runs.push_back(std::move(run));
      return true;
    });
    document.paragraphs.push_back(std::move(paragraph));
    start = end + 1;
  }
  return document;
}

} // namespace velmora
