#pragma once
// The back and forward history of places, in memory only.
//
// NavigationLocation is everything needed to return to a screen. The
// NavigationHistory value keeps the two stacks (oldest first, the next place
// to go to last); recording keeps the newest 64 places and empties the
// forward stack. The store operations capture, record, traverse and restore
// places on an AppStore (GUI thread only); traversal skips places whose
// content is gone and drops them for good when it passes over them.

#include "Velmora/store/LeaveCheck.h"
#include "Velmora/store/NavigationSnapshots.h"

#ifndef Q_MOC_RUN
#include "Velmora/store/StoreValues.h"

#include "core/model/AppSession.h"
#include "core/storage/LibraryPresentation.h"
#endif

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace velmora {

class AppStore;
class EditorFocusMemory;

struct NavigationLocation {
  AppSession session;
  std::optional<ContentRef> selectedCard;
  LibraryPresentation::Readings reading; // keyed by content key; empty on the canvas
  std::optional<CanvasViewport> viewport;
  std::optional<SearchSnapshot> search;
  std::optional<LibrarySnapshot> library;
  std::optional<ActivitySnapshot> activity;
  std::optional<TaskListSnapshot> tasks;
  std::optional<SettingsPage> settings;
  bool trash = false;
  std::optional<ContentRef> editingRef;
  std::optional<EditorReadingTarget> readingTarget;
};

class NavigationHistory {
public:
  static constexpr std::size_t kLimit = 64;
  using Navigable = std::function<bool(const NavigationLocation&)>;

  const std::vector<NavigationLocation>& back() const { return back_; }
  const std::vector<NavigationLocation>& forward() const { return forward_; }

  // Appends, keeps the newest 64 and empties the forward stack.
  void record(NavigationLocation place);
  void clear();
  // Puts edited stacks back (places rewritten or dropped by the history
  // screen after its ledger changed).
  void replace(std::vector<NavigationLocation> back, std::vector<NavigationLocation> forward);
  bool canTraverse(bool forward, const Navigable& navigable) const;
  // Pops up to and including the newest navigable place of the source stack
  // (the newer ones are dropped), pushes `current` onto the other stack and
  // returns the target; nothing changes when no place is navigable.
  std::optional<NavigationLocation> traverse(bool forward, const Navigable& navigable, NavigationLocation current);
  // Counts every change of the stacks: a departure that waited can tell
  // whether another one went meanwhile.
  std::uint64_t moves() const { return moves_; }

private:
  std::vector<NavigationLocation> back_;
  std::vector<NavigationLocation> forward_;
  std::uint64_t moves_ = 0;
};

// ---- store operations ----

// Commits the open editors, has them record their reading positions, and
// captures the current place. Off the canvas, an open editor whose text has
// its window's keyboard and shows the focused content names it as the
// content being edited, so going back to the place gives the caret back.
NavigationLocation navigationLocation(AppStore& store);
// Starts a new editing session and records the place.
void recordNavigation(AppStore& store, NavigationHistory& history, NavigationLocation place);
bool isNavigable(const AppStore& store, const NavigationLocation& place);
bool canGoBack(const AppStore& store, const NavigationHistory& history);
bool canGoForward(const AppStore& store, const NavigationHistory& history);
// Goes back (forward false) or forward. `ensureCanLeave` is asked when the
// target is in another workspace, and the step is taken once it answers; a
// refusal leaves both stacks as they were. With `focus`, showing the
// settings or the search palette remembers the editor focus and hiding the
// palette gives it back.
void traverseNavigation(AppStore& store, NavigationHistory& history, bool forward,
                        const LeaveCheck& ensureCanLeave = {}, EditorFocusMemory* focus = nullptr);
void restoreNavigation(AppStore& store, const NavigationLocation& place, EditorFocusMemory* focus = nullptr);

} // namespace velmora
