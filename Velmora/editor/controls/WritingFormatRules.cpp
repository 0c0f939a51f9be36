/*
 * Decides from plain values whether the format bar may show, where it stands and how large it is,
 * and rewrites one run's attributes for the colour and clear commands. Nothing here keeps changing
 * state: the button list and the colour order are constant tables. The colour order serves both
 * the menu entries and the way back from a tag to a colour. Taking a colour away and clearing
 * formatting both read the run's block kind to find the ink to put back, so that kind has to stay
 * on the run.
 */
#include "Velmora/editor/controls/WritingFormatRules.h"

#include "Velmora/editor/document/BlockTypography.h"
#include "Velmora/editor/document/EditorValueReading.h"
#include "Velmora/editor/document/WritingPalette.h"

#include "core/foundation/RawStrings.h"

#include <QRect>

#include <algorithm>

namespace velmora {

namespace read = EditorValueReading;

namespace {

// A missing kind and a name that matches no kind both count as a paragraph.
BlockKind runKind(const EditorAttributes& attributes) {
  if (const std::optional<QString> raw = read::string(attributes, EditorKey::blockKind))
    if (const std::optional<BlockKind> kind = fromRawString<BlockKind>(raw->toStdString())) return *kind;
  return BlockKind::paragraph;
}

// The order fixes the menu tags: the colour at index i has tag i + 1, so gray is 1 and red is 8.
// Reordering changes what a tag means in both directions.
constexpr WritingColor kColors[] = {WritingColor::gray,   WritingColor::brown, WritingColor::orange,
                                    WritingColor::yellow, WritingColor::green, WritingColor::blue,
                                    WritingColor::purple, WritingColor::red};

} // namespace

bool isApplied(WritingStyle style, const EditorAttributes& attributes) {
  // A lambda, so that the font is read only for the two styles that need it.
  const auto font = [&] { return read::value<EditorFont>(attributes.find(EditorKey::font)); };
  switch (style) {
  case WritingStyle::bold:
    // A marker that is present decides even when it is false. A run in a bold font with the marker
    // false, as clearFormatting leaves it, is not bold; the font is asked only when there is no
    // marker.
    if (const std::optional<bool> bold = read::boolean(attributes, EditorKey::inlineBold)) return *bold;
    return font() && font()->hasBoldTrait();
  case WritingStyle::italic: return font() && font()->italic;
  case WritingStyle::underline: return read::isTrue(attributes, EditorKey::inlineUnderline);
  case WritingStyle::strike: return read::isTrue(attributes, EditorKey::inlineStrike);
  case WritingStyle::code: return read::isTrue(attributes, EditorKey::inlineCode);
  }
  return false;
}

const std::array<FormatBarButton, 8>& formatBarButtons() {
  // The shortcuts named are the editor's own keys.
  static const std::array<FormatBarButton, 8> buttons{{
      {FormatBarAction::bold, ControlSymbol::bold, QStringLiteral("Bold · Ctrl+B"), 29, true},
      {FormatBarAction::italic, ControlSymbol::italic, QStringLiteral("Italic · Ctrl+I"), 29, true},
      {FormatBarAction::underline, ControlSymbol::underline, QStringLiteral("Underline · Ctrl+U"), 29, true},
      {FormatBarAction::strikethrough, ControlSymbol::strikethrough, QStringLiteral("Strikethrough · Ctrl+Shift+S"), 29,
       true},
      {FormatBarAction::codeMenu, ControlSymbol::codeMenu, QStringLiteral("Code formatting"), 39, false},
      {FormatBarAction::link, ControlSymbol::link, QStringLiteral("Add link · Ctrl+K"), 29, false},
      {FormatBarAction::highlight, ControlSymbol::highlighter, QStringLiteral("Highlight"), 29, false},
      {FormatBarAction::textColor, ControlSymbol::textColor, QStringLiteral("Text color"), 29, false},
  }};
  return buttons;
}

// Seven buttons of 29 and one of 39 make 242, seven gaps of 3 add 21 and two insets of 5 add 10:
// 273 wide. The height is 29 + 10 = 39.
QSize formatBarSize() {
  int width = 2 * kFormatBarInset;
  for (const FormatBarButton& button : formatBarButtons()) width += button.width;
  width += kFormatBarSpacing * (static_cast<int>(formatBarButtons().size()) - 1);
  return {width, kFormatBarButtonHeight + 2 * kFormatBarInset};
}

// The first reason that holds is returned, so the order matters when several do: an empty
// selection in an inactive window reports windowInactive.
std::optional<FormatBarRefusal> formatBarRefusal(const FormatBarSituation& situation) {
  if (situation.blocksSelected) return FormatBarRefusal::blocksSelected;
  if (!situation.editable) return FormatBarRefusal::notEditable;
  if (!situation.windowActive) return FormatBarRefusal::windowInactive;
  if (situation.selectionLength <= 0) return FormatBarRefusal::emptySelection;
  if (!situation.selectionInsideText) return FormatBarRefusal::outsideText;
  // One code or embedded block refuses the whole selection; an empty list of kinds refuses
  // nothing.
  if (std::ranges::any_of(situation.kinds, [](BlockKind kind) { return kind == BlockKind::code || isEmbedded(kind); }))
    return FormatBarRefusal::codeOrEmbedded;
  if (!situation.firstLineVisible) return FormatBarRefusal::scrolledAway;
  return std::nullopt;
}

QRect formatBarFrame(const QRectF& firstLine, const QSize& window) {
  constexpr int kGap = 6;
  const QSize size = formatBarSize();
  int x = qRound(firstLine.center().x() - size.width() / 2.0);
  // A line with its top at 100 puts the bar at 100 - 6 - 39 = 55. With its top at 30 the result is
  // -15, so the bar goes below the line instead.
  int y = qRound(firstLine.top()) - kGap - size.height();
  if (y < 0) y = qRound(firstLine.bottom()) + kGap;
  // The inner max keeps the upper bound from falling under 0, which std::clamp requires. In a
  // window smaller than the bar, the bar starts at 0 and reaches past the far edge.
  x = std::clamp(x, 0, std::max(0, window.width() - size.width()));
  y = std::clamp(y, 0, std::max(0, window.height() - size.height()));
  return {QPoint(x, y), size};
}

QString colorMenuTitle(bool highlight) {
  return highlight ? QStringLiteral("Highlight") : QStringLiteral("Text color");
}

std::vector<ColorMenuEntry> colorMenuEntries(bool highlight) {
  std::vector<ColorMenuEntry> entries;
  entries.push_back({std::nullopt, highlight ? QStringLiteral("No highlight") : QStringLiteral("Default"), 0});
  int tag = 1;
  for (const WritingColor color : kColors) entries.push_back({color, label(color), tag++});
  return entries;
}

// Tag 0 and a tag out of range both give none, so a caller can't tell "Default" from an unknown
// tag by the result alone.
std::optional<WritingColor> colorOfTag(int tag) {
  if (tag < 1 || tag > static_cast<int>(std::size(kColors))) return std::nullopt;
  return kColors[tag - 1];
}

bool carriesColor(const EditorAttributes& attributes, bool highlight, std::optional<WritingColor> color) {
  const std::optional<QString> value =
      read::string(attributes, highlight ? EditorKey::writingHighlight : EditorKey::writingColor);
  // A stored name that is no known colour matches no entry: it isn't "no colour" either, because a
  // value is present.
  if (!color) return !value.has_value();
  return value && *value == QLatin1String(rawString(*color));
}

EditorInk blockInk(const EditorAttributes& attributes) {
  // As the block's typography draws it, so a colour taken away looks as if
  // it had never been set.
  const bool muted = runKind(attributes) == BlockKind::quote || read::isTrue(attributes, EditorKey::blockChecked);
  return EditorInk::of(muted ? EditorInk::Role::mutedLabel : EditorInk::Role::label);
}

void applyWritingColor(EditorAttributes& attributes, std::optional<WritingColor> color, bool highlight,
                       const EditorAppearance& appearance) {
  // Two attributes go together: this key records the choice, by which carriesColor finds it, and
  // the foreground or background colour holds what is drawn. Changing one without the other would
  // make the menu and the page disagree.
  const EditorKey key = highlight ? EditorKey::writingHighlight : EditorKey::writingColor;
  if (color) {
    attributes.set(key, QString::fromLatin1(rawString(*color)));
    if (highlight)
      attributes.set(EditorKey::backgroundColor, QVariant::fromValue(WritingPalette::highlight(*color, appearance)));
    else
      attributes.set(EditorKey::foregroundColor, QVariant::fromValue(EditorInk::writing(*color)));
    return;
  }
  attributes.remove(key);
  if (!highlight) {
    attributes.set(EditorKey::foregroundColor, QVariant::fromValue(blockInk(attributes)));
  } else if (read::isTrue(attributes, EditorKey::inlineCode)) {
    attributes.set(EditorKey::backgroundColor,
                   QVariant::fromValue(EditorInk::of(EditorInk::Role::quaternaryLabel, 0.12)));
  } else {
    attributes.remove(EditorKey::backgroundColor);
  }
}

// Works in two passes: first every mark goes, including the drawn underline and strike, then what
// belongs to the block or the link is set again. The block kind, the checked state and the link
// are not in the list, since the second pass reads them.
void clearFormatting(EditorAttributes& attributes) {
  for (const EditorKey key : {EditorKey::inlineCode, EditorKey::inlineBold, EditorKey::inlineUnderline,
                              EditorKey::inlineStrike, EditorKey::writingColor, EditorKey::writingHighlight,
                              EditorKey::backgroundColor, EditorKey::underlineStyle, EditorKey::strikethroughStyle})
    attributes.remove(key);
  // Present and false: the block's own weight (a heading's) is not a mark.
  attributes.set(EditorKey::inlineBold, false);
  // Italic has no marker and lives only in the font, so the font is replaced as a whole.
  attributes.set(EditorKey::font, QVariant::fromValue(BlockTypography::font(runKind(attributes))));
  attributes.set(EditorKey::foregroundColor, QVariant::fromValue(blockInk(attributes)));
  // The loop above took this strike away with the user's own; a ticked block gets it back without
  // the inlineStrike marker, so isApplied doesn't report it as a style.
  if (read::isTrue(attributes, EditorKey::blockChecked)) attributes.set(EditorKey::strikethroughStyle, 1);
  if (attributes.contains(EditorKey::link)) attributes.set(EditorKey::underlineStyle, 1);
}

// One unsuitable block refuses them all, and an empty list is refused first because all_of would
// accept it.
bool canTurnIntoCodeBlocks(std::span<const Block> blocks, bool taskEditing) {
  if (taskEditing || blocks.empty()) return false;
  return std::ranges::all_of(blocks, [](const Block& block) {
    switch (block.kind) {
    case BlockKind::paragraph:
    case BlockKind::heading1:
    case BlockKind::heading2:
    case BlockKind::heading3:
    case BlockKind::bullet:
    case BlockKind::numbered:
    case BlockKind::todo:
    case BlockKind::quote:
    case BlockKind::callout:
    case BlockKind::toggle:
    case BlockKind::code: break;
    // Kinds not named above, such as a table or a divider, can't be turned into code.
    default: return false;
    }
    // A block without a task passes, and so does one whose task isn't standalone.
    return !(block.task && block.task->standalone);
  });
}

} // namespace velmora
