#pragma once
// The cards of the open workspace: putting content on the canvas (alone or
// connected to an anchor card), keeping a suggested or previewed card,
// bringing a card into view, moving a card after a drag, and taking a card
// off after a confirmation. Each change is one undoable step through the
// shared content transaction ("Add to workspace", "Connect blocks", "Move
// card", "Remove from workspace"); refusals are silent. GUI thread only.

#include "Velmora/canvas/CanvasLayout.h"
#include "Velmora/store/RemovalRules.h"

#include "core/model/Collection.h"
#include "core/model/ContentRef.h"

#include <QPointF>
#include <QString>

#include <optional>

namespace velmora {

class AppStore;
class StoreViewports;

inline const QString kCardChangedNotice =
    QStringLiteral("This workspace changed while the confirmation was open. Review it before trying again.");

// The canvas point at the centre of a workspace's view (its live camera when
// it has one); the origin when the stored camera gives no finite point.
QPointF viewCentre(const Workspace& workspace, const StoreViewports& viewports);

// The keep rule, on a library value: the content's first card on the
// workspace becomes kept (a suggestion keeps its place, reason and
// evidence), else a kept card goes to a free spot near the view's centre;
// the content leaves `excluded` and `declined`, and the workspace counts as
// shaped. Unavailable content or a missing workspace changes nothing.
void keepOnWorkspace(Collection& library, const ContentRef& ref, const QString& workspaceID,
                     const StoreViewports& viewports);

// The card a new connection from the canvas starts at: the selected card
// (not a suggestion), else the workspace's centre, else its first kept card;
// never `ref` itself, and only available content.
std::optional<ContentRef> connectionAnchor(const AppStore& store, const ContentRef& ref);

// Puts available content on the open workspace as a kept card and selects
// it; with `connected`, also keeps the anchor and connects the two. Content
// that had no card yet is brought into view.
void addCard(AppStore& store, const ContentRef& ref, bool connected);

// Selects the card and centres the open workspace's camera on it (the zoom
// stays). Works while read-only.
void focusCard(AppStore& store, const ContentRef& ref);

// Moves the card by an offset in canvas points: non-finite offsets and
// moves of 0.01 or less (|dx| + |dy|) do nothing. Each move is its own step.
void moveCard(AppStore& store, const ContentRef& ref, double dx, double dy);

// The confirmation of a removal, titled after the content.
RemovalAlert cardRemovalAlert(const Collection& library, const ContentRef& ref);

// Asks, then takes every card of the content off the open workspace and
// excludes it there (clearing the centre when it was). When the workspace
// or the card changed while the alert was open, nothing changes and the
// notice says so.
void removeCard(AppStore& store, RemovalAlertPresenter& alerts, const ContentRef& ref);

// The canvas's measured card sizes of a workspace.
MeasuredCards measuredCanvasCards(const AppStore& store, const QString& workspaceID);

// The first card of the workspace that shows the content, or null.
const Card* cardShowing(const Workspace& workspace, const ContentRef& ref);

} // namespace velmora
