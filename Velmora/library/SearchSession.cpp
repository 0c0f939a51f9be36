/*
 * Keeps the palette's hits, rows, highlight and status in step with its query and scope. An edit
 * empties the results, publish() fills them, and makeWhole() then completes rows in place from the
 * front onward. restore() brings back hits without rows, which presentRestored() supplies later.
 * Whatever replaces or completes rows also raises the presentation revision, and a late answer is
 * refused when that revision or the count of whole rows has moved on.
 */
#include "Velmora/library/SearchSession.h"

#include "Velmora/library/LibrarySession.h"

#include "core/foundation/Identifiers.h"
#include "core/foundation/TextTrim.h"

#include <algorithm>

namespace velmora {

bool isBlankQuery(const QString& query) {
  return trimmedWhitespace(query).isEmpty();
}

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
  // New vectors are made rather than the old ones cleared, because a view or the worker may still
  // hold the old ones through a shared pointer.
  matches_ = std::make_shared<const std::vector<SearchMatch>>();
  presented_ = std::make_shared<std::vector<SearchMatch>>();
  ++presentationRevision_;
  whole_ = 0;
  // No hits means no rows are owed, so the empty list counts as presented and a late
  // presentRestored() is refused.
  hasPresentation_ = true;
  selection_.id.reset();
  error_.reset();
  clearCompletion();
  contentRevision_.reset();
  searching_ = scope_ != SearchScope::all || !isBlankQuery(query_);
  Q_EMIT changed();
}

void SearchSession::publish(std::vector<SearchMatch> matches, std::vector<SearchMatch> presented,
                            SearchContentRevision revision, std::size_t whole) {
  contentRevision_ = revision;
  matches_ = std::make_shared<const std::vector<SearchMatch>>(std::move(matches));
  presented_ = std::make_shared<std::vector<SearchMatch>>(std::move(presented));
  ++presentationRevision_;
  // The default asks for every row, so the count is cut to the list: 40 rows published with 100
  // asked for give 40. makeWhole() relies on this never passing the size.
  whole_ = std::min(whole, presented_->size());
  hasPresentation_ = true;
  // The highlight stays on its row while it is listed, else goes to the
  // first; found without making every row's id (a list can be long).
  const bool listed = selection_.id && std::ranges::any_of(*presented_, [&](const SearchMatch& match) {
                        return searchMatchHasID(match, *selection_.id);
                      });
  if (!listed) selection_.id = presented_->empty() ? std::nullopt : std::optional(presented_->front().id());
  Q_EMIT changed();
}

bool SearchSession::presentRestored(std::uint64_t revision, std::vector<SearchMatch> presented, std::size_t whole) {
  // If a restore leaves the revision at 8, its rows are asked for at 8; a second restore raises it
  // to 9 or more, and the first answer no longer fits.
  if (hasPresentation_ || revision != presentationRevision_) return false;
  presented_ = std::make_shared<std::vector<SearchMatch>>(std::move(presented));
  ++presentationRevision_;
  whole_ = std::min(whole, presented_->size());
  hasPresentation_ = true;
  Q_EMIT changed();
  return true;
}

bool SearchSession::makeWhole(std::size_t from, std::vector<SearchMatch> rows) {
  // As whole_ is at most the number of rows, the subtraction cannot wrap. With 250 rows and 100
  // whole, only a batch starting at 100 and of at most 150 rows is taken.
  if (from != whole_ || rows.empty() || rows.size() > presented_->size() - from) return false;
  // All ids are compared before any row is moved, so a refusal leaves the list untouched.
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].id() != (*presented_)[from + i].id()) return false;
  std::ranges::move(rows, presented_->begin() + static_cast<std::ptrdiff_t>(from));
  ++presentationRevision_;
  whole_ = from + rows.size();
  Q_EMIT rowsMadeWhole(from, rows.size());
  return true;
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

void SearchSession::renewRequestID() {
  // Only the id changes here: the hits already listed stay in view until the new run publishes.
  requestID_ = newIdentifier();
}

SearchSnapshot SearchSession::snapshot() const {
  SearchSnapshot snapshot;
  snapshot.query = query_;
  snapshot.matches = *matches_;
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
  // These two come before the other fields because each may call invalidateResults(), which would
  // wipe hits, highlight, marks and revision set earlier. The signals they emit are blocked, so no
  // listener sees the half-restored state.
  setScope(snapshot.scope);
  setQuery(snapshot.query);
  matches_ = std::make_shared<const std::vector<SearchMatch>>(snapshot.matches);
  // The rows are made again from the hits over the library as it is now,
  // on the search worker (a common word's place holds tens of thousands).
  presented_ = std::make_shared<std::vector<SearchMatch>>();
  ++presentationRevision_;
  whole_ = 0;
  hasPresentation_ = matches_->empty();
  selection_ = snapshot.selection;
  error_ = snapshot.error;
  completedQuery_ = snapshot.completedQuery;
  searching_ = false;
  completedCredential_ = snapshot.credentialState;
  contentRevision_ = snapshot.contentRevision;
  // The block must end before the emit, or the one signal that announces the restore would be
  // lost.
  quiet.unblock();
  Q_EMIT changed();
}

} // namespace velmora
