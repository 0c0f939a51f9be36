// Opening writing and passages.
#include "Velmora/store/ContentOpening.h"

#include "Velmora/store/ActivityRecording.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/NavigationHistory.h"
#include "Velmora/store/SidebarRecents.h"
#include "Velmora/store/StoreSeams.h"

#include "core/foundation/Identifiers.h"
#include "core/model/Availability.h"

#include <algorithm>

namespace velmora {

namespace {

// Tells tasks that open on the task screen from blocks that open in the editor; a missing block or
// one without a task counts as no.
bool isStandaloneTask(const Collection& library, const ContentRef& ref) {
  if (!ref.isBlock()) return false;
  const Block* block = library.blocks.find(ref.rawID);
  return block && block->task && block->task->standalone;
}

// The place left already shows this writing in the editor, with no page over
// it, in the workspace that stays open.
bool showsWriting(const NavigationLocation& place, const ContentRef& ref, const std::optional<QString>& workspaceID) {
  // Workspace ids compare as optionals, so no workspace equals no workspace.
  return place.session.focused == ref && !place.session.onCanvas && !place.search && !place.library && !place.trash &&
         !place.settings && !place.activity && !place.tasks && place.session.workspaceID == workspaceID;
}

// The writing is in the editor and nothing covers it.
bool isShown(const AppStore& store, const ContentRef& ref) {
  const AppSession& session = store.archive().session;
  const InterfaceState& ui = store.interface();
  return session.focused == ref && !session.onCanvas && !ui.showSettings && !ui.showTrash && !ui.showSearch &&
         !ui.browserDestination && !ui.browsingTasks;
}

bool holdsBlock(const AppStore& store, const ContentRef& writing, const QString& blockID) {
  return std::ranges::any_of(content(store.archive().collection, writing),
                             [&](const Block& block) { return block.id == blockID; });
}

void assignSession(AppStore& store, const std::function<void(AppSession&)>& change) {
  Archive next = store.archive();
  change(next.session);
  store.setArchive(std::move(next));
}

// Shows the writing and marks the thought that holds it opened, in one assignment.
void showWriting(AppStore& store, const ContentRef& ref) {
  Archive next = store.archive();
  next.session.focused = ref;
  next.session.onCanvas = false;
  // The holder comes from next's own collection, so it is copied before the map changes; a holder
  // the map lacks is left out rather than added.
  if (const Thought* holder = source(next.collection, ref); holder && next.collection.thoughts.contains(holder->id)) {
    Thought opened = *holder;
    opened.opened = store.clock().now();
    next.collection.thoughts.set(opened.id, std::move(opened));
  }
  store.setArchive(std::move(next));
}

} // namespace

void whenMayLeave(AppStore& store, const OpeningContext& context, NavigationLocation left,
                  std::function<void(NavigationLocation from)> leave) {
  if (!context.ensureCanLeave) {
    leave(std::move(left));
    return;
  }
  // Keeps the history itself, not the context, which may be gone by the time the answer comes; the
  // store and the history must outlive the question. If moves() was 4 when asked and is 5 at the
  // answer, the captured place is stale and the current one is taken.
  context.ensureCanLeave([&store, &navigation = context.navigation, asked = context.navigation.moves(),
                          place = std::move(left), then = std::move(leave)]() mutable {
    then(navigation.moves() == asked ? std::move(place) : navigationLocation(store));
  });
}

namespace {

// Once the place left may be left (or stays, within the workspace).
void showOpened(AppStore& store, NavigationHistory& navigation, const ContentRef& ref, OpenRequest request,
                NavigationLocation left) {
  // Compared with the workspace as it is now: open() clears it first when leaving, so the same
  // writing left inside a workspace still gets a Back step.
  if (request.recordHistory && !showsWriting(left, ref, store.archive().session.workspaceID))
    recordNavigation(store, navigation, std::move(left));

  rememberSidebarThought(store, ref);
  showWriting(store, ref);
  store.updateInterface([&](InterfaceState& ui) {
    ui.uncoverContent();
    ui.editorFocusIntent = request.focus;
    // Drops the block an earlier passage set; openPassage() sets its own afterwards, through the
    // opened callback.
    ui.editorReadingTarget.reset();
    // New each time, so opening the same writing with the same intent again is still a distinct
    // focus request.
    ui.editorFocusToken = newIdentifier();
  });

  if (request.withinWorkspace) {
    if (const std::optional<Workspace> workspace = store.workspace()) {
      // Writing without a card here is shown all the same, only without selecting anything.
      if (std::ranges::any_of(workspace->cards, [&](const Card& card) { return card.ref == ref; }))
        store.selectCard(ref);
    }
  }
  recordActivityOpen(store, ref);
  store.saving().schedule();
  // Writing that was just opened may be the next to get a suggested title.
  if (IntelligenceSeam* intelligence = store.intelligence()) intelligence->scheduleNaming(std::chrono::nanoseconds(0));
}

} // namespace

void open(AppStore& store, OpeningContext& context, const ContentRef& ref, OpenRequest request, Opened opened) {
  if (!isAvailable(store.archive().collection, ref)) return;
  // Diverted before the session is touched, so a standalone task does not become the focused
  // writing.
  if (isStandaloneTask(store.archive().collection, ref)) {
    openStandaloneTask(store, context, ref.rawID, request.recordHistory, std::move(opened));
    return;
  }

  // Taken before anything moves, since it is what Back returns to.
  NavigationLocation left = navigationLocation(store);
  store.stabilizeSidebar();
  // The workspace stays open, so no leave question is asked and the step runs at once.
  if (request.withinWorkspace) {
    showOpened(store, context.navigation, ref, request, std::move(left));
    if (opened) opened();
    return;
  }
  auto go = [&store, &navigation = context.navigation, ref, request,
             opened = std::move(opened)](NavigationLocation from) mutable {
    // The writing may have gone while the leave question was open.
    if (!isAvailable(store.archive().collection, ref)) return;
    // Has to precede showOpened(), which compares the place left with the session's workspace to
    // decide on a Back step.
    assignSession(store, [](AppSession& session) { session.workspaceID.reset(); });
    showOpened(store, navigation, ref, request, std::move(from));
    if (opened) opened();
  };
  whenMayLeave(store, context, std::move(left), std::move(go));
}

void openStandaloneTask(AppStore& store, OpeningContext& context, const QString& blockID, bool recordHistory,
                        Opened opened) {
  const Collection& library = store.archive().collection;
  const ContentRef ref = ContentRef::block(blockID);
  const Block* block = library.blocks.find(blockID);
  if (!block || !isStandaloneTask(library, ref) || !isAvailable(library, ref)) return;

  NavigationLocation left = navigationLocation(store);
  // Captures the id alone: block and library point into the archive of this moment, which may be
  // replaced before the answer.
  auto go = [&store, &navigation = context.navigation, blockID, recordHistory,
             opened = std::move(opened)](NavigationLocation from) mutable {
    // The task may have gone or changed while the leave question was open.
    const Collection& now = store.archive().collection;
    const ContentRef task = ContentRef::block(blockID);
    const Block* found = now.blocks.find(blockID);
    if (!found || !isStandaloneTask(now, task) || !isAvailable(now, task)) return;
    // Read from the task as it is now, so one checked off while the question was open is looked
    // for among the completed ones.
    const TaskListPage page = found->checked ? TaskListPage::completed : TaskListPage::all;
    if (recordHistory) recordNavigation(store, navigation, std::move(from));

    TaskListSeam& tasks = store.taskSession();
    // Scope and page are set before the reveal so that the list already covers the task: the
    // completed page for a checked one, all tasks for an unchecked one.
    tasks.leaveList();
    tasks.setScope(std::nullopt);
    tasks.setPage(page);
    tasks.revealTask(blockID);
    // Closes the other pages without touching the session, so the writing last focused stays
    // focused underneath.
    store.updateInterface([](InterfaceState& ui) {
      ui.showSettings = false;
      ui.showSearch = false;
      ui.showTrash = false;
      ui.browserDestination.reset();
      ui.browsingTasks = true;
    });
    if (WorkspaceDiscoverySeam* discovery = store.discovery()) discovery->cancel();
    tasks.renewFocusToken();
    if (opened) opened();
  };
  whenMayLeave(store, context, std::move(left), std::move(go));
}

void openPassage(AppStore& store, OpeningContext& context, const QString& blockID, const ContentRef& writing,
                 bool alignToTop, bool taskContext) {
  if (!holdsBlock(store, writing, blockID)) return;

  // Captures by value and checks again, because it may run after a leave question, when other
  // writing may be focused or the block gone.
  const auto reveal = [&store, blockID, writing, alignToTop, taskContext] {
    const AppSession& session = store.archive().session;
    if (session.focused != writing || session.onCanvas || !holdsBlock(store, writing, blockID)) return;
    store.updateInterface([&](InterfaceState& ui) {
      ui.editorFocusIntent = EditorFocusIntent::reading;
      ui.editorReadingTarget = EditorReadingTarget{writing, blockID};
      // A fresh id makes asking for the same passage twice two separate requests.
      ui.editorReveal =
          EditorRevealRequest{newIdentifier(), writing, blockID, alignToTop, taskContext, EditorFocusIntent::reading};
    });
  };
  // Handled apart from open(), which need not record a step for writing already in view.
  if (isShown(store, writing)) {
    // Back returns to the earlier reading place in the same writing.
    recordNavigation(store, context.navigation, navigationLocation(store));
    reveal();
    return;
  }
  // An open workspace is kept, so no leave question comes up then; reveal runs last because
  // showOpened() clears the reading target it sets.
  open(store, context, writing, OpenRequest{store.workspace().has_value(), true, EditorFocusIntent::reading}, reveal);
}

void openSourceContext(AppStore& store, OpeningContext& context, const ContentRef& ref) {
  if (!ref.isBlock()) return;
  const Collection& library = store.archive().collection;
  const Thought* holder = source(library, ref);
  // openPassage() checks in turn that the holder's content includes the block, so a mismatch opens
  // nothing.
  if (!holder || !isAvailable(library, ref)) return;
  const ContentRef thought = ContentRef::thought(holder->id);
  openPassage(store, context, ref.rawID, thought, false, false);
}

} // namespace velmora
