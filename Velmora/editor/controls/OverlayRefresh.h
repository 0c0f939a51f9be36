#pragma once
// The one pass that places every control laid over an editor's text, in a
// fixed order of stages: code headers, check boxes, toggle, element and
// outline controls, gutter buttons, table controls, passage cue, caret,
// open pop-ups, link chips. Each overlay adds a hook to its stage; a stage
// without hooks is skipped. Hooks of one stage run in the order they were
// added.
//
// A pass runs when the editor updates (at once: the controls follow every
// render) and after whatever moves the text under them: a change of the
// layout, scrolling, a resize (coalesced: one pass on the next event-loop
// turn, however often asked; behind the store's publication when one is
// queued, and dropped when a pass starts before it, as the editor's update
// after a keystroke does). A pass asked for while one
// runs comes on the next turn.
//
// Every hook is handed the same pass: the view, the geometry helper, the
// visible blocks (the coordinator's list without what folded toggles hide;
// empty without a coordinator) and whether block controls may edit, asked
// once per pass. GUI thread only.

#include "Velmora/editor/controls/ControlGuards.h"
#include "Velmora/editor/controls/OverlayGeometry.h"

#include "Velmora/editor/BlockEditorCoordinator.h"

#include "core/model/Block.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace velmora {

class BlockTextView;
class BlockEditorCoordinator;

enum class OverlayStage {
  codeHeaders,
  checkboxes,
  elementControls, // toggle chevrons, embedded elements, outline targets
  gutter,
  tableControls,
  passageCue,
  caret,
  popups,
  linkChips,
};
inline constexpr std::size_t kOverlayStageCount = 9;

struct OverlayPass {
  BlockTextView& view;
  // None while the view has no coordinator.
  BlockEditorCoordinator* editor;
  const OverlayGeometry& geometry;
  std::span<const Block> visibleBlocks;
  bool canEditBlockControls;
};

// The ids of the shown blocks of a pass that a test picks out (by kind),
// worked out again only when the editor's list changed shape (its
// shapeGeneration(): blocks came, went or changed kind, or folds moved), so
// typing keeps them.
class ShownBlockIDs {
public:
  template <class Picks>
  const QSet<QString>& of(const OverlayPass& pass, const Picks& picks) {
    const std::uint64_t generation = pass.editor ? pass.editor->shapeGeneration() : 0;
    if (known_ && editor_ == pass.editor && generation_ == generation) return ids_;
    ids_.clear();
    for (const Block& block : pass.visibleBlocks)
      if (picks(block)) ids_.insert(block.id);
    editor_ = pass.editor;
    generation_ = generation;
    known_ = true;
    return ids_;
  }

private:
  QSet<QString> ids_;
  const void* editor_ = nullptr;
  std::uint64_t generation_ = 0;
  bool known_ = false;
};

class OverlayRefresh final : public QObject {
  Q_OBJECT
public:
  using Hook = std::function<void(const OverlayPass&)>;

  explicit OverlayRefresh(BlockTextView& view);

  void addHook(OverlayStage stage, Hook hook);

  // One pass now (or on the next turn, when one runs already).
  void run();
  // One pass on the next event-loop turn.
  void schedule();
  bool scheduled() const { return wanted_; }

  // The guards the passes ask, for other callers between passes.
  ControlGuards& guards() { return guards_; }

private:
  void post(bool mayWait);

  QPointer<BlockTextView> view_;
  ControlGuards guards_;
  std::array<std::vector<Hook>, kOverlayStageCount> hooks_;
  bool running_ = false;
  // A pass is wanted on the next turn / a call is posted for it.
  bool wanted_ = false;
  bool posted_ = false;
};

} // namespace velmora
