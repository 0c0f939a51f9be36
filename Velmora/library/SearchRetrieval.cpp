#include "Velmora/library/SearchRetrieval.h"

#include "Velmora/library/SearchPresentation.h"
#include "Velmora/library/SearchSession.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/DelayedCalls.h"

namespace velmora {

namespace {

// Rows of the session's query and scope made over the library as it is now.
LocalSearchRequest presentationRequest(const AppStore& store, const SearchSession& session) {
  LocalSearchRequest present;
  present.query = session.query();
  present.scope = session.scope();
  present.library = store.archive().collection;
  present.writingRevision = store.revisions().canvasWriting;
  present.workspaceRevision = store.revisions().workspaceSearch;
  return present;
}

} // namespace

struct SearchRetrieval::Run {
  SearchRequest request;
  QString id;
  LocalSearchRequest search;
  std::vector<SearchMatch> local;
  // The whole text answer came (a first answer from titles is then late).
  bool answered = false;
  // Abandons the search by meaning once it was asked for.
  std::function<void()> abandonMeaning = [] {};
};

SearchRetrieval::SearchRetrieval(AppStore& store, SearchSession& session, LocalSearch& local, MeaningSearch& meaning,
                                 DelayedCalls& delays, QObject* parent)
    : QObject(parent), store_(store), session_(session), local_(local), meaning_(meaning), delays_(delays) {}

SearchRetrieval::~SearchRetrieval() {
  cancel();
}

void SearchRetrieval::cancel() {
  pause_.reset();
  restoring_.reset();
  if (run_) {
    run_->search.cancel->store(true);
    run_->abandonMeaning();
  }
  run_.reset();
}

bool SearchRetrieval::current(const Run& run) const {
  return run_.get() == &run && !run.search.cancel->load() && session_.requestID() == run.id &&
         currentSearchRequest(store_, session_) == run.request;
}

void SearchRetrieval::finish(const Run& run) {
  if (!current(run)) return;
  session_.markCompleted(run.request.query, run.request.credential);
  session_.setSearching(false);
}

void SearchRetrieval::load(const SearchRequest& request) {
  if (request != currentSearchRequest(store_, session_)) return;
  if (requestIsSatisfied(session_, request)) return;
  cancel();

  auto run = std::make_shared<Run>();
  run->request = request;
  session_.renewRequestID();
  run->id = session_.requestID();
  session_.clearCompletion();
  session_.setError(std::nullopt);
  run_ = run;

  if (request.isBlankOverview()) {
    session_.setContentRevision(request.contentRevision);
    session_.markCompleted(request.query, request.credential);
    session_.setSearching(false);
    return;
  }

  session_.setSearching(true);
  run->search.query = request.query;
  run->search.scope = request.scope;
  run->search.library = store_.archive().collection;
  run->search.writingRevision = store_.revisions().canvasWriting;
  run->search.workspaceRevision = store_.revisions().workspaceSearch;
  run->search.wholeRows = kWholeRows;
  // While the catalogue is being made, the rows of the hits in titles come
  // first (still searching); the whole answer replaces them.
  auto titles = std::make_shared<Promise<LocalSearchResult>>();
  // (The run holds the promise: the receiver must not hold the run.)
  titles->pending().then(this, [this, weak = std::weak_ptr<Run>(run)](const LocalSearchResult& result) {
    const std::shared_ptr<Run> titled = weak.lock();
    if (!titled || !result || !result->matches || titled->answered || !current(*titled)) return;
    session_.publish(std::move(*result->matches), std::move(result->presented), titled->request.contentRevision,
                     result->whole);
  });
  run->search.titlesFirst = [titles](LocalSearchResult result) { titles->fulfil(std::move(result)); };
  // The rows are moved out of the answer, not copied: a common word can
  // bring thousands.
  local_.search(run->search).then(this, [this, run](const LocalSearchResult& result) {
    run->answered = true;
    if (!result) return;
    LocalSearchAnswer& answer = *result;
    if (!answer.matches) {
      if (current(*run)) session_.setSearching(false);
      return;
    }
    if (!current(*run)) return;
    const bool meaning = !isBlankQuery(run->request.query) && meaning_.configured() &&
                         run->request.credential.state != CredentialState::restoring;
    if (meaning) run->local = *answer.matches;
    session_.publish(std::move(*answer.matches), std::move(answer.presented), run->request.contentRevision,
                     answer.whole);
    if (meaning)
      searchByMeaning(run);
    else
      finish(*run);
  });
}

void SearchRetrieval::makeWhole(std::size_t upTo) {
  const SearchRequest request = currentSearchRequest(store_, session_);
  if (request.isBlankOverview() || !resultsAreCurrent(session_, request)) return;
  const std::vector<SearchMatch>& rows = session_.presented();
  const std::size_t from = session_.wholeRows();
  upTo = std::min(upTo, rows.size());
  if (from >= upTo) return;
  const std::pair asking{session_.requestID(), from};
  if (asked_ == asking) return;
  asked_ = asking;
  // The rows belong to the library as it is now (their revision is the
  // store's): the listed ones were kept by the presentation, and made again
  // over the same content each stays and becomes whole.
  LocalSearchRequest present = presentationRequest(store_, session_);
  std::vector<SearchMatch> listed(rows.begin() + static_cast<std::ptrdiff_t>(from),
                                  rows.begin() + static_cast<std::ptrdiff_t>(upTo));
  local_.present(std::move(listed), std::move(present))
      .then(this, [this, request, asking](const LocalSearchResult& result) {
        if (asked_ == asking) asked_.reset();
        if (!result || !result->matches) return;
        if (session_.requestID() != asking.first || currentSearchRequest(store_, session_) != request) return;
        session_.makeWhole(asking.second, std::move(result->presented));
      });
}

void SearchRetrieval::presentRestored() {
  if (session_.hasPresentation()) return;
  const std::uint64_t revision = session_.presentationRevision();
  if (restoring_ == revision) return;
  restoring_ = revision;
  LocalSearchRequest present = presentationRequest(store_, session_);
  present.wholeRows = kWholeRows;
  local_.presentPlace(session_.sharedMatches(), std::move(present))
      .then(this, [this, revision](const LocalSearchResult& result) {
        if (restoring_ == revision) restoring_.reset();
        if (!result || !result->matches) return;
        // Refused when a search, another query or another place came meanwhile.
        session_.presentRestored(revision, std::move(result->presented), result->whole);
      });
}

void SearchRetrieval::searchByMeaning(std::shared_ptr<Run> run) {
  // Quick typing replaces the request before the pause ends, and the
  // model service is never asked for it.
  pause_ = delays_.after(kMeaningPause, [this, run] {
    if (!current(*run)) return;
    MeaningRun meaning = meaning_.search(run->request.query);
    run->abandonMeaning = std::move(meaning.cancel);
    meaning.answer.then(this, [this, run](const MeaningAnswer& answer) {
      if (!current(*run)) return;
      if (answer.error) {
        session_.setError(answer.error);
        finish(*run);
        return;
      }
      std::vector<SearchMatch> merged = mergeSearchMatches(run->local, answer.matches, run->request.scope);
      // The merged rows are published all whole.
      LocalSearchRequest present = run->search;
      present.wholeRows = kEveryRow;
      local_.present(std::move(merged), std::move(present)).then(this, [this, run](const LocalSearchResult& result) {
        if (!result) return;
        LocalSearchAnswer& presented = *result;
        if (!presented.matches || !current(*run)) return;
        session_.publish(std::move(*presented.matches), std::move(presented.presented), run->request.contentRevision);
        finish(*run);
      });
    });
  });
}

} // namespace velmora
