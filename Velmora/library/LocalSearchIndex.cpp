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
#include <cstring>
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

// A block a thought shows (listed, with a record, not in the Trash): where
// its fold lies in its thought's buffer, and its fold as it is when it holds
// surrogates, which UTF-8 would not keep whole.
struct LocalSearchPassageText {
  QString id;
  std::size_t begin = 0;
  std::size_t end = 0;
  QString foldedWide;
  // What an excerpt is cut from: the block's own text when it is all common
  // letters (no table, no media, no chips, so its fold is the fold of this
  // text too); otherwise its readable text, read the first time it is
  // excerpted.
  std::optional<QString> readable;
  bool common = false;
  // Every unit below U+0080: each folds to one byte.
  bool ascii = false;
};

// A thought's shown blocks in list order, their folds as UTF-8 one after
// another (each followed by a NUL) in one buffer, where finding the first
// block that holds a needle is one byte search.
struct LocalSearchThoughtPassages {
  std::vector<LocalSearchPassageText> shown;
  std::string folded;
  bool wide = false; // some block's fold holds surrogates

  static constexpr std::size_t none = std::numeric_limits<std::size_t>::max();

  // The place in `shown` of the first block whose fold holds `needle`.
  std::size_t firstHolding(const std::string& needle, const QString& wideNeedle, bool wideQuery) const {
    if (wide || wideQuery) {
      for (std::size_t i = 0; i < shown.size(); ++i)
        if (holdsWide(shown[i], needle, wideNeedle, wideQuery)) return i;
      return none;
    }
    std::size_t from = 0;
    std::size_t block = 0;
    while (from < folded.size() && block < shown.size()) {
      const void* found = memmem(folded.data() + from, folded.size() - from, needle.data(), needle.size());
      if (!found) return none;
      const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - folded.data());
      while (shown[block].end < at) ++block;
      if (at + needle.size() <= shown[block].end) return block;
      from = at + 1; // across the block's end: look on
    }
    return none;
  }

  std::string_view foldOf(const LocalSearchPassageText& passage) const {
    return std::string_view(folded).substr(passage.begin, passage.end - passage.begin);
  }

private:
  bool holdsWide(const LocalSearchPassageText& passage, const std::string& needle, const QString& wideNeedle,
                 bool wideQuery) const {
    if (!passage.foldedWide.isNull()) return passage.foldedWide.contains(wideNeedle);
    const std::string_view fold = foldOf(passage);
    if (wideQuery) return QString::fromUtf8(fold.data(), static_cast<qsizetype>(fold.size())).contains(wideNeedle);
    return needle.size() <= fold.size() && memmem(fold.data(), fold.size(), needle.data(), needle.size());
  }
};

namespace {

bool hasSurrogates(QStringView text) {
  return std::ranges::any_of(text, [](QChar unit) { return unit.isSurrogate(); });
}

bool isAscii(QStringView text) {
  return std::ranges::all_of(text, [](QChar unit) { return unit.unicode() < 0x80; });
}

Letters lettersOf(QStringView text) {
  if (!SearchExcerpts::common(text)) return Letters::other;
  return isAscii(text) ? Letters::ascii : Letters::common;
}

LocalSearchThoughtPassages passageTextsOf(const Collection& library, const Thought& thought) {
  LocalSearchThoughtPassages passages;
  passages.shown.reserve(thought.blocks.size());
  for (const QString& id : thought.blocks) {
    if (library.trashBlocks.contains(id)) continue;
    const Block* block = library.blocks.find(id);
    if (!block) continue;
    LocalSearchPassageText passage;
    passage.id = id;
    const QString foldedText = foldedForMention(plainText(*block));
    passage.begin = passages.folded.size();
    passages.folded += foldedText.toStdString();
    passage.end = passages.folded.size();
    passages.folded.push_back('\0');
    if (hasSurrogates(foldedText)) {
      passage.foldedWide = foldedText;
      passages.wide = true;
    }
    passage.common = SearchExcerpts::commonBlock(*block);
    if (passage.common) {
      passage.readable = block->text;
      passage.ascii = isAscii(block->text);
    }
    passages.shown.push_back(std::move(passage));
  }
  return passages;
}

} // namespace

