#pragma once
// The values the editor text carries besides plain booleans, integers,
// strings and JSON bytes: a font, a colour named by its role, a paragraph
// style (with the table cell it lays out), and the object drawn in place of
// an embedded block or a chip. Each is a plain value compared field by field,
// so two renderings of the same blocks carry equal attributes; colours are
// resolved for an appearance only when a document shows them.

#include "core/dates/DateMention.h"
#include "core/model/Block.h"
#include "core/model/LinkMention.h"
#include "core/model/WritingColor.h"

#include <QMetaType>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace velmora {

struct EditorFont {
  enum class Family { system, monospaced };
  enum class Weight { regular = 400, semibold = 600, bold = 700 };

  Family family = Family::system;
  int pixelSize = 16;
  Weight weight = Weight::regular;
  bool italic = false;

  // What the platform's font manager reports as the bold trait: semibold
  // faces count, as headings show.
  bool hasBoldTrait() const { return weight >= Weight::semibold; }
  EditorFont bolded() const {
    EditorFont font = *this;
    font.weight = Weight::bold;
    return font;
  }
  EditorFont italicized() const {
    EditorFont font = *this;
    font.italic = true;
    return font;
  }

  static EditorFont system(int pixelSize, Weight weight = Weight::regular) {
    return {Family::system, pixelSize, weight, false};
  }
  static EditorFont monospaced(int pixelSize, Weight weight = Weight::regular) {
    return {Family::monospaced, pixelSize, weight, false};
  }

  friend bool operator==(const EditorFont&, const EditorFont&) = default;
};

// A colour by its role; WritingPalette gives its value for an appearance.
struct EditorInk {
  enum class Role { label, mutedLabel, secondaryLabel, quaternaryLabel, separator, writing };

  Role role = Role::label;
  WritingColor color = WritingColor::gray; // for Role::writing
  double alpha = 1.0;

  static EditorInk of(Role role, double alpha = 1.0) { return {role, WritingColor::gray, alpha}; }
  static EditorInk writing(WritingColor color, double alpha = 1.0) { return {Role::writing, color, alpha}; }

  friend bool operator==(const EditorInk&, const EditorInk&) = default;
};

// The grid shared by the cell paragraphs of one table. Cells of one rendered
// table hold the same object, which is how the decoder groups them; equality
// is by value.
struct EditorTextTable {
  int columns = 1;
  std::vector<double> columnWidths; // points, one per column
  double margin = 26;               // above and below the table

  friend bool operator==(const EditorTextTable&, const EditorTextTable&) = default;
};

struct EditorTableCell {
  std::shared_ptr<const EditorTextTable> table;
  int row = 0;
  int column = 0;
  bool header = false;
  double contentWidth = 0;

  friend bool operator==(const EditorTableCell& a, const EditorTableCell& b) {
    const bool sameTable = a.table == b.table || (a.table && b.table && *a.table == *b.table);
    return sameTable && a.row == b.row && a.column == b.column && a.header == b.header &&
           a.contentWidth == b.contentWidth;
  }
};

struct EditorParagraphStyle {
  double lineSpacing = 0;
  double spacingBefore = 0;
  double spacingAfter = 0;
  double headIndent = 0;
  double firstLineHeadIndent = 0;
  double tailIndent = 0; // negative: measured from the right edge
  // A code paragraph sits in the code block's frame, with its language.
  bool code = false;
  std::optional<QString> codeLanguage;
  // Tab stops every this many spaces of the paragraph's font; 0 keeps the
  // platform's default stops.
  int tabIntervalSpaces = 0;
  std::optional<EditorTableCell> cell;

  friend bool operator==(const EditorParagraphStyle&, const EditorParagraphStyle&) = default;
};

// What a U+FFFC stands for. The drawing is a neighbour's job; until the
// media, date and link cells exist a document draws a plain placeholder.
struct EditorObject {
  enum class Kind { embeddedBlock, dateChip, linkChip };

  Kind kind = Kind::embeddedBlock;
  Block block;                // embeddedBlock: a copy of the block
  double maxWidth = 0;        // embeddedBlock: the width the cell may take
  std::vector<Block> outline; // contents block: the headings it lists
  std::optional<DateMention> date;
  std::optional<LinkMention> link;
  bool completed = false; // a chip inside a ticked to-do

  friend bool operator==(const EditorObject&, const EditorObject&) = default;
};

} // namespace velmora

Q_DECLARE_METATYPE(velmora::EditorFont)
Q_DECLARE_METATYPE(velmora::EditorInk)
Q_DECLARE_METATYPE(velmora::EditorParagraphStyle)
Q_DECLARE_METATYPE(velmora::EditorObject)
