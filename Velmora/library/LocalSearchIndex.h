#pragma once
// Text search over one library value without the model service: saved
// workspaces by title, thoughts by title and writing (through the thought
// catalogue, with the passage that holds the query), standalone tasks by
// their text. Everything is compared folded (case, accents and widths), the
// query trimmed and split into words at white space.
//
// LocalSearchCatalog is the index's memory and the search itself, run on
// one thread at a time: the thought catalogue, the folded block texts, the
// standalone tasks, the availability table and the context labels of one
// writing revision. Any other revision replaces them all; nothing is
// patched. A cancelled search answers none; of the thought catalogue it
// keeps the steps made whole (its titles, runs of bodies), and the next
// search of the revision goes on from there.
//
// LocalSearchIndex is that memory behind a worker thread of its own: each
// request carries its library value (persistent maps: safe to read there),
// its revisions and a cancellation flag, and the answer, presented against
// the same value, comes back as a future. The GUI thread attaches the
// continuation with a context object and drops answers it no longer wants.

#include "Velmora/library/SearchPassages.h"
#include "Velmora/library/SearchPresentation.h"
#include "Velmora/store/DestinationContexts.h"
#include "Velmora/store/SearchMatch.h"
#include "Velmora/store/SearchScope.h"

#include "core/foundation/Pending.h"
#include "core/model/Availability.h"
#include "core/model/Collection.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace velmora {

class TaskQueue;
struct MentionDocument;
class ThoughtMentionIndex;

class LocalSearchCatalog {
public:
  LocalSearchCatalog();
  ~LocalSearchCatalog();
  LocalSearchCatalog(LocalSearchCatalog&&) noexcept;
  LocalSearchCatalog& operator=(LocalSearchCatalog&&) noexcept;

  // Workspaces (unless the scope is thoughts), thoughts (unless it is
  // workspaces) and tasks (scope all only), in that order; none when
  // cancelled. A thought hit in its writing names its passage and shows an
  // excerpt of it, any other its thought's text around the query; with
  // `PassageExcerpts::later` a hit for a query carries neither yet but is
  // marked pending (presentation places the rows it makes whole).
  //
  // While the thought catalogue is still being made, `titlesFirst` (with
  // `PassageExcerpts::later`) is given the hits found in titles alone once
  // those are read: the workspaces' hits, then the thoughts whose title
  // holds the query, which the whole answer then begins with.
  std::optional<std::vector<SearchMatch>> search(QStringView query, SearchScope scope, const Collection& library,
                                                 std::int64_t writingRevision,
                                                 const std::atomic<bool>* cancel = nullptr,
                                                 PassageExcerpts excerpts = PassageExcerpts::now,
                                                 const std::function<void(std::vector<SearchMatch>)>& titlesFirst = {});

  // The table and labels of the writing revision last searched, made for it
  // when missing (the labels also follow the workspace revision).
  const AvailabilityTable& availability(const Collection& library, std::int64_t writingRevision);
  const DestinationContexts& contexts(const Collection& library, std::int64_t writingRevision,
                                      std::int64_t workspaceRevision);
  // The same labels when they are at hand without a pass over the library
  // (made, or made with the thought catalogue); else none.
  const DestinationContexts* contextsAtHand(const Collection& library, std::int64_t writingRevision,
                                            std::int64_t workspaceRevision);

  // Builds the thought catalogue of this writing revision now, unless it
  // is there; false when cancelled, or when `pause` said so between two
  // thoughts: what was made is kept, and the next call or search of the same
  // revision goes on from there.
  bool prepare(const Collection& library, std::int64_t writingRevision, const std::atomic<bool>* cancel = nullptr,
               const std::function<bool()>& pause = {});

  // How many thought catalogues were built; read by tests and benchmarks.
  int builds() const { return builds_; }

private:
  struct Revision;
  void follow(const Collection& library, std::int64_t writingRevision);
  // The catalogue's two steps (see ThoughtMentionBuild); makeBodies() only
  // after makeTitles() succeeded.
  bool makeTitles(const Collection& library, std::int64_t writingRevision, const std::atomic<bool>* cancel,
                  const std::function<bool()>& pause = {});
  bool makeBodies(const std::atomic<bool>* cancel, const std::function<bool()>& pause = {});
  // Finds and excerpts each thought hit's passage (`documents` are the hits'
  // own); false when cancelled.
  bool placeAll(std::span<SearchMatch> thoughts, const std::vector<const MentionDocument*>& documents,
                QStringView query, const Collection& library, const std::atomic<bool>* cancel);

  std::unique_ptr<Revision> revision_;
  std::optional<std::pair<std::int64_t, std::int64_t>> contextRevisions_;
  std::optional<DestinationContexts> contexts_;
  int builds_ = 0;
};

