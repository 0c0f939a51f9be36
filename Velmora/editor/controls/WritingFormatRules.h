#pragma once
// The rules of the format bar and the style and colour commands, as values
// and pure functions: the bar's buttons, when it may show, which styles a
// run carries, the colour menus' entries and what each command does to one
// run's attributes. WritingFormatBar applies them to an editor.

#include "Velmora/editor/controls/ControlSymbols.h"
#include "Velmora/editor/document/EditorAttributes.h"
#include "Velmora/editor/document/EditorValues.h"

#include "core/model/Block.h"
#include "core/model/WritingColor.h"

#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace velmora {

struct EditorAppearance;

// The styles the bar's first four buttons show (their tags), then code.
enum class WritingStyle { bold = 0, italic = 1, underline = 2, strike = 3, code = 4 };

// Whether one run's attributes carry the style: bold by its marker (else the
// font's weight), italic by the font, the rest by their markers.
bool isApplied(WritingStyle style, const EditorAttributes& attributes);

// What a bar button does.
enum class FormatBarAction { bold, italic, underline, strikethrough, codeMenu, link, highlight, textColor };

struct FormatBarButton {
  FormatBarAction action;
  ControlSymbol symbol;
  // Tooltip and accessible name.
  QString label;
  int width;
  // Shows on, off or mixed.
  bool stateful;
};

inline constexpr int kFormatBarButtonHeight = 29;
inline constexpr int kFormatBarSpacing = 3;
inline constexpr int kFormatBarInset = 5;

// The eight buttons in order (the position is the tag).
const std::array<FormatBarButton, 8>& formatBarButtons();
// 273 by 39: the buttons, the gaps between them and the insets around.
QSize formatBarSize();

// Why the bar may not show over a selection, or none when it may.
enum class FormatBarRefusal {
  blocksSelected,
  notEditable,
  windowInactive,
  emptySelection,
  outsideText,
  codeOrEmbedded,
  scrolledAway
};
struct FormatBarSituation {
  bool blocksSelected = false;
  bool editable = true;
  bool windowActive = true;
  qsizetype selectionLength = 0;
  bool selectionInsideText = true;
  // The block kinds the selection touches.
  std::vector<BlockKind> kinds;
  // The first line of the selection lies in the visible part of the view.
  bool firstLineVisible = true;
};
std::optional<FormatBarRefusal> formatBarRefusal(const FormatBarSituation& situation);

// Where the bar stands over the first line of the selection (both in the
// window's coordinates): centred above the line, below it when there is no
// room above, and kept inside the window.
QRect formatBarFrame(const QRectF& firstLine, const QSize& window);

// ---- colours ----
// One entry of the "Text color" or "Highlight" menu: none is Default / No
// highlight (tag 0), then the colours in order (tags 1 to 8).
struct ColorMenuEntry {
  std::optional<WritingColor> color;
  QString title;
  int tag;
};
QString colorMenuTitle(bool highlight);
std::vector<ColorMenuEntry> colorMenuEntries(bool highlight);
// The colour an item's tag names; none outside 1…8.
std::optional<WritingColor> colorOfTag(int tag);
// Whether a run carries exactly this entry's colour (none: no colour).
bool carriesColor(const EditorAttributes& attributes, bool highlight, std::optional<WritingColor> color);

// The undo labels.
inline const QString kTextColorLabel = QStringLiteral("Text color");
inline const QString kHighlightLabel = QStringLiteral("Highlight");
inline const QString kClearFormattingLabel = QStringLiteral("Clear formatting");

// The ink a block's own text is drawn in: muted in a quote and a ticked
// to-do, else the label colour.
EditorInk blockInk(const EditorAttributes& attributes);

// A run with the colour set or, for none, taken away (the block's own ink
// back; inline code's own background back when the highlight goes).
void applyWritingColor(EditorAttributes& attributes, std::optional<WritingColor> color, bool highlight,
                       const EditorAppearance& appearance);
// A run with every inline style removed: the block kind's font, the block's
// own ink, the strike of a ticked to-do and a link's underline kept.
void clearFormatting(EditorAttributes& attributes);

// ---- the code formatting menu ----
// "Code block" is offered for these blocks: at least one, none in a task
// row's editor, each a text kind (or code) and no standalone task.
bool canTurnIntoCodeBlocks(std::span<const Block> blocks, bool taskEditing);

} // namespace velmora
