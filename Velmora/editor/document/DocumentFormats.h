#pragma once
// Editor attributes as text document formats and back. Every editor key is
// stored as a user property holding its value unchanged, so reading gives
// back exactly what was written; next to it the format gets the native
// properties that make the document show it (font, colours resolved for the
// appearance, underline, strike-out, anchor, tool tip, object type, margins).
// Paragraph keys go into block formats, the others into character formats.

#include "Velmora/editor/document/EditorAppearance.h"
#include "Velmora/editor/document/EditorAttributes.h"

#include <QHash>
#include <QStringList>
#include <QTextFormat>

#include <array>
#include <optional>
#include <vector>

class QTextDocument;

namespace velmora {

struct EditorTextTable;
struct EditorTableCell;

// Marks the empty block a document needs before a table (or after one at the
// very end) where the editor text has no paragraph.
inline constexpr int kFillerProperty = kEditorPropertyBase + 0x100;
// A string that tells editor objects apart in the document's format lists.
inline constexpr int kObjectNameProperty = kEditorPropertyBase + 0x101;
// A table's own space above and below, before it is fitted to its
// neighbours (DocumentEditorText's fitting).
inline constexpr int kTableMarginProperty = kEditorPropertyBase + 0x102;
// A table cell's paragraph format carries its row and column as a plain int
// too: Qt hashes every 64-bit integer property alike, so the formats of
// thousands of cells would share one hash and each new one be compared with
// all the others.
inline constexpr int kCellHashProperty = kEditorPropertyBase + 0x103;
// The object type of a U+FFFC standing for an embedded block or a chip.
inline constexpr int kEditorObjectType = QTextFormat::UserObject + 1;

class DocumentFormats {
public:
  explicit DocumentFormats(const EditorAppearance& appearance);

  const EditorAppearance& appearance() const { return appearance_; }

  // From the character keys of `attributes` (paragraph keys are ignored).
  // Made once per distinct set: a text repeats few of them.
  QTextCharFormat charFormat(const EditorAttributes& attributes) const;
  // From the paragraph keys of `attributes` (character keys are ignored).
  QTextBlockFormat blockFormat(const EditorAttributes& attributes) const;
  static QTextBlockFormat fillerFormat();
  // The filler between two parts of one long table (DocumentEditorText
  // writes a long table as several text tables): no height, so the parts
  // meet as one table.
  static QTextBlockFormat jointFormat();
  static bool isJoint(const QTextBlockFormat& format) {
    return isFiller(format) && format.lineHeightType() == QTextBlockFormat::FixedHeight && format.lineHeight() == 0;
  }
  static bool isFiller(const QTextBlockFormat& format) { return format.boolProperty(kFillerProperty); }

  // The character keys a format holds. Text that arrived without them (from
  // outside the editor) still reads its font and its anchor.
  static EditorAttributes characterAttributes(const QTextFormat& format);
  static EditorAttributes paragraphAttributes(const QTextFormat& format);

  // Only the native colours of the inks in `attributes` (text, background,
  // underline), for showing them in another appearance.
  QTextCharFormat colours(const EditorAttributes& attributes) const;

  // A text table keeps each cell's own properties (spans, padding, borders,
  // background) in the character format that also holds the line attributes
  // of the cell's first paragraph: `line` with the cell properties of `cell`.
  static QTextCharFormat withCellProperties(QTextCharFormat line, const QTextCharFormat& cell);

  // Qt lays the writing's first paragraph at the top of the document's
  // frame without its space above, but a code block paints its frame's top
  // and header strip into that space: opening the writing, it needs the
  // room from the frame instead (0 for any other first paragraph).
  static double roomAboveFirstParagraph(const QTextDocument& document);

  QTextTableFormat tableFormat(const EditorTextTable& table, int columns) const;
  QTextTableCellFormat cellFormat(const EditorTableCell& cell) const;

private:
  double spaceAdvance() const;
  QTextTableCellFormat makeCellFormat(bool header) const;
  QTextCharFormat makeCharFormat(const EditorAttributes& attributes) const;

  struct MadeFormat {
    EditorAttributes characters;
    QTextCharFormat format;
  };

  EditorAppearance appearance_;
  QStringList systemFamilies_;
  QStringList monospacedFamilies_;
  mutable double spaceAdvance_ = -1;
  mutable QHash<std::size_t, std::vector<MadeFormat>> charFormats_;
  // A cell's format depends only on whether it is a header: thousands of
  // pasted cells share the two.
  mutable std::array<std::optional<QTextTableCellFormat>, 2> cellFormats_;
};

} // namespace velmora
