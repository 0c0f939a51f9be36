/*
 * Holds what the Library page shows and announces changes through changed(). A new filter or
 * category passes through invalidateResults(); a loader then calls beginLoad() and ends with
 * finishLoad() or failLoad(). Fields are updated before the signal, since listeners run inside the
 * emit and read the state back. A snapshot carries the rows together with what they were loaded
 * for, so restored rows can be shown without a search.
 */
#include "Velmora/library/LibrarySession.h"

#include <algorithm>

namespace velmora {

bool searchMatchHasID(const SearchMatch& match, QStringView id) {
  // "t:42" splits into the kind 't' and the raw id "42"; an id without the colon in second place
  // matches nothing.
  if (id.size() < 2 || id[1] != u':') return false;
  const QStringView raw = id.mid(2);
  if (!match.ref) return id[0] == u'w' && match.workspaceID && *match.workspaceID == raw;
  return id[0] == (match.ref->isThought() ? u't' : u'b') && match.ref->rawID == raw;
}

namespace {
const std::vector<SearchMatch>& noRows() {
  static const std::vector<SearchMatch> none;
  return none;
}
} // namespace

LibrarySession::LibrarySession() = default;

void LibrarySession::setQuery(const QString& query) {
  if (query == query_) return;
  query_ = query;
  invalidateResults();
  Q_EMIT changed();
}

void LibrarySession::assignScope(SearchScope scope) {
  if (scope == scope_) return;
  scope_ = scope;
  invalidateResults();
  if (scopeChanged_) scopeChanged_(scope);
}

void LibrarySession::setScope(SearchScope scope) {
  if (scope == scope_) return;
  // assignScope() emits no changed() itself, so restore() can use it too and announce everything
  // once at its end.
  assignScope(scope);
  selection_ = {};
  scrollID_.reset();
  Q_EMIT changed();
}

void LibrarySession::renewRequest() {
  requestID_ = QUuid::createUuid();
  Q_EMIT changed();
}

const std::vector<SearchMatch>& LibrarySession::results() const {
  if (loadedQuery_ && *loadedQuery_ == query_ && loadedScope_ && *loadedScope_ == scope_) return matches_.vector();
  return noRows();
}

void LibrarySession::setSelection(PaletteSelection selection) {
  if (selection == selection_) return;
  selection_ = std::move(selection);
  Q_EMIT changed();
}

void LibrarySession::setScrollID(std::optional<QString> id) {
  // No changed() here, so recording the scroll position doesn't run the listeners.
  scrollID_ = std::move(id);
}

void LibrarySession::beginLoad() {
  loading_ = true;
  error_.reset();
  Q_EMIT changed();
}

void LibrarySession::finishLoad(const QString& query, SearchScope scope, SearchContentRevision revision,
                                std::vector<SearchMatch> rows) {
  loadedQuery_ = query;
  loadedScope_ = scope;
  contentRevision_ = revision;
  matches_ = std::move(rows);
  ++rowsVersion_;
  loading_ = false;
  // PaletteSelection::reconcile's rule, without making every row's id.
  const std::vector<SearchMatch>& loaded = matches_.vector();
  const bool listed = selection_.id && std::any_of(loaded.begin(), loaded.end(), [&](const SearchMatch& match) {
                        return searchMatchHasID(match, *selection_.id);
                      });
  // With rows t:a and t:b, a highlight on t:b stays; if t:b is gone it moves to t:a, and an empty
  // list clears it.
  if (!listed) selection_.id = loaded.empty() ? std::nullopt : std::optional<QString>(loaded.front().id());
  Q_EMIT changed();
}

void LibrarySession::failLoad(const QString& message) {
  // The rows and what they were loaded for are left alone, so a failed reload keeps the old list.
  loading_ = false;
  error_ = message;
  Q_EMIT changed();
}

LibrarySnapshot LibrarySession::snapshot() const {
  return {query_, scope_, matches_, selection_, scrollID_, loadedQuery_, loadedScope_, contentRevision_};
}

void LibrarySession::restore(const LibrarySnapshot& snapshot) {
  requestID_ = QUuid::createUuid();
  if (snapshot.query != query_) {
    query_ = snapshot.query;
    invalidateResults();
  }
  // A different scope invalidates, which clears the rows, highlight and loaded keys, so this must
  // come before they are taken from the snapshot.
  assignScope(snapshot.scope);
  matches_ = snapshot.matches;
  selection_ = snapshot.selection;
  scrollID_ = snapshot.scrollID;
  loadedQuery_ = snapshot.loadedQuery;
  loadedScope_ = snapshot.loadedScope;
  loading_ = false;
  error_.reset();
  contentRevision_ = snapshot.contentRevision;
  ++rowsVersion_;
  Q_EMIT changed();
}

void LibrarySession::invalidateResults() {
  // The new id makes the current request differ from the one a running load was started for.
  requestID_ = QUuid::createUuid();
  matches_.clear();
  ++rowsVersion_;
  selection_ = {};
  scrollID_.reset();
  loadedQuery_.reset();
  loadedScope_.reset();
  contentRevision_.reset();
  error_.reset();
  loading_ = true;
}

} // namespace velmora
