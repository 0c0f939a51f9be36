/*
 * Stores the result of a finished card drag, and opens the writing behind a card for reading. Both
 * look at the store as it is now, since the card or its content may have gone since the gesture
 * began: the canvas must be showing, the current workspace must hold the card and the content must
 * be available. When a check fails they return without reporting it.
 */
#include "Velmora/canvas/scene/CanvasCardOpening.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/CanvasCards.h"
#include "core/foundation/Identifiers.h"
#include "core/model/Availability.h"

#include <algorithm>

namespace velmora {

namespace {

bool showsCanvasOf(const AppStore& store, const QString& workspaceID) {
  const AppSession& session = store.archive().session;
  return session.onCanvas && session.workspaceID == workspaceID;
}

void commitDrag(AppStore& store, const CanvasDragState& drag, const QString& workspaceID) {
  if (store.readOnly() || !showsCanvasOf(store, workspaceID)) return;
  const std::optional<CanvasDragState::Movement>& movement = drag.movement();
  if (!movement || !isAvailable(store.archive().collection, movement->ref)) return;
  const std::optional<Workspace> workspace = store.workspace();
  if (!workspace) return;
  const Card* card = cardShowing(*workspace, movement->ref);
  if (!card) return;
  // From the card's stored place, so it lands where it was shown plus the
  // offset even when the stored place changed during the drag.
  const QPointF target = movement->origin + movement->translation;
  // moveCard is given an offset from the stored place: origin 100 moved by 30 aims at 130, so a
  // card now stored at 110 gets 20.
  moveCard(store, movement->ref, target.x() - card->x, target.y() - card->y);
}

} // namespace

void finishCanvasDrag(AppStore& store, CanvasDragState& drag, const QString& workspaceID) {
  commitDrag(store, drag, workspaceID);
  // Runs even when commitDrag stored nothing, so a refused drag does not linger.
  drag.reset();
}

void openWorkspaceThought(AppStore& store, OpeningContext& context, const ContentRef& ref,
                          const std::optional<QString>& passageID) {
  if (!store.archive().session.onCanvas) return;
  const std::optional<Workspace> workspace = store.workspace();
  if (!workspace || !cardShowing(*workspace, ref)) return;
  if (!isAvailable(store.archive().collection, ref)) return;
  store.selectCard(ref);
  const Thought* holder = source(store.archive().collection, ref);
  // A block opens through the thought that source finds for it, and as itself when there is none.
  const ContentRef target = holder ? ContentRef::thought(holder->id) : ref;
  open(store, context, target, OpenRequest{true, true, EditorFocusIntent::reading});
  store.selectCard(ref);

  const AppSession& session = store.archive().session;
  // The session tells whether open took effect; unless the target has focus and the canvas is
  // left, no passage is revealed.
  if (session.focused != target || session.onCanvas) return;
  // A block card points to its own block; passageID counts only for a thought's card.
  const std::optional<QString> blockID = ref.isBlock() ? std::optional<QString>(ref.rawID) : passageID;
  if (!blockID) return;
  const std::vector<Block> blocks = content(store.archive().collection, target);
  // An id that the target's content does not hold leaves the writing open with no reading target
  // set.
  if (std::none_of(blocks.begin(), blocks.end(), [&](const Block& block) { return block.id == *blockID; })) return;
  store.updateInterface([&](InterfaceState& ui) {
    ui.editorFocusIntent = EditorFocusIntent::reading;
    ui.editorReadingTarget = EditorReadingTarget{target, *blockID};
    ui.editorReveal = EditorRevealRequest{newIdentifier(), target, *blockID, false, false, EditorFocusIntent::reading};
  });
}

} // namespace velmora