FoldedQuery FoldedQuery::of(QStringView query) {
  FoldedQuery folded{foldedForMention(query.trimmed()), {}};
  qsizetype start = -1;
  const QString& text = folded.text;
  for (qsizetype i = 0; i <= text.size(); ++i) {
    const bool space = i == text.size() || text[i].isSpace();
    if (space && start >= 0) {
      folded.words.push_back(text.mid(start, i - start));
      start = -1;
    } else if (!space && start < 0) {
      start = i;
    }
  }
  return folded;
}

// What one writing revision keeps: each part made on first use.
struct LocalSearchCatalog::Revision {
  std::int64_t writing = 0;
  std::optional<ThoughtMentionIndex> thoughts;
  std::optional<AvailabilityTable> availability;
  std::optional<std::vector<LocalSearchTask>> tasks;
  // By the thought's place in the catalogue: its shown blocks in list
  // order, made the first time a search looks for a passage in it.
  std::vector<std::optional<LocalSearchThoughtPassages>> passageTexts;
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
    contexts_ = DestinationContexts::build(library, false);
    contextRevisions_ = revisions;
  }
  return *contexts_;
}

bool LocalSearchCatalog::prepare(const Collection& library, std::int64_t writingRevision,
                                 const std::atomic<bool>* cancel) {
  follow(library, writingRevision);
  Revision& revision = *revision_;
  if (revision.thoughts) return true;
  std::optional<ThoughtMentionIndex> built = ThoughtMentionIndex::build(library, std::nullopt, cancel, ThreadedParts());
  if (!built || stopped(cancel)) return false;
  revision.thoughts = std::move(built);
  ++builds_;
  return true;
}

