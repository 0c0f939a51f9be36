#pragma once
// What the content picker does with a choice, and whether it may still act.
// The picker belongs to the workspace open when it was made; it adds the
// chosen writing to that workspace (or focuses its kept card), or, when it
// connects writing, connects the choice to it by hand. A refused choice
// leaves the picker open with the reason's sentence; while the reason holds
// (read-only library, the workspace gone or left, the connected writing
// gone) every choice is refused. Closing and going back run their closure
// at most once. GUI thread only.

#include "Velmora/store/ManualConnections.h"

#include "core/model/ContentRef.h"

#include <QString>

#include <functional>
#include <optional>

namespace velmora {

class AppStore;

enum class ContentPickerFailure {
  recovery,
  workspaceUnavailable,
  contextChanged,
  sourceUnavailable,
  destinationUnavailable,
  alreadyConnected,
};

QString contentPickerFailureText(ContentPickerFailure failure);

class ContentPickerAction {
public:
  ContentPickerAction(AppStore& store, ConnectionPrompts prompts, std::optional<ContentRef> connecting,
                      std::function<void()> dismiss, std::function<void()> back = {});

  const std::optional<ContentRef>& connecting() const { return connecting_; }
  bool active() const { return active_; }
  bool hasBack() const { return static_cast<bool>(back_); }

  void choose(const ContentRef& ref);
  // The reason every choice is refused now, if any.
  std::optional<ContentPickerFailure> unavailable() const;
  // The store still shows this picker's workspace, nothing in front of it.
  bool currentSurface() const;
  // What the picker shows under its results.
  std::optional<ContentPickerFailure> issue() const;
  void close();
  void goBack();
  // The picker went away: it stops acting without calling anything.
  void deactivate() { active_ = false; }
  // Editing the query or switching the kind forgets a refused choice.
  void forgetFailure();

private:
  AppStore& store_;
  ConnectionPrompts prompts_;
  std::optional<ContentRef> connecting_;
  std::optional<QString> workspaceID_;
  std::function<void()> dismiss_;
  std::function<void()> back_;
  bool active_ = true;
  std::optional<ContentPickerFailure> failure_;
  std::optional<ContentRef> failedDestination_;
};

} // namespace velmora
