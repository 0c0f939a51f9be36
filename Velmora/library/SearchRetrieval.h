#pragma once
// Runs the palette's searches. load() is given the palette's current
// request each time it changes; a request already answered, or no longer the
// one the store would make, starts nothing. A run marks itself in the
// session (a fresh request id), searches on the index's worker, publishes
// the text hits with their rows (first, while the index's catalogue is still
// being made, the rows of the hits in titles, which the whole list begins
// with; still searching), then, when search by meaning is set up and
// the key is not still being read, waits 300 ms, asks for hits by meaning
// and publishes the merged list; finally it marks the request completed.
//
// A newer load cancels the older run (its worker search stops at the next
// document, its pause is dropped); any answer is applied only while the
// run is current: not cancelled, the session's request id still the run's,
// and the store's request still the run's request. A failure by meaning
// keeps the text hits and sets the session's error; a failed text search
// only clears `searching`. GUI thread only.
//
// The text hits come with their first kWholeRows rows whole and the others
// listed; makeWhole() has the index make more of them whole, on its worker,
// as the palette comes to show them. The hits of a restored place are made
// into rows the same way (presentRestored()).

#include "Velmora/library/LocalSearchIndex.h"
#include "Velmora/library/MeaningSearch.h"
#include "Velmora/library/SearchRequest.h"

#include <QObject>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace velmora {

class AppStore;
class DelayedCall;
class DelayedCalls;
class SearchSession;

class SearchRetrieval final : public QObject {
  Q_OBJECT
public:
  static constexpr std::chrono::milliseconds kMeaningPause{300};
  // About ten screens of the palette's rows.
  static constexpr std::size_t kWholeRows = 100;

  SearchRetrieval(AppStore& store, SearchSession& session, LocalSearch& local, MeaningSearch& meaning,
                  DelayedCalls& delays, QObject* parent = nullptr);
  ~SearchRetrieval() override;

  void load(const SearchRequest& request);
  // Ends the running search's effect (the palette went away).
  void cancel();
  // Asks for the session's rows up to `upTo` (exclusive) to be made whole,
  // while they are current; one ask at a time for the same rows.
  void makeWhole(std::size_t upTo);
  // Has the rows of hits restored with a navigation place made on the
  // index's worker, over the library as it is now, as a search's are (the
  // first kWholeRows whole); once for each restore.
  void presentRestored();

private:
  struct Run;
  bool current(const Run& run) const;
  void finish(const Run& run);
  void searchByMeaning(std::shared_ptr<Run> run);

  AppStore& store_;
  SearchSession& session_;
  LocalSearch& local_;
  MeaningSearch& meaning_;
  DelayedCalls& delays_;
  std::shared_ptr<Run> run_;
  std::unique_ptr<DelayedCall> pause_;
  // The rows asked to be made whole: the session's request id and the first row.
  std::optional<std::pair<QString, std::size_t>> asked_;
  // The session's presentation revision whose restored rows were asked for.
  std::optional<std::uint64_t> restoring_;
};

} // namespace velmora
