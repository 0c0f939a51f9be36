/*
 * Decides whether a picker's choice may go through, carries it out, and keeps the reason when it
 * may not. choose() first asks unavailable() about the library and workspace, then checks the
 * chosen writing, and closes the picker on success. issue() works the reasons out again from the
 * store, so a message disappears once its cause does. active_ turns false once and stays so, after
 * which choosing, closing and going back do nothing.
 */
#include "Velmora/store/ContentPickerAction.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/CanvasCards.h"

#include "core/model/Availability.h"

namespace velmora {

QString contentPickerFailureText(ContentPickerFailure failure) {
  switch (failure) {
  case ContentPickerFailure::recovery:
    return QStringLiteral("This library is read-only while recovery is needed. Your writing is unchanged.");
  case ContentPickerFailure::workspaceUnavailable:
    return QStringLiteral("This workspace is no longer available. Close this picker and choose another workspace.");
  case ContentPickerFailure::contextChanged:
    return QStringLiteral("You’ve left this workspace. Close this picker and open it where you want to work.");
  case ContentPickerFailure::sourceUnavailable:
    return QStringLiteral("The writing you were connecting is no longer available.");
  case ContentPickerFailure::destinationUnavailable:
    return QStringLiteral("That writing is no longer available. Choose another result.");
  case ContentPickerFailure::alreadyConnected:
    return QStringLiteral("This writing is already connected. Choose another result.");
  }
  // The switch has no default, so a compiler can warn when a new reason lacks a sentence; only a
  // value outside the enumeration gets here.
  return {};
}

ContentPickerAction::ContentPickerAction(AppStore& store, ConnectionPrompts prompts,
                                         std::optional<ContentRef> connecting, std::function<void()> dismiss,
                                         std::function<void()> back)
    : store_(store),
      prompts_(prompts),
      connecting_(std::move(connecting)),
      workspaceID_(store.archive().session.workspaceID),
      dismiss_(std::move(dismiss)),
      back_(std::move(back)) {}

// Compares with the workspace id taken at construction, so switching workspaces ends the match and
// returning restores it.
bool ContentPickerAction::currentSurface() const {
  const InterfaceState& ui = store_.interface();
  const AppSession& session = store_.archive().session;
  return session.onCanvas && session.workspaceID == workspaceID_ && !ui.showSearch && !ui.showSettings &&
         !ui.showTrash && !ui.browsingTasks && !ui.browserDestination;
}

std::optional<ContentPickerFailure> ContentPickerAction::unavailable() const {
  if (store_.readOnly()) return ContentPickerFailure::recovery;
  const Collection& library = store_.archive().collection;
  const Workspace* workspace = workspaceID_ ? library.workspaces.find(*workspaceID_) : nullptr;
  // Checked before currentSurface(), since a removed workspace could otherwise be reported as
  // merely left.
  if (!workspace || workspace->trashed) return ContentPickerFailure::workspaceUnavailable;
  if (!currentSurface()) return ContentPickerFailure::contextChanged;
  if (connecting_ && !isAvailable(library, *connecting_)) return ContentPickerFailure::sourceUnavailable;
  return std::nullopt;
}

std::optional<ContentPickerFailure> ContentPickerAction::issue() const {
  if (!active_) return std::nullopt;
  if (std::optional<ContentPickerFailure> reason = unavailable()) return reason;
  // Reasons that refuse every choice were ruled out above, so what remains is the refusal of one
  // destination, shown while it still holds.
  if (!failure_ || !failedDestination_) return std::nullopt;
  const Collection& library = store_.archive().collection;
  if (*failure_ == ContentPickerFailure::destinationUnavailable)
    return isAvailable(library, *failedDestination_) ? std::nullopt : failure_;
  if (*failure_ == ContentPickerFailure::alreadyConnected) {
    if (!connecting_) return std::nullopt;
    // Writing counts as connected to itself, matching the refusal in choose().
    const bool stillConnected = *failedDestination_ == *connecting_ ||
                                library.connections.contains(Connection::idBetween(*connecting_, *failedDestination_));
    return stillConnected ? failure_ : std::nullopt;
  }
  // A stored reason of the general kind that no longer applies ends here and shows nothing.
  return std::nullopt;
}

void ContentPickerAction::choose(const ContentRef& ref) {
  if (!active_) return;
  if (std::optional<ContentPickerFailure> reason = unavailable()) {
    failure_ = reason;
    return;
  }
  const Collection& library = store_.archive().collection;
  if (!isAvailable(library, ref)) {
    failedDestination_ = ref;
    failure_ = ContentPickerFailure::destinationUnavailable;
    return;
  }
  if (!connecting_) {
    const std::optional<Workspace> workspace = store_.workspace();
    const Card* card = workspace ? cardShowing(*workspace, ref) : nullptr;
    // A card that is present but not kept goes through addCard() too; only a kept one is just
    // focused.
    if (!card || !card->kept) addCard(store_, ref, false);
    focusCard(store_, ref);
  } else {
    // Refused before toggleConnection(), which is a toggle: an existing connection must not reach
    // it.
    if (ref == *connecting_ || library.connections.contains(Connection::idBetween(*connecting_, ref))) {
      failedDestination_ = ref;
      failure_ = ContentPickerFailure::alreadyConnected;
      return;
    }
    toggleConnection(store_, prompts_, *connecting_, ref);
  }
  // Cleared before the closure runs, so a closure that calls close() finds nothing left to do.
  active_ = false;
  if (dismiss_) dismiss_();
}

void ContentPickerAction::close() {
  if (!active_) return;
  active_ = false;
  if (dismiss_) dismiss_();
}

void ContentPickerAction::goBack() {
  // Without a back closure the picker stays active, as there is nowhere to go.
  if (!active_ || !back_) return;
  active_ = false;
  back_();
}

void ContentPickerAction::forgetFailure() {
  failure_.reset();
  failedDestination_.reset();
}

} // namespace velmora
