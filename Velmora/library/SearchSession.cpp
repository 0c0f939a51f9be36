#include "Velmora/library/SearchSession.h"

#include "core/foundation/Identifiers.h"
#include "core/foundation/TextTrim.h"

namespace velmora {

bool isBlankQuery(const QString& query) { return trimmedWhitespace(query).isEmpty(); }

SearchSession::SearchSession() : requestID_(newIdentifier()) {}

void SearchSession::setQuery(const QString& query) {
  if (query == query_) return;
  query_ = query;
  invalidateResults();
}

void SearchSession::setScope(SearchScope scope) {
  if (scope == scope_) return;
  scope_ = scope;
  invalidateResults();
}

void SearchSession::invalidateResults() {
  requestID_ = newIdentifier();
  matches_.clear();
  presented_.clear();
  hasPresentation_ = true;
  selection_.id.reset();
  error_.reset();
  clearCompletion();
  contentRevision_.reset();
  searching_ = scope_ != SearchScope::all || !isBlankQuery(query_);
  Q_EMIT changed();
}

void SearchSession::publish(std::vector<SearchMatch> matches, std::vector<SearchMatch> presented,
                            SearchContentRevision revision) {
  contentRevision_ = revision;
  matches_ = std::move(matches);
  presented_ = std::move(presented);
  hasPresentation_ = true;
  std::vector<QString> ids;
  ids.reserve(presented_.size());
  for (const SearchMatch& match : presented_) ids.push_back(match.id());
  selection_.reconcile(ids);
  Q_EMIT changed();
}

void SearchSession::setPresented(std::vector<SearchMatch> presented) {
  presented_ = std::move(presented);
  hasPresentation_ = true;
}

void SearchSession::setSelection(PaletteSelection selection) {
  if (selection == selection_) return;
  selection_ = std::move(selection);
  Q_EMIT changed();
}

void SearchSession::setError(std::optional<QString> error) {
  if (error == error_) return;
  error_ = std::move(error);
  Q_EMIT changed();
}

void SearchSession::setSearching(bool searching) {
  if (searching == searching_) return;
  searching_ = searching;
  Q_EMIT changed();
}

void SearchSession::markCompleted(const QString& query, SearchCredential credential) {
  completedQuery_ = query;
  completedCredential_ = credential;
}

void SearchSession::clearCompletion() {
  completedQuery_.reset();
  completedCredential_.reset();
}

void SearchSession::renewRequestID() { requestID_ = newIdentifier(); }

SearchSnapshot SearchSession::snapshot() const {
  SearchSnapshot snapshot;
  snapshot.query = query_;
  snapshot.matches = matches_;
  snapshot.selection = selection_;
  snapshot.error = error_;
  snapshot.completedQuery = completedQuery_;
  snapshot.credentialState = completedCredential_;
  snapshot.scope = scope_;
  snapshot.contentRevision = contentRevision_;
  return snapshot;
}

void SearchSession::restore(const SearchSnapshot& snapshot) {
  requestID_ = newIdentifier();
  QSignalBlocker quiet(this);
  setScope(snapshot.scope);
  setQuery(snapshot.query);
  matches_ = snapshot.matches;
  // The rows are made again from the hits over the library as it is now.
  presented_.clear();
  hasPresentation_ = matches_.empty();
  selection_ = snapshot.selection;
  error_ = snapshot.error;
  completedQuery_ = snapshot.completedQuery;
  searching_ = false;
  completedCredential_ = snapshot.credentialState;
  contentRevision_ = snapshot.contentRevision;
  quiet.unblock();
  Q_EMIT changed();
}

} // namespace velmora
