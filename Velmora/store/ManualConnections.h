#pragma once
// Manual connections and the canvas's connection lines: connecting two
// pieces of content ("Connect blocks"), asking before a manual connection is
// removed everywhere ("Remove connection"; one that also stands for written
// references stays as such), opening the written reference of one that
// cannot be removed, selecting a line, and showing a card's connected
// content as preview cards (no undo step). Refusals are silent. GUI thread
// only.

#include "Velmora/store/ContentOpening.h"
#include "Velmora/store/RemovalRules.h"

#include "core/model/Collection.h"
#include "core/model/Connection.h"
#include "core/model/ContentRef.h"

#include <QPointF>
#include <QString>

#include <optional>

namespace velmora {

class AppStore;

inline const QString kConnectionRemovedEverywhere = QStringLiteral("Connection removed everywhere.");
inline const QString kManualConnectionRemoved = QStringLiteral("Manual connection removed. Written references remain.");

// What asking about a connection may need: the confirmation, and opening the
// written reference of a connection that only references make.
struct ConnectionPrompts {
  RemovalAlertPresenter& alerts;
  OpeningContext& opening;
};

// Connects `from` to `chosen` and keeps both as cards of the open workspace;
// when they are connected already (in any way), asks to remove that instead.
void toggleConnection(AppStore& store, ConnectionPrompts& prompts, const ContentRef& from, const ContentRef& chosen);

// A manual connection: asks, then removes it. One made by written
// references only: opens the first available reference block's thought there.
void requestRemoveConnection(AppStore& store, ConnectionPrompts& prompts, const Connection& connection);

// "Remove this connection everywhere?", the ends titled (at most 100
// characters each), mentioning written references when the stored
// connection has any.
RemovalAlert connectionRemovalAlert(const Collection& library, const Connection& connection);

// Removes a stored manual connection (or makes it reference-only), sets the
// notice and remembers the step so the notice may offer to undo it.
void disconnectConnection(AppStore& store, const Connection& connection);

// Selects a shown connection line (clears the selected card).
void selectConnection(AppStore& store, const Connection& connection, std::optional<QPointF> anchor);

// Places the available content connected to a card, not yet on the open
// workspace nor excluded there, as preview cards in a column to its right.
void revealConnections(AppStore& store, const ContentRef& ref);

} // namespace velmora
