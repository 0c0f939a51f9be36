#include "Velmora/library/LocalSearchIndex.h"

#include "Velmora/library/SearchExcerpts.h"
#include "Velmora/library/SearchPresentation.h"
#include "Velmora/pickers/MentionFolding.h"
#include "Velmora/pickers/ThoughtMentionIndex.h"
#include "Velmora/store/QueueFutures.h"
#include "Velmora/store/ThreadedParts.h"

#include "core/model/ReadableText.h"
#include "core/storage/DetachedRelease.h"
#include "core/storage/TaskQueue.h"

#include <algorithm>
#include <limits>
#include <string>

namespace velmora {

namespace {

bool stopped(const std::atomic<bool>* cancel) {
  return cancel && cancel->load(std::memory_order_relaxed);
}

bool holdsEvery(const QString& folded, const std::vector<QString>& words) {
  return std::ranges::all_of(words, [&](const QString& word) { return folded.contains(word); });
}

} // namespace

// A standalone task's id and folded text. Named outside the anonymous
// namespace because a revision (a named type) keeps a list of them.
struct LocalSearchTask {
  QString id;
  QString folded;
};

// Which excerpt a text takes: the general one, or the one pass over its
// fold (common letters), where ASCII needs no walk to the hit.
enum class Letters : std::int8_t { unknown, other, common, ascii };

namespace {

Letters lettersOf(QStringView text) {
  if (!SearchExcerpts::common(text)) return Letters::other;
  return isAscii(text) ? Letters::ascii : Letters::common;
}

} // namespace

// What one writing revision keeps: each part made on first use.
struct LocalSearchCatalog::Revision {
  std::int64_t writing = 0;
  std::optional<ThoughtMentionIndex> thoughts;
  // The catalogue while it is being made: its titles can answer first.
  std::optional<ThoughtMentionBuild> building;
  // The context labels the catalogue was made with, and the workspaces
  // they name, until the labels are asked for.
  std::optional<DestinationContexts> labels;
  Collection::Workspaces labelledWorkspaces;
  std::optional<AvailabilityTable> availability;
  std::optional<std::vector<LocalSearchTask>> tasks;
  // By the thought's place in the catalogue: its shown blocks in list
  // order, made the first time a search looks for a passage in it.
  std::vector<std::optional<ThoughtPassages>> passageTexts;
  // By the same place: what letters the thought's body holds, found the
  // first time it is excerpted.
  std::vector<Letters> bodyLetters;
};

LocalSearchCatalog::LocalSearchCatalog() = default;
LocalSearchCatalog::~LocalSearchCatalog() = default;
LocalSearchCatalog::LocalSearchCatalog(LocalSearchCatalog&&) noexcept = default;
LocalSearchCatalog& LocalSearchCatalog::operator=(LocalSearchCatalog&&) noexcept = default;

void LocalSearchCatalog::follow(const Collection&, std::int64_t writingRevision) {
  if (revision_ && revision_->writing == writingRevision) return;
  revision_ = std::make_unique<Revision>();
  revision_->writing = writingRevision;
}

const AvailabilityTable& LocalSearchCatalog::availability(const Collection& library, std::int64_t writingRevision) {
  follow(library, writingRevision);
  if (!revision_->availability) revision_->availability.emplace(library);
  return *revision_->availability;
}

const DestinationContexts& LocalSearchCatalog::contexts(const Collection& library, std::int64_t writingRevision,
                                                        std::int64_t workspaceRevision) {
  const std::pair revisions{writingRevision, workspaceRevision};
  if (!contexts_ || contextRevisions_ != revisions) {
    contextRevisions_ = revisions;
    // The catalogue's own labels serve while the workspaces are the same:
    // the labels of a large library are not made twice over.
    Revision* revision = revision_ && revision_->writing == writingRevision ? revision_.get() : nullptr;
    if (revision && revision->building && revision->building->contextsMade() &&
        revision->building->library().workspaces == library.workspaces) {
      contexts_ = revision->building->contexts();
    } else if (revision && revision->labels && revision->labelledWorkspaces == library.workspaces) {
      contexts_ = std::move(revision->labels);
      revision->labels.reset();
    } else {
      contexts_ = DestinationContexts::build(library, false);
    }
  }
  return *contexts_;
}

const DestinationContexts* LocalSearchCatalog::contextsAtHand(const Collection& library, std::int64_t writingRevision,
                                                              std::int64_t workspaceRevision) {
  const bool made = contexts_ && contextRevisions_ == std::pair{writingRevision, workspaceRevision};
  const Revision* revision = revision_ && revision_->writing == writingRevision ? revision_.get() : nullptr;
  const bool catalogued = revision && ((revision->building && revision->building->contextsMade() &&
                                        revision->building->library().workspaces == library.workspaces) ||
                                       (revision->labels && revision->labelledWorkspaces == library.workspaces));
  return made || catalogued ? &contexts(library, writingRevision, workspaceRevision) : nullptr;
}

bool LocalSearchCatalog::prepare(const Collection& library, std::int64_t writingRevision,
                                 const std::atomic<bool>* cancel, const std::function<bool()>& pause) {
  return makeTitles(library, writingRevision, cancel, pause) && makeBodies(cancel, pause);
}

bool LocalSearchCatalog::makeTitles(const Collection& library, std::int64_t writingRevision,
                                    const std::atomic<bool>* cancel, const std::function<bool()>& pause) {
  follow(library, writingRevision);
  Revision& revision = *revision_;
  if (revision.thoughts) return true;
  if (!revision.building) revision.building.emplace(library, std::nullopt);
  return revision.building->makeTitles([&] { return stopped(cancel) || (pause && pause()); }, ThreadedParts());
}

bool LocalSearchCatalog::makeBodies(const std::atomic<bool>* cancel, const std::function<bool()>& pause) {
  Revision& revision = *revision_;
  if (revision.thoughts) return true;
  if (!revision.building->makeBodies([&] { return stopped(cancel) || (pause && pause()); }, ThreadedParts()))
    return false;
  revision.thoughts = revision.building->finish();
  revision.labelledWorkspaces = revision.building->library().workspaces;
  revision.labels = revision.building->takeContexts();
  revision.building.reset();
  ++builds_;
  return true;
}

bool LocalSearchCatalog::placeAll(std::span<SearchMatch> thoughts, const std::vector<const MentionDocument*>& documents,
                                  QStringView query, const Collection& library, const std::atomic<bool>* cancel) {
  Revision& revision = *revision_;
  const PassageNeedles needles(query);
  const std::vector<MentionDocument>& catalogued = revision.thoughts->documents();
  if (revision.passageTexts.size() != catalogued.size()) revision.passageTexts.resize(catalogued.size());
  if (revision.bodyLetters.size() != catalogued.size())
    revision.bodyLetters.assign(catalogued.size(), Letters::unknown);
  const SearchExcerpts passageExcerpts(query);
  const SearchExcerpts bodyExcerpts(needles.folded.text);
  for (std::size_t at = 0; at < thoughts.size(); ++at) {
    SearchMatch& match = thoughts[at];
    if (stopped(cancel)) return false;
    const MentionDocument& document = *documents[at];
    const std::size_t place = static_cast<std::size_t>(&document - catalogued.data());
    const auto bodyExcerpt = [&] {
      // The catalogue keeps the body's fold, the context label after it.
      Letters& letters = revision.bodyLetters[place];
      const QString body = ThoughtMentionIndex::body(document, library);
      if (letters == Letters::unknown) letters = lettersOf(body);
      match.preview = letters == Letters::other
                          ? bodyExcerpts.of(body)
                          : bodyExcerpts.ofCommon(body, document.foldedBody, letters == Letters::ascii);
    };
    if (needles.folded.words.empty() || match.score >= 2.0 || !match.ref) {
      bodyExcerpt();
      continue;
    }
    // The hit lies in the writing.
    std::optional<ThoughtPassages>& texts = revision.passageTexts[place];
    if (!texts) {
      const Thought* thought = library.thoughts.find(match.ref->rawID);
      if (!thought) {
        bodyExcerpt();
        continue;
      }
      texts = ThoughtPassages::of(library, *thought);
    }
    const std::size_t shown = texts->passageFor(needles);
    if (shown == ThoughtPassages::none) {
      bodyExcerpt();
      continue;
    }
    PassageText& passage = texts->shown[shown];
    match.passageID = passage.id;
    if (!passage.readable) passage.readable = text(library, ContentRef::block(passage.id));
    match.preview = passage.common
                        ? passageExcerpts.ofCommon(*passage.readable,
                                                   std::string_view(texts->folded).substr(passage.begin), passage.ascii)
                        : passageExcerpts.of(*passage.readable);
  }
  return true;
}

std::optional<std::vector<SearchMatch>>
LocalSearchCatalog::search(QStringView query, SearchScope scope, const Collection& library,
                           std::int64_t writingRevision, const std::atomic<bool>* cancel, PassageExcerpts excerpts,
                           const std::function<void(std::vector<SearchMatch>)>& titlesFirst) {
  if (stopped(cancel)) return std::nullopt;
  const FoldedQuery folded = FoldedQuery::of(query);
  std::vector<SearchMatch> found;

  if (scope != SearchScope::thoughts) {
    struct Candidate {
      const Workspace* workspace;
      bool exact;
    };
    std::vector<Candidate> candidates;
    library.workspaces.forEach([&](const QString&, const Workspace& workspace) {
      if (!workspace.saved || workspace.trashed) return;
      const QString title = foldedForMention(workspace.title);
      if (holdsEvery(title, folded.words)) candidates.push_back({&workspace, title == folded.text});
    });
    std::ranges::stable_sort(candidates, [](const Candidate& a, const Candidate& b) {
      if (a.exact != b.exact) return a.exact;
      if (a.workspace->opened != b.workspace->opened) return a.workspace->opened > b.workspace->opened;
      return a.workspace->id < b.workspace->id;
    });
    for (const Candidate& candidate : candidates) {
      SearchMatch match;
      match.workspaceID = candidate.workspace->id;
      match.title = candidate.workspace->title;
      match.preview = QStringLiteral("Workspace");
      match.score = 3.0;
      found.push_back(std::move(match));
    }
    if (scope == SearchScope::workspaces) {
      if (stopped(cancel)) return std::nullopt;
      return found;
    }
  }

  constexpr qsizetype kEvery = std::numeric_limits<qsizetype>::max();
  if (!makeTitles(library, writingRevision, cancel)) return std::nullopt;
  if (revision_->building && titlesFirst && excerpts == PassageExcerpts::later && !folded.words.empty()) {
    // The writing is still being read: the hits in titles come first. The
    // whole list begins with them, in this order (they outscore every hit
    // in the writing), and tasks come last.
    std::vector<const MentionDocument*> documents;
    std::optional<std::vector<SearchMatch>> titled =
        revision_->building->titles().search(query, library, kEvery, kEvery, cancel, documents, found);
    if (!titled) return std::nullopt;
    for (SearchMatch& match : *titled)
      if (match.ref) match.passagePending = true;
    titlesFirst(std::move(*titled));
  }
  if (!makeBodies(cancel)) return std::nullopt;
  Revision& revision = *revision_;
  // Hits come without excerpts: most get their passage's, made below; the
  // others get their body's.
  std::vector<const MentionDocument*> documents;
  // The thoughts' hits follow the workspaces', made in place.
  const std::size_t ahead = found.size();
  std::optional<std::vector<SearchMatch>> withThoughts =
      revision.thoughts->search(query, library, kEvery, kEvery, cancel, documents, std::move(found));
  if (!withThoughts) return std::nullopt;
  found = std::move(*withThoughts);
  const std::span<SearchMatch> thoughts(found.begin() + static_cast<std::ptrdiff_t>(ahead), found.end());
  // (A blank query's hits come excerpted, without documents.)
  const bool excerpted = documents.size() != thoughts.size();
  if (excerpts == PassageExcerpts::later && !excerpted) {
    // Presentation places the hits of the rows it makes whole.
    for (SearchMatch& match : thoughts) match.passagePending = true;
  } else if (!excerpted && !placeAll(thoughts, documents, query, library, cancel)) {
    return std::nullopt;
  }

  if (scope == SearchScope::all) {
    if (!revision.tasks) {
      // Few blocks are standalone tasks: each is asked on its own, with no
      // table of every block.
      std::vector<LocalSearchTask> tasks;
      library.blocks.forEach([&](const QString& id, const Block& block) {
        if (!block.task || !block.task->standalone || !isAvailable(library, ContentRef::block(id))) return;
        QString text = foldedForMention(plainText(library, block));
        if (!text.isEmpty()) tasks.push_back({id, std::move(text)});
      });
      revision.tasks = std::move(tasks);
    }
    for (const LocalSearchTask& task : *revision.tasks) {
      if (!holdsEvery(task.folded, folded.words)) continue;
      const Block* block = library.blocks.find(task.id);
      if (!block) continue;
      SearchMatch match;
      match.ref = ContentRef::block(task.id);
      match.title = plainText(library, *block);
      match.preview = QStringLiteral("Task");
      match.score = task.folded == folded.text ? 3.0 : 1.5;
      found.push_back(std::move(match));
    }
  }
  if (stopped(cancel)) return std::nullopt;
  return found;
}

namespace {

// The availability table answers thousands of questions faster than asking
// each on its own, but building it walks every block of the library: rows
// made whole a screenful at a time ask a few questions each.
constexpr std::size_t kRowsWorthATable = 2000;

const AvailabilityTable* tableFor(LocalSearchCatalog& catalog, const LocalSearchRequest& request,
                                  std::size_t wholeRows) {
  if (wholeRows < kRowsWorthATable) return nullptr;
  return &catalog.availability(request.library, request.writingRevision);
}

// How many hits presenting these, the first `wholeRows` whole, asks the
// availability table about: every hit that is no thought or names its passage
// (a thought alone is looked up without it), and every row made whole.
std::size_t lookUps(const std::vector<SearchMatch>& matches, std::size_t wholeRows) {
  const auto others = std::ranges::count_if(
      matches, [](const SearchMatch& match) { return match.ref && (!match.ref->isThought() || match.passageID); });
  return static_cast<std::size_t>(others) + std::min(wholeRows, matches.size());
}

// The context labels of the rows a first answer makes whole: the catalogue's
// labels of every thought may still be in the making.
DestinationContexts labelsOfWholeRows(const std::vector<SearchMatch>& matches, const LocalSearchRequest& request) {
  QSet<QString> thoughts;
  for (const SearchMatch& match : matches) {
    if (std::size_t(thoughts.size()) >= request.wholeRows) break;
    if (match.ref && match.ref->isThought()) thoughts.insert(match.ref->rawID);
  }
  return DestinationContexts::buildFor(thoughts, request.library, false);
}

} // namespace

LocalSearchIndex::LocalSearchIndex()
    : catalog_(std::make_unique<LocalSearchCatalog>()), worker_(std::make_unique<TaskQueue>(1)) {}

LocalSearchIndex::~LocalSearchIndex() {
  closing_ = true;
  stopPreparing();
  worker_.reset();
  // The catalogue holds every thought's folded text: freeing it piece by
  // piece is not waited for (the program is ending).
  releaseOnDetachedThread(std::move(catalog_));
}

void LocalSearchIndex::stopPreparing() {
  if (preparing_) preparing_->store(true);
}

void LocalSearchIndex::prepare(const Collection& library, std::int64_t writingRevision, std::function<void()> made) {
  stopPreparing();
  preparing_ = std::make_shared<std::atomic<bool>>(false);
  preparedRevision_ = writingRevision;
  postPreparation(library, writingRevision, preparing_, std::move(made));
}

void LocalSearchIndex::postPreparation(const Collection& library, std::int64_t writingRevision,
                                       std::shared_ptr<std::atomic<bool>> cancel, std::function<void()> made) {
  worker_->post([this, library, writingRevision, cancel, made = std::move(made)]() mutable {
    if (closing_ || stopped(cancel.get())) return;
    // A search asked meanwhile goes first (it answers from the titles, then
    // goes on with what was made here); the rest is made after it.
    const bool whole =
        catalog_->prepare(library, writingRevision, cancel.get(), [this] { return searchesWaiting_.load() > 0; });
    builds_ = catalog_->builds();
    if (whole) {
      if (made) made();
    } else if (!closing_ && !stopped(cancel.get())) {
      postPreparation(library, writingRevision, cancel, std::move(made));
    }
  });
}

Pending<LocalSearchResult> LocalSearchIndex::search(LocalSearchRequest request) {
  // A preparation for another revision would only make the search wait.
  if (preparing_ && preparedRevision_ != request.writingRevision) preparing_->store(true);
  ++searchesWaiting_;
  return runOnQueue(*worker_, [this, request = std::move(request)]() -> LocalSearchResult {
    --searchesWaiting_;
    auto result = std::make_shared<LocalSearchAnswer>();
    LocalSearchAnswer& answer = *result;
    const std::atomic<bool>* cancel = request.cancel.get();
    if (closing_ || stopped(cancel)) return result;
    LocalSearchCatalog& catalog = *catalog_;
    // Rows arranged afterwards are all made whole.
    const bool allWhole = request.wholeRows == kEveryRow || request.arrange;
    const auto titlesFirst = [&](std::vector<SearchMatch> titled) {
      if (stopped(cancel) || titled.empty()) return;
      auto first = std::make_shared<LocalSearchAnswer>();
      const DestinationContexts* atHand =
          catalog.contextsAtHand(request.library, request.writingRevision, request.workspaceRevision);
      PresentedRows rows = presentSearchRows(titled, request.library, request.query,
                                             atHand ? *atHand : labelsOfWholeRows(titled, request), nullptr,
                                             PassagePreviews::found, request.wholeRows);
      first->matches = std::move(titled);
      first->presented = std::move(rows.rows);
      first->whole = rows.whole;
      request.titlesFirst(std::move(first));
    };
    answer.matches =
        catalog.search(request.query, request.scope, request.library, request.writingRevision, cancel,
                       allWhole ? PassageExcerpts::now : PassageExcerpts::later,
                       request.titlesFirst ? std::function<void(std::vector<SearchMatch>)>(titlesFirst) : nullptr);
    builds_ = catalog.builds();
    if (!answer.matches || closing_ || stopped(cancel)) {
      answer.matches.reset();
      return result;
    }
    // The hits were just found over this very value (and placed at their
    // passages unless only some rows are made whole now).
    PresentedRows rows = presentSearchRows(
        *answer.matches, request.library, request.query,
        catalog.contexts(request.library, request.writingRevision, request.workspaceRevision),
        tableFor(catalog, request, allWhole ? answer.matches->size() : request.wholeRows),
        allWhole ? PassagePreviews::current : PassagePreviews::found, allWhole ? kEveryRow : request.wholeRows);
    answer.presented = std::move(rows.rows);
    answer.whole = rows.whole;
    if (request.arrange && !stopped(cancel)) request.arrange(answer.presented, request.library);
    return result;
  });
}

Pending<LocalSearchResult> LocalSearchIndex::present(std::vector<SearchMatch> matches, LocalSearchRequest request) {
  return runOnQueue(*worker_, [this, matches = std::move(matches), request = std::move(request)]() mutable {
    auto result = std::make_shared<LocalSearchAnswer>();
    LocalSearchAnswer& answer = *result;
    if (closing_ || stopped(request.cancel.get())) return result;
    presentOnWorker(matches, request, answer);
    answer.matches = std::move(matches);
    return result;
  });
}

Pending<LocalSearchResult> LocalSearchIndex::presentPlace(std::shared_ptr<const std::vector<SearchMatch>> matches,
                                                          LocalSearchRequest request) {
  return runOnQueue(*worker_, [this, matches = std::move(matches), request = std::move(request)] {
    auto result = std::make_shared<LocalSearchAnswer>();
    LocalSearchAnswer& answer = *result;
    if (closing_ || stopped(request.cancel.get())) return result;
    presentOnWorker(*matches, request, answer);
    answer.matches.emplace();
    return result;
  });
}

void LocalSearchIndex::presentOnWorker(const std::vector<SearchMatch>& matches, const LocalSearchRequest& request,
                                       LocalSearchAnswer& answer) {
  LocalSearchCatalog& catalog = *catalog_;
  PresentedRows rows =
      presentSearchRows(matches, request.library, request.query,
                        catalog.contexts(request.library, request.writingRevision, request.workspaceRevision),
                        tableFor(catalog, request, lookUps(matches, request.wholeRows)), PassagePreviews::excerptAgain,
                        request.wholeRows);
  answer.presented = std::move(rows.rows);
  answer.whole = rows.whole;
}

} // namespace velmora
