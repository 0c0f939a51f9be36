#pragma once
// The search palette's state, one per store for its whole life: the query
// and scope the user set, the hits last published (and their presented
// rows), the highlight, the failure of search by meaning, and the marks of
// the last search that finished. The retrieval writes the results; the
// palette reads them and edits the query, scope and highlight.
//
// A new query or scope invalidates at once: a fresh request id (so a search
// still running is dropped when it returns), no hits, no highlight, no
// error, no completion marks; `searching` is then true unless the request is
// the blank overview (scope all, blank query), which asks for no search.
//
// Navigation keeps a snapshot with each place; restoring one replaces the
// request id too, so whatever was running is dropped. GUI thread only.

#include "Velmora/library/SearchPresentation.h"
#include "Velmora/store/NavigationSnapshots.h"
#include "Velmora/store/SearchMatch.h"
#include "Velmora/store/StoreSeams.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

// A query that asks for nothing once white space and line breaks are gone.
bool isBlankQuery(const QString& query);

class SearchSession final : public QObject, public SearchSessionSeam {
  Q_OBJECT
public:
  SearchSession();

  const QString& query() const { return query_; }
  void setQuery(const QString& query);
  SearchScope scope() const { return scope_; }
  void setScope(SearchScope scope);

  // The hits as published, before presentation; shared, so the worker makes
  // a restored place's rows of them without a copy.
  const std::vector<SearchMatch>& matches() const { return *matches_; }
  std::shared_ptr<const std::vector<SearchMatch>> sharedMatches() const { return matches_; }
  // The rows made of them for the library value they were published over:
  // the first wholeRows() whole, the others only listed (their count, order
  // and ids final) until makeWhole() fills them in.
  const std::vector<SearchMatch>& presented() const { return *presented_; }
  // The same rows, shared, so a view lists them without a copy of its own;
  // rows made whole are filled in where they stand, and new rows come in a
  // new vector, so a holder never sees its rows change in number.
  std::shared_ptr<const std::vector<SearchMatch>> sharedPresented() const { return presented_; }
  std::size_t wholeRows() const { return whole_; }
  // False after a restore, until the worker made the rows again for the
  // hits (presentRestored()): the place shows its query meanwhile.
  bool hasPresentation() const { return hasPresentation_; }
  // Changes whenever the presented rows change, so a view rebuilds its
  // rows only then, not for every change of the highlight or the status.
  std::uint64_t presentationRevision() const { return presentationRevision_; }
  // The rows made again for restored hits, the first `whole` of them whole,
  // asked for at presentation revision `revision`; refused once anything else
  // came meanwhile (a search's rows, another query or restore).
  bool presentRestored(std::uint64_t revision, std::vector<SearchMatch> presented, std::size_t whole);
  void publish(std::vector<SearchMatch> matches, std::vector<SearchMatch> presented, SearchContentRevision revision,
               std::size_t whole = kEveryRow);
  // The listed rows from `from` on, made whole; refused unless they follow
  // the whole ones and carry the same ids.
  bool makeWhole(std::size_t from, std::vector<SearchMatch> rows);

  const PaletteSelection& selection() const { return selection_; }
  void setSelection(PaletteSelection selection);
  const std::optional<QString>& error() const { return error_; }
  void setError(std::optional<QString> error);
  bool searching() const { return searching_; }
  void setSearching(bool searching);

  // Completion marks and the revision the hits belong to.
  const std::optional<QString>& completedQuery() const { return completedQuery_; }
  const std::optional<SearchCredential>& completedCredential() const { return completedCredential_; }
  const std::optional<SearchContentRevision>& contentRevision() const { return contentRevision_; }
  void setContentRevision(std::optional<SearchContentRevision> revision) { contentRevision_ = revision; }
  void markCompleted(const QString& query, SearchCredential credential);
  void clearCompletion();

  // The identity of the current run; renewed by every run, invalidation
  // and restore.
  const QString& requestID() const { return requestID_; }
  void renewRequestID();

  SearchSnapshot snapshot() const override;
  void restore(const SearchSnapshot& snapshot) override;

Q_SIGNALS:
  // Anything the palette shows changed.
  void changed();
  // Only rows [from, from + count) changed: listed rows were made whole.
  void rowsMadeWhole(std::size_t from, std::size_t count);

private:
  void invalidateResults();

  QString query_;
  SearchScope scope_ = SearchScope::all;
  std::shared_ptr<const std::vector<SearchMatch>> matches_ = std::make_shared<const std::vector<SearchMatch>>();
  std::shared_ptr<std::vector<SearchMatch>> presented_ = std::make_shared<std::vector<SearchMatch>>();
  std::size_t whole_ = 0;
  bool hasPresentation_ = true;
  std::uint64_t presentationRevision_ = 0;
  PaletteSelection selection_;
  std::optional<QString> error_;
  bool searching_ = false;
  std::optional<QString> completedQuery_;
  std::optional<SearchCredential> completedCredential_;
  std::optional<SearchContentRevision> contentRevision_;
  QString requestID_;
};

} // namespace velmora