std::optional<std::vector<SearchMatch>>
LocalSearchCatalog::search(QStringView query, SearchScope scope, const Collection& library,
                           std::int64_t writingRevision, const std::atomic<bool>* cancel, PassageExcerpts excerpts) {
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

  if (!prepare(library, writingRevision, cancel)) return std::nullopt;
  Revision& revision = *revision_;
  constexpr qsizetype kEvery = std::numeric_limits<qsizetype>::max();
  // Hits come without excerpts: most get their passage's, made below; the
  // others get their body's.
  std::vector<const MentionDocument*> documents;
  std::optional<std::vector<SearchMatch>> thoughts =
      revision.thoughts->search(query, library, kEvery, kEvery, cancel, documents);
  if (!thoughts) return std::nullopt;
  const bool excerpted = documents.size() != thoughts->size();
  // The folded query and words as UTF-8, for the byte search; a query with
  // surrogates is looked for as it is.
  const bool wide = hasSurrogates(folded.text);
  const std::string query8 = folded.text.toStdString();
  std::vector<std::string> words8;
  for (const QString& word : folded.words) words8.push_back(word.toStdString());
  const QString foldedTrimmed = excerpted ? QString() : foldedForMention(query.trimmed());
  const std::vector<MentionDocument>& catalogued = revision.thoughts->documents();
  if (!excerpted && revision.passageTexts.size() != catalogued.size()) revision.passageTexts.resize(catalogued.size());

  const SearchExcerpts passageExcerpts(query);
  const SearchExcerpts bodyExcerpts(foldedTrimmed);
  for (std::size_t at = 0; at < thoughts->size(); ++at) {
    SearchMatch& match = (*thoughts)[at];
    if (stopped(cancel)) return std::nullopt;
    const auto bodyExcerpt = [&] {
      if (excerpted) return;
      // The catalogue keeps the body's fold, the context label after it.
      const MentionDocument& document = *documents[at];
      const std::size_t place = static_cast<std::size_t>(&document - catalogued.data());
      if (revision.bodyLetters.size() != catalogued.size())
        revision.bodyLetters.assign(catalogued.size(), Letters::unknown);
      Letters& letters = revision.bodyLetters[place];
      const QString body = ThoughtMentionIndex::body(document, library);
      if (letters == Letters::unknown) letters = lettersOf(body);
      match.preview = letters == Letters::other
                          ? bodyExcerpts.of(body)
                          : bodyExcerpts.ofCommon(body, document.foldedBody, letters == Letters::ascii);
    };
    // (A query with words always brings each hit's document.)
    if (folded.words.empty() || match.score >= 2.0 || !match.ref || excerpted) {
      bodyExcerpt();
      continue;
    }
    // The hit lies in the writing: the first visible block holding the
    // whole query, else the first holding any of its words.
    std::optional<LocalSearchThoughtPassages>& texts =
        revision.passageTexts[static_cast<std::size_t>(documents[at] - catalogued.data())];
    if (!texts) {
      const Thought* thought = library.thoughts.find(match.ref->rawID);
      if (!thought) {
        bodyExcerpt();
        continue;
      }
      texts = passageTextsOf(library, *thought);
    }
    // The first block holding the whole query, else the first holding any
    // of its words.
    std::size_t place = texts->firstHolding(query8, folded.text, wide);
    if (place == LocalSearchThoughtPassages::none)
      for (std::size_t w = 0; w < words8.size(); ++w)
        place = std::min(place, texts->firstHolding(words8[w], folded.words[w], wide));
    if (place == LocalSearchThoughtPassages::none) {
      bodyExcerpt();
      continue;
    }
    LocalSearchPassageText* passage = &texts->shown[place];
    match.passageID = passage->id;
    if (excerpts == PassageExcerpts::later) continue;
    if (!passage->readable) passage->readable = text(library, ContentRef::block(passage->id));
    match.preview = passage->common ? passageExcerpts.ofCommon(*passage->readable,
                                                               std::string_view(texts->folded).substr(passage->begin),
                                                               passage->ascii)
                                    : passageExcerpts.of(*passage->readable);
  }
  found.insert(found.end(), std::make_move_iterator(thoughts->begin()), std::make_move_iterator(thoughts->end()));

  if (scope == SearchScope::all) {
    if (!revision.tasks) {
      const AvailabilityTable& table = availability(library, writingRevision);
      std::vector<LocalSearchTask> tasks;
      library.blocks.forEach([&](const QString& id, const Block& block) {
        if (!block.task || !block.task->standalone || !table.isAvailable(ContentRef::block(id))) return;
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

void LocalSearchIndex::prepare(const Collection& library, std::int64_t writingRevision) {
  stopPreparing();
  preparing_ = std::make_shared<std::atomic<bool>>(false);
  preparedRevision_ = writingRevision;
  worker_->post([this, library, writingRevision, cancel = preparing_] {
    if (closing_ || stopped(cancel.get())) return;
    catalog_->prepare(library, writingRevision, cancel.get());
    builds_ = catalog_->builds();
  });
}

Pending<LocalSearchResult> LocalSearchIndex::search(LocalSearchRequest request) {
  // A preparation for another revision would only make the search wait.
  if (preparing_ && preparedRevision_ != request.writingRevision) preparing_->store(true);
  return runOnQueue(*worker_, [this, request = std::move(request)]() -> LocalSearchResult {
    auto result = std::make_shared<LocalSearchAnswer>();
    LocalSearchAnswer& answer = *result;
    const std::atomic<bool>* cancel = request.cancel.get();
    if (closing_ || stopped(cancel)) return result;
    LocalSearchCatalog& catalog = *catalog_;
    // Rows arranged afterwards are all made whole.
    const bool allWhole = request.wholeRows == kEveryRow || request.arrange;
    answer.matches = catalog.search(request.query, request.scope, request.library, request.writingRevision, cancel,
                                    allWhole ? PassageExcerpts::now : PassageExcerpts::later);
    builds_ = catalog.builds();
    if (!answer.matches || closing_ || stopped(cancel)) {
      answer.matches.reset();
      return result;
    }
    // The hits were just found over this very value (and excerpted at their
    // passages unless only some rows are made whole now).
    PresentedRows rows = presentSearchRows(
        *answer.matches, request.library, request.query,
        catalog.contexts(request.library, request.writingRevision, request.workspaceRevision),
        &catalog.availability(request.library, request.writingRevision),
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
    LocalSearchCatalog& catalog = *catalog_;
    answer.presented =
        presentSearchResults(matches, request.library, request.query,
                             catalog.contexts(request.library, request.writingRevision, request.workspaceRevision),
                             &catalog.availability(request.library, request.writingRevision));
    answer.matches = std::move(matches);
    return result;
  });
}

} // namespace velmora
