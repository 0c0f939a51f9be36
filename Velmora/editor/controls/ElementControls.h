#pragma once
// Three more kinds of control over the editor's text, placed in the refresh
// pass right after the check boxes:
//
// - the chevron of each shown toggle, where a to-do's check box would be:
//   "chevron.right" while folded ("Expand section"), else "chevron.down"
//   ("Collapse section"); a click folds or unfolds the toggle;
// - the button of each embedded element (image, video, audio, file, PDF,
//   bookmark, equation): over the whole element while it is empty ("Add
//   image", enabled only while the editor may change its blocks), else a
//   28-point button in its top-right corner ("Edit equation", "Play <name>",
//   "Open <name>"); disabled while a file is being copied into the block. A
//   click opens the media or the element's editor (the blocks' business);
// - invisible targets over the heading rows of each table of contents (at
//   most 24, 28 points apart) that jump to their heading, and a 25th row
//   "Show all headings" with a menu of every heading when there are more.
//   Headings come from every block, folded ones included.
//
// Jumps unfold what hides the heading, make it the outline's section, scroll
// it into view and show the passage cue, leaving the selection alone.
// GUI thread only.

#include "Velmora/editor/controls/OverlayRefresh.h"
#include "Velmora/editor/controls/OverlayRegistry.h"

#include "core/model/Block.h"

#include <QHash>
#include <QPoint>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

class QMenu;

namespace velmora {

class BlockTextView;
class EditorControlButton;
class EditorControls;
enum class ControlSymbol;
struct OverlayPass;

namespace ElementRules {

inline constexpr int kHeadingTargets = 24;

// The block kinds with an element button.
bool hasElementButton(BlockKind kind);
// Media, or an equation's source.
bool hasContent(const Block& block);
// What the element's button shows and says.
struct ElementLook {
  std::optional<ControlSymbol> symbol; // none: a transparent target over the whole element
  QString label;
};
ElementLook elementLook(const Block& block, bool nativePlayback);
// The headings a table of contents lists: non-empty headings, in order.
std::vector<Block> headings(std::span<const Block> blocks);
// Target frames inside an element's rectangle.
QRectF headingTarget(const QRectF& element, int row);
QRectF elementButton(const QRectF& element);
QRectF chevron(const Block& block, double writingLeft, const QRectF& firstLine);
// Title of a heading in the show-all menu, and its indentation level.
QString menuTitle(const Block& heading);
int menuLevel(BlockKind kind);

} // namespace ElementRules

class ElementControls {
public:
  explicit ElementControls(EditorControls& controls);
  ~ElementControls();

  // The element-controls stage of a refresh.
  void update(const OverlayPass& pass);

  // Given by the embedded blocks: what a click on an element does, which
  // file is being copied into a block, and whether a block's media plays in
  // the program's own viewer.
  std::function<void(const QString& blockID)> activate;
  std::function<std::optional<QString>(const QString& blockID)> importingFile;
  std::function<bool(const Block& block)> hasNativePlayback;

  // The actions of the controls (also for tests).
  void toggleSection(const QString& toggleID);
  void followOutline(const QString& headingID);
  // The menu of every heading, under `anchor`; the menu is returned open
  // (popped up without blocking).
  QMenu* showAllHeadings(EditorControlButton& anchor);

  const OverlayRegistry<EditorControlButton>& toggles() const { return toggles_; }
  const OverlayRegistry<EditorControlButton>& elements() const { return elements_; }
  const OverlayRegistry<EditorControlButton>& outlines() const { return outlines_; }
  // The element's rectangle in document coordinates (its one character).
  static std::optional<QRectF> elementRect(const BlockTextView& view, const QString& blockID);

private:
  // The indices [first, last) of the shown blocks near the viewport.
  using Band = std::pair<std::size_t, std::size_t>;
  void updateToggles(const OverlayPass& pass, Band band);
  void updateElements(const OverlayPass& pass, Band band);
  void updateOutlines(const OverlayPass& pass, Band band);
  EditorControlButton* makeButton(const QString& name);

  EditorControls& controls_;
  OverlayRegistry<EditorControlButton> toggles_;
  OverlayRegistry<EditorControlButton> elements_;
  OverlayRegistry<EditorControlButton> outlines_;
  // What each outline target stands for: its table of contents and its
  // heading (none for "Show all headings").
  struct OutlineTarget {
    QString contents;
    std::optional<QString> heading;
  };
  QHash<QString, OutlineTarget> outlineTargets_;
  // The shown toggles, embedded elements and tables of contents.
  ShownBlockIDs shownToggles_;
  ShownBlockIDs shownElements_;
  ShownBlockIDs shownContents_;
  // Where each element button was last said to be (the log asked for).
  QHash<QString, QPoint> said_;
};

} // namespace velmora