struct LocalSearchAnswer;

// One search, and what it is searched in.
struct LocalSearchRequest {
  QString query;
  SearchScope scope = SearchScope::all;
  Collection library;
  std::int64_t writingRevision = 0;
  std::int64_t workspaceRevision = 0;
  // How many rows the search (or present()) makes whole; the others are
  // listed (count, order and ids final) and made whole by present() when a
  // list shows them. Every row when `arrange` is given.
  std::size_t wholeRows = kEveryRow;
  std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
  // Runs on the worker after presentation, over the presented rows and the
  // request's library value (the Library page orders a blank filter so).
  std::function<void(std::vector<SearchMatch>& presented, const Collection& library)> arrange;
  // When set (and not `arrange`), called on the worker with a first answer
  // while the thought catalogue is still being made: the rows of the hits
  // in titles (see LocalSearchCatalog::search), presented as the whole
  // answer's first rows will be. None when there are no such rows.
  std::function<void(std::shared_ptr<LocalSearchAnswer>)> titlesFirst;
};

struct LocalSearchAnswer {
  // None when cancelled.
  std::optional<std::vector<SearchMatch>> matches;
  // The rows of `matches` over the request's library value: the first
  // `whole` of them whole, the others listed (see PresentedRows).
  std::vector<SearchMatch> presented;
  std::size_t whole = kEveryRow;
};
// Handed over whole: the one who receives it may move the rows out (a common
// word brings thousands), so they are never copied on the GUI thread.
using LocalSearchResult = std::shared_ptr<LocalSearchAnswer>;

// What the retrieval asks of the index; tests put in their own.
class LocalSearch {
public:
  virtual ~LocalSearch() = default;
  // Searches and presents the hits.
  virtual Pending<LocalSearchResult> search(LocalSearchRequest request) = 0;
  // Presents given hits (the local ones merged with those by meaning, or
  // those of a restored place), the first `wholeRows` whole; the request's
  // query, library and revisions, its scope unused.
  virtual Pending<LocalSearchResult> present(std::vector<SearchMatch> matches, LocalSearchRequest request) = 0;
  // The same for the hits of a restored place, shared with its session (a
  // common word's place holds tens of thousands: neither copied nor handed
  // back); the answer's `matches` may come back empty.
  virtual Pending<LocalSearchResult> presentPlace(std::shared_ptr<const std::vector<SearchMatch>> matches,
                                                  LocalSearchRequest request) {
    return present(*matches, std::move(request));
  }
};

class LocalSearchIndex final : public LocalSearch {
public:
  LocalSearchIndex();
  // Queued requests then end at once; a search under way is finished first.
  ~LocalSearchIndex() override;

  Pending<LocalSearchResult> search(LocalSearchRequest request) override;
  Pending<LocalSearchResult> present(std::vector<SearchMatch> matches, LocalSearchRequest request) override;
  Pending<LocalSearchResult> presentPlace(std::shared_ptr<const std::vector<SearchMatch>> matches,
                                          LocalSearchRequest request) override;

  // Builds the catalogue a search of this writing revision will read, on
  // the worker, so that the first search after opening finds it made. A
  // search of another revision stops it (its own build replaces it anyway).
  // `made` runs on the worker once the catalogue is whole (not when the
  // preparation was stopped): the program hands back the memory the build
  // dropped.
  void prepare(const Collection& library, std::int64_t writingRevision, std::function<void()> made = {});
  // Stops the preparation under way or queued (the program is ending); a
  // later prepare() or search builds the catalogue whole.
  void stopPreparing();

  // How many thought catalogues were built.
  int builds() const { return builds_.load(); }

private:
  // The rows of given hits over the request's value (on the worker).
  void presentOnWorker(const std::vector<SearchMatch>& matches, const LocalSearchRequest& request,
                       LocalSearchAnswer& answer);
  // Queues the preparation; one that made way for a search queues itself
  // again behind it.
  void postPreparation(const Collection& library, std::int64_t writingRevision,
                       std::shared_ptr<std::atomic<bool>> cancel, std::function<void()> made);

  std::unique_ptr<LocalSearchCatalog> catalog_; // touched only on the worker
  std::atomic<bool> closing_ = false;
  std::atomic<int> builds_ = 0;
  // Searches posted and not started: a preparation makes way for them.
  std::atomic<int> searchesWaiting_ = 0;
  // The preparation under way or queued, and its revision (GUI thread).
  std::shared_ptr<std::atomic<bool>> preparing_;
  std::int64_t preparedRevision_ = 0;
  std::unique_ptr<TaskQueue> worker_;
};

} // namespace velmora
