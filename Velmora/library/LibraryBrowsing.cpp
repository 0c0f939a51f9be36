/*
 * Turns the session's filter and category into searches, and the finished rows into highlights and
 * opened items. A change signal of the session or the store runs update(), which calls load() only
 * if the current request differs from the last one started. An answer reaches the session only
 * while its request is still current. The session emits changed() inside its calls, so they come
 * back into update() before they return; the order of steps in load() depends on that.
 */
#include "Velmora/library/LibraryBrowsing.h"

#include "Velmora/library/LibraryOrdering.h"
#include "Velmora/library/LocalSearchIndex.h"
#include "Velmora/library/SearchSession.h"
#include "Velmora/store/AppStore.h"
#include "core/foundation/Pending.h"

#include <algorithm>

namespace velmora {

LibraryBrowsing::LibraryBrowsing(AppStore& store, LibrarySession& session, LocalSearch& index, QObject* parent)
    : QObject(parent), store_(store), session_(session), index_(index) {
  connect(&session_, &LibrarySession::changed, this, &LibraryBrowsing::update);
  connect(&store_, &AppStore::libraryChanged, this, &LibraryBrowsing::update);
}

LibraryBrowsing::~LibraryBrowsing() {
  // Stops a search that may still be running on the worker for this object.
  if (cancel_) cancel_->store(true);
}

void LibraryBrowsing::setShown(bool shown) {
  if (shown == shown_) return;
  shown_ = shown;
  if (!shown_) {
    // The page reloads when it is shown again, unless the session is
    // already loaded for the request then.
    if (cancel_) cancel_->store(true);
    // Without this, update() would take the same request for already started at the next showing
    // and skip it.
    started_.reset();
    return;
  }
  update();
}

LibraryRequest LibraryBrowsing::currentRequest() const {
  return {session_.query(), session_.scope(), store_.searchContentRevision(session_.scope()), session_.requestID(),
          retry_};
}

bool LibraryBrowsing::rowsCurrent() const {
  return session_.contentRevision() && *session_.contentRevision() == store_.searchContentRevision(session_.scope());
}

const std::vector<QString>& LibraryBrowsing::ids() const {
  // The shown rows change with the rows version and with whether they
  // belong to the current filter and category.
  const bool ofResults = !rows().empty();
  // idsVersion_ starts at -1 and the session's version at 0, so the first call fills the list.
  if (idsVersion_ != session_.rowsVersion() || idsOfResults_ != ofResults) {
    ids_.clear();
    ids_.reserve(rows().size());
    for (const SearchMatch& row : rows()) ids_.push_back(row.id());
    idsVersion_ = session_.rowsVersion();
    idsOfResults_ = ofResults;
  }
  return ids_;
}

void LibraryBrowsing::retry() {
  // The count alone, say 0 to 1, makes the request unequal to started_, so update() loads again.
  ++retry_;
  update();
}

bool LibraryBrowsing::stillCurrent(const LibraryRequest& request) const {
  return shown_ && currentRequest() == request;
}

void LibraryBrowsing::update() {
  if (!shown_) return;
  const LibraryRequest request = currentRequest();
  if (started_ && *started_ == request) return;
  load(request);
}

void LibraryBrowsing::load(const LibraryRequest& request) {
  if (cancel_) cancel_->store(true);
  cancel_.reset();
  // Set before beginLoad(), whose changed() re-enters update(): the request then equals started_
  // and the nested call returns instead of loading again.
  started_ = request;
  // The session may already hold these rows, for instance from a restored snapshot; an earlier
  // error still forces a new search.
  if (session_.loadedQuery() == request.query && session_.loadedScope() == request.scope &&
      session_.contentRevision() == request.revision && !session_.error())
    return;
  session_.beginLoad();
  // A listener of changed() may have edited the filter or hidden the page. A nested load may then
  // own cancel_, so this one must not go on.
  if (!stillCurrent(request)) return;

  LocalSearchRequest search;
  search.query = request.query;
  search.scope = request.scope;
  search.library = store_.archive().collection;
  search.writingRevision = store_.revisions().canvasWriting;
  search.workspaceRevision = store_.revisions().workspaceSearch;
  if (isBlankQuery(request.query))
    search.arrange = [scope = request.scope](std::vector<SearchMatch>& rows, const Collection& library) {
      orderLibraryRows(rows, library, scope);
    };
  // Taken before search is moved away, so that a newer load, hiding or destruction can stop this
  // search.
  cancel_ = search.cancel;
  ++loadsStarted_;
  Pending<LocalSearchResult> future = index_.search(std::move(search));
  future.then(
      this,
      [this, request](LocalSearchResult result) {
        // The cancel flag alone isn't enough: a finished answer may already be on its way when it
        // is set.
        if (!stillCurrent(request)) return;
        if (!result || !result->matches) {
          // Cancelled by the index itself: not a failure of this load.
          return;
        }
        session_.finishLoad(request.query, request.scope, request.revision, std::move(result->presented));
      },
      [this, request] {
        if (stillCurrent(request)) session_.failLoad(kLoadFailure);
      });
}

bool LibraryBrowsing::pageUncovered() const {
  const InterfaceState& ui = store_.interface();
  return ui.browsingLibrary() && !ui.showSearch && !ui.showSettings && !ui.showTrash && !ui.browsingTasks;
}

void LibraryBrowsing::moveHighlight(int offset) {
  // Over the rows themselves, making only the id landed on.
  const std::vector<SearchMatch>& shown = rows();
  PaletteSelection selection = session_.selection();
  auto found = shown.end();
  if (selection.id)
    found = std::ranges::find_if(shown, [&](const SearchMatch& row) { return searchMatchHasID(row, *selection.id); });
  // A highlight missing from the rows gives no position to step from. No target clears the
  // highlight, and highlightMoved is then not emitted.
  const std::optional<std::size_t> at =
      found == shown.end() ? std::nullopt : std::optional(static_cast<std::size_t>(found - shown.begin()));
  const std::optional<std::size_t> target = PaletteSelection::step(at, shown.size(), offset);
  selection.id = target ? std::optional(shown[*target].id()) : std::nullopt;
  session_.setSelection(selection);
  if (selection.id) Q_EMIT highlightMoved(*selection.id);
}

void LibraryBrowsing::chooseHighlighted(const LibraryRequest& request) {
  const std::optional<QString>& id = session_.selection().id;
  if (!id) return;
  for (const SearchMatch& row : rows())
    if (row.id() == *id) return choose(row, request);
}

void LibraryBrowsing::choose(const SearchMatch& row, const LibraryRequest& request) {
  // A click on a list built before a retry carries the old count, 0 against 1, and is ignored.
  if (!pageUncovered() || !rowsCurrent() || request != currentRequest()) return;
  const QString id = row.id();
  const std::vector<SearchMatch>& shown = rows();
  const auto found = std::find_if(shown.begin(), shown.end(), [&](const SearchMatch& r) { return r.id() == id; });
  if (found == shown.end()) return;
  // Copied before setSelection(): its changed() runs listeners that may replace the rows, and both
  // row and shown may refer into them.
  const SearchMatch chosen = *found;
  PaletteSelection selection{id};
  selection.reconcile(ids());
  session_.setSelection(selection);
  if (open_) open_(chosen);
}

} // namespace velmora
