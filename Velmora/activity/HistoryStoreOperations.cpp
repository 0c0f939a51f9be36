/*
 * Carries out the history view's commands on the store and the session: entering it, choosing a
 * day, opening entries, going back, and taking content out of its state. Navigation goes through
 * the session's opening context, which may be absent; then the parts that need it are skipped.
 * Where a function records a place, it does so before changing the session, so what is recorded is
 * the place being left. openSelectedActivity() leads into openActivity(), which tries a block
 * first and then the group's own target.
 */
#include "Velmora/activity/HistoryStoreOperations.h"

#include "Velmora/activity/ActivitySnapshotScrub.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/ContentOpening.h"
#include "Velmora/store/NavigationHistory.h"
#include "Velmora/store/TrashOpening.h"
#include "Velmora/store/WorkspaceOpening.h"

#include "core/model/Availability.h"

#include <QPointer>

#include <algorithm>

namespace velmora {

namespace {

// Settings and search cover the history, so while either shows, the commands guarded by this do
// nothing.
bool historyOnScreen(const AppStore& store) {
  const InterfaceState& ui = store.interface();
  return ui.browsingHistory() && !ui.showSettings && !ui.showSearch;
}

void recordPlace(AppStore& store, OpeningContext& context) {
  recordNavigation(store, context.navigation, navigationLocation(store));
}

// Opens a block: in its thought at the passage, or on its own when no
// thought holds it.
void openBlock(AppStore& store, OpeningContext& context, const QString& blockID, bool taskContext) {
  const Collection& library = store.archive().collection;
  const ContentRef ref = ContentRef::block(blockID);
  if (const Thought* owner = source(library, ref)) {
    openPassage(store, context, blockID, ContentRef::thought(owner->id), false, taskContext);
    return;
  }
  open(store, context, ref, OpenRequest{false, true, EditorFocusIntent::reading});
}

// Places without an activity snapshot belong to other views and stay.
void dropHistoryPlaces(std::vector<NavigationLocation>& places) {
  std::erase_if(places, [](const NavigationLocation& place) { return place.activity.has_value(); });
}

} // namespace

bool historyVisible(const AppStore& store) {
  return historyOnScreen(store);
}

// True when the loaded state was made from a different activity source than the archive holds now.
bool historyPending(const AppStore& store, const ActivitySession& session) {
  return session.state().loaded && session.source() != store.archive().activity;
}

void ActivitySession::browse(AppStore& store) {
  std::optional<OpeningContext> context = opening();
  if (!historyOnScreen(store) && context) {
    // The place is taken before leaving is settled, and handed through to be recorded only once
    // leaving goes ahead.
    NavigationLocation place = navigationLocation(store);
    // The session is held by a weak pointer because the continuation may outlive it; the store and
    // the navigation are held by reference and must still exist when it runs.
    auto go = [session = QPointer<ActivitySession>(this), &store,
               &navigation = context->navigation](NavigationLocation from) {
      recordNavigation(store, navigation, std::move(from));
      if (session) session->show(store);
    };
    whenMayLeave(store, *context, std::move(place), std::move(go));
    return;
  }
  // Already on screen, or without a context, there is nothing to record, and showing again just
  // refreshes.
  show(store);
}

void ActivitySession::show(AppStore& store) {
  store.updateInterface([](InterfaceState& ui) {
    // Every competing view flag is cleared together with setting the destination, in one update,
    // so no state in between has two views claiming the screen.
    ui.showSettings = false;
    ui.showSearch = false;
    ui.showTrash = false;
    ui.browsingTasks = false;
    ui.browserDestination = BrowserDestination::history;
  });
  if (WorkspaceDiscoverySeam* discovery = store.discovery()) discovery->cancel();
  refreshOverview();
}

void ActivitySession::focusSearch(AppStore& store) {
  if (!historyOnScreen(store)) return;
  // Searching works on the overview, so an open day is closed first. The day view is recorded
  // while it is still open, and the reload follows the write so that it works from the state
  // without a day.
  if (state_.day) {
    if (std::optional<OpeningContext> context = opening()) recordPlace(store, *context);
    write([](ActivitySnapshot& s) { s.day.reset(); });
    reload();
  }
  write([](ActivitySnapshot& s) { s.selection.reset(); });
  renewSearchFocus();
}

// Snapshots live in two places, the session's state and the recorded navigation, and both are
// scrubbed against the present collection. Otherwise going back could bring the old content up
// again.
void ActivitySession::redactPresentation(AppStore& store) {
  const Collection& library = store.archive().collection;
  write([&](ActivitySnapshot& s) { scrubActivitySnapshot(s, library); });
  if (std::optional<OpeningContext> context = opening()) {
    NavigationHistory& navigation = context->navigation;
    auto scrubPlaces = [&](const std::vector<NavigationLocation>& places) {
      std::vector<NavigationLocation> copy = places;
      for (NavigationLocation& place : copy)
        if (place.activity) scrubActivitySnapshot(*place.activity, library);
      return copy;
    };
    // Both lists are scrubbed as copies and replaced in one call, so neither is altered while it
    // is being read.
    navigation.replace(scrubPlaces(navigation.back()), scrubPlaces(navigation.forward()));
  }
  source_.reset();
}

// Unlike redaction, this drops the recorded history places altogether. Other places keep their
// order in both directions.
void ActivitySession::resetPresentation(AppStore&) {
  reset();
  if (std::optional<OpeningContext> context = opening()) {
    NavigationHistory& navigation = context->navigation;
    std::vector<NavigationLocation> back = navigation.back();
    std::vector<NavigationLocation> forward = navigation.forward();
    dropHistoryPlaces(back);
    dropHistoryPlaces(forward);
    navigation.replace(std::move(back), std::move(forward));
  }
}

void showHistoryDay(AppStore& store, ActivitySession& session, Timestamp day) {
  if (!historyOnScreen(store)) return;
  if (std::optional<OpeningContext> context = session.opening()) recordPlace(store, *context);
  // The day keeps its own copy of the query and scope it was opened with, and the selected row is
  // cleared because it belonged to the view before.
  session.write([&](ActivitySnapshot& s) {
    s.day = day;
    s.dayQuery = s.query;
    s.dayScope = s.scope;
    s.rowID.reset();
  });
}

void openActivity(AppStore& store, ActivitySession& session, const ActivityGroup& group,
                  const std::optional<QString>& taskID) {
  if (!historyOnScreen(store)) return;
  const ActivitySnapshot& state = session.state();
  // The caller's group may be out of date, so it must still be among the loaded ones by id.
  if (!state.loaded || std::ranges::none_of(state.groups, [&](const ActivityGroup& g) { return g.id == group.id; }))
    return;
  session.write([&](ActivitySnapshot& s) { s.selection = group.id; });

  const Collection& library = store.archive().collection;
  std::optional<OpeningContext> context = session.opening();
  // An explicit task takes precedence over the block the search matched. If the chosen block is
  // gone or unavailable, the group's own target decides below.
  const std::optional<QString> blockID = taskID ? taskID : group.matchedBlockID;
  if (blockID && library.blocks.contains(*blockID) && isAvailable(library, ContentRef::block(*blockID))) {
    if (!context) return;
    const Block* block = library.blocks.find(*blockID);
    openBlock(store, *context, *blockID, block->kind == BlockKind::todo);
    return;
  }
  switch (group.target.kind) {
  case ActivityTarget::Kind::thought: {
    if (!context) return;
    const ContentRef ref = ContentRef::thought(group.target.rawID);
    // A thought that is no longer available leads to the trash instead of an opening that has
    // nothing to show.
    if (isAvailable(library, ref))
      open(store, *context, ref, OpenRequest{false, true, EditorFocusIntent::reading});
    else
      openTrash(store, context->navigation);
    return;
  }
  case ActivityTarget::Kind::task: {
    if (!context) return;
    if (isAvailable(library, ContentRef::block(group.target.rawID)))
      openBlock(store, *context, group.target.rawID, true);
    else
      openTrash(store, context->navigation);
    return;
  }
  case ActivityTarget::Kind::workspace: {
    if (!context) return;
    const Workspace* workspace = library.workspaces.find(group.target.rawID);
    // Only a workspace found and marked as trashed goes to the trash; one not found at all is
    // still passed to openWorkspace().
    if (workspace && workspace->trashed)
      openTrash(store, context->navigation);
    else
      openWorkspace(store, *context, group.target.rawID);
    return;
  }
  case ActivityTarget::Kind::imported:
    // Imported entries have nothing to navigate to, so the group is expanded within its day. The
    // day is opened first when none is, and an open day is kept.
    if (!session.state().day) showHistoryDay(store, session, group.day);
    session.setExpanded(group.id, true);
    return;
  }
}

void openSelectedActivity(AppStore& store, ActivitySession& session) {
  const ActivitySnapshot& state = session.state();
  if (!state.selection) return;
  const auto found =
      std::ranges::find_if(state.groups, [&](const ActivityGroup& g) { return g.id == *state.selection; });
  if (found == state.groups.end()) return;
  // Copied because openActivity() writes to the session, which could invalidate a reference into
  // the state's groups.
  const ActivityGroup group = *found;
  openActivity(store, session, group, std::nullopt);
}

void openActivityThought(AppStore& store, ActivitySession& session, const QString& thoughtID) {
  if (std::optional<OpeningContext> context = session.opening())
    open(store, *context, ContentRef::thought(thoughtID), OpenRequest{false, true, EditorFocusIntent::reading});
}

void historyGoBack(AppStore& store, ActivitySession& session) {
  // The context's leave check is passed along, so going back is subject to it as well.
  if (std::optional<OpeningContext> context = session.opening())
    traverseNavigation(store, context->navigation, false, context->ensureCanLeave);
}

} // namespace velmora
