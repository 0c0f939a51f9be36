#include "Velmora/library/SearchPresentation.h"

#include "Velmora/library/SearchExcerpts.h"
#include "Velmora/library/SearchPassages.h"
#include "Velmora/pickers/MentionFolding.h"

#include "core/model/ReadableText.h"

#include <QSet>

#include <algorithm>
#include <unordered_set>

namespace velmora {

namespace {

constexpr int kPresentedPreviewLimit = 72;

const QString& untitledThought() {
  static const QString text = QStringLiteral("Untitled thought");
  return text;
}

std::optional<QString> labelOf(const QHash<QString, QString>& labels, const QString& id) {
  const auto found = labels.constFind(id);
  return found == labels.cend() ? std::nullopt : std::optional(*found);
}

// The availability questions, answered by the table when there is one.
struct Owners {
  const Collection& library;
  const AvailabilityTable* table;

  bool available(const ContentRef& ref) const { return table ? table->isAvailable(ref) : isAvailable(library, ref); }
  // `thought` is the thought of a thought reference, already looked up.
  const Thought* owner(const ContentRef& ref, const Thought* thought) const {
    if (ref.isThought()) return thought;
    return table ? table->source(ref) : source(library, ref);
  }
};

std::optional<SearchMatch> presentWorkspace(SearchMatch match, const Collection& library,
                                            const DestinationContexts& contexts) {
  const Workspace* workspace = library.workspaces.find(*match.workspaceID);
  if (!workspace || !workspace->saved || workspace->trashed) return std::nullopt;
  match.title = workspace->title;
  match.context = labelOf(contexts.workspaces, workspace->id);
  return match;
}

std::optional<SearchMatch> presentTask(SearchMatch match, const Block& block, const Collection& library) {
  match.title = plainText(library, block);
  match.preview = block.checked ? QStringLiteral("Completed task") : QStringLiteral("Task");
  match.isContentPreview = false;
  match.passageID.reset();
  match.context.reset();
  return match;
}

// The excerpt of a passage's readable text; a common block reads as its own
// text, so the block is not read again as content.
QString passageExcerpt(const Collection& library, const QString& passage, const SearchExcerpts& excerpts) {
  const Block* block = library.blocks.find(passage);
  if (block && SearchExcerpts::commonBlock(*block)) return excerpts.of(block->text);
  return excerpts.of(text(library, ContentRef::block(passage)));
}

// What placing a pending hit needs of the query, made for the first one.
struct Placing {
  PassageNeedles needles;
  SearchExcerpts bodyExcerpts;

  explicit Placing(QStringView query) : needles(query), bodyExcerpts(needles.folded.text) {}
};

// A pending thought hit placed as the search places it: a writing hit at its
// passage with that passage's excerpt; a title hit, or one no shown block
// holds, with its thought's text around the query.
void place(SearchMatch& shown, const Thought& thought, const Collection& library, const Placing& placing,
           const SearchExcerpts& passageExcerpts) {
  shown.passagePending = false;
  if (shown.score < 2.0 && !placing.needles.folded.words.empty()) {
    const ThoughtPassages passages = ThoughtPassages::of(library, thought);
    const std::size_t at = passages.passageFor(placing.needles);
    if (at != ThoughtPassages::none) {
      shown.passageID = passages.shown[at].id;
      shown.preview = passageExcerpt(library, *shown.passageID, passageExcerpts);
      return;
    }
  }
  shown.preview = placing.bodyExcerpts.of(text(library, ContentRef::thought(thought.id)));
}

} // namespace

PresentedRows presentSearchRows(const std::vector<SearchMatch>& matches, const Collection& library, QStringView query,
                                const DestinationContexts& contexts, const AvailabilityTable* availability,
                                PassagePreviews previews, std::size_t wholeRows) {
  const Owners owners{library, availability};
  const bool fresh = previews != PassagePreviews::excerptAgain;
  // Where the first writing row left listed only stands, among the writing.
  std::optional<std::size_t> firstListed;
  // Every row goes straight into the answer, sized once for every hit: a
  // common word brings thousands, and growing or joining lists moves them
  // all. The workspaces' rows come first, so they are presented first.
  std::vector<SearchMatch> rows;
  rows.reserve(matches.size());
  // The ids kept so far, one set per kind ("w:", "b:" and "t:" ids): the
  // raw ids need no prefixed copies.
  QSet<QString> keptWorkspaces;
  for (const SearchMatch& match : matches) {
    if (!match.workspaceID) continue;
    const QString& id = *match.workspaceID;
    if (keptWorkspaces.contains(id)) continue;
    if (std::optional<SearchMatch> shown = presentWorkspace(match, library, contexts)) {
      keptWorkspaces.insert(id);
      rows.push_back(std::move(*shown));
    }
  }
  const std::size_t workspaceRows = rows.size();
  // The writing rows so far.
  const auto writing = [&] { return rows.size() - workspaceRows; };
  QSet<QString> keptTasks;
  // A thought is kept by its record in `library`: one id, one record, and a
  // pointer hashes for free.
  std::unordered_set<const Thought*> keptThoughts;
  keptThoughts.reserve(matches.size());
  const SearchExcerpts excerpts(query);
  std::optional<Placing> placing;
  for (const SearchMatch& match : matches) {
    if (match.workspaceID || !match.ref) continue;
    const ContentRef& ref = *match.ref;
    // A row listed only, of a thought hit the search has just made over this
    // value: its thought is there, out of the Trash and hit once (one
    // document a thought), so it is listed as it came, without a look-up.
    if (fresh && match.passagePending && ref.isThought() && writing() >= wholeRows) {
      if (!firstListed) firstListed = writing();
      rows.push_back(match);
      continue;
    }
    // A thought is looked up once: available when it is there and not trashed.
    const Thought* availableThought = ref.isThought() ? library.thoughts.find(ref.rawID) : nullptr;
    const bool available = ref.isThought() ? availableThought && !availableThought->trashed : owners.available(ref);
    if (ref.isBlock() && available) {
      const Block* block = library.blocks.find(ref.rawID);
      if (block && block->task && block->task->standalone) {
        const QString& id = ref.rawID;
        if (!keptTasks.contains(id)) {
          keptTasks.insert(id);
          rows.push_back(*presentTask(match, *block, library));
        }
        continue;
      }
    }
    if (!available) continue;
    const Thought* thought = owners.owner(ref, availableThought);
    if (!thought) continue;
    std::optional<QString> passage = match.passageID;
    if (!passage && ref.isBlock()) passage = ref.rawID;
    // A thought hit the search has just made over this value found its
    // passage among that thought's blocks: no need to look for it there.
    const bool listed = fresh && ref.isThought() && passage;
    if (passage && ((!listed && std::ranges::find(thought->blocks, *passage) == thought->blocks.end()) ||
                    !owners.available(ContentRef::block(*passage))))
      continue;
    // A block's owner may come from the table: its record in `library` is the key.
    const Thought* record = ref.isThought() ? thought : library.thoughts.find(thought->id);
    if (!keptThoughts.insert(record ? record : thought).second) continue;

    SearchMatch shown = match;
    const ContentRef thoughtRef = ContentRef::thought(thought->id);
    shown.ref = thoughtRef;
    shown.passageID = passage;
    if (writing() >= wholeRows) {
      if (!firstListed) firstListed = writing();
      rows.push_back(std::move(shown));
      continue;
    }
    if (match.passagePending && ref.isThought()) {
      if (!placing) placing.emplace(query);
      place(shown, *thought, library, *placing, excerpts);
    } else {
      const bool excerpted = previews == PassagePreviews::current && passage && match.passageID == passage;
      if (passage && !excerpted) shown.preview = passageExcerpt(library, *passage, excerpts);
    }
    // A thought hit the search has just made over this value carries its
    // generated title already (or says it has none).
    const bool titled = fresh && match.ref == thoughtRef;
    const std::optional<QString> title = titled ? (match.isContentPreview ? std::nullopt : std::optional(match.title))
                                                : generatedTitle(library, thoughtRef);
    shown.isContentPreview = !title;
    if (title) {
      shown.title = *title;
    } else if (!shown.preview.isEmpty()) {
      shown.title = shown.preview;
    } else {
      const QString preview = velmora::preview(library, thoughtRef, kPresentedPreviewLimit);
      shown.title = preview.isEmpty() ? untitledThought() : preview;
    }
    shown.context = labelOf(contexts.thoughts, thought->id);
    rows.push_back(std::move(shown));
  }
  // Task rows are whole wherever they stand (presenting one again changes
  // nothing): the whole rows end where the first listed one stands.
  PresentedRows presented;
  presented.whole = workspaceRows + firstListed.value_or(writing());
  presented.rows = std::move(rows);
  return presented;
}

std::vector<SearchMatch> presentSearchResults(const std::vector<SearchMatch>& matches, const Collection& library,
                                              QStringView query, const DestinationContexts& contexts,
                                              const AvailabilityTable* availability, PassagePreviews previews) {
  return presentSearchRows(matches, library, query, contexts, availability, previews, kEveryRow).rows;
}

std::vector<SearchMatch> mergeSearchMatches(std::vector<SearchMatch> local, const std::vector<SearchMatch>& semantic,
                                            SearchScope scope) {
  for (const SearchMatch& match : semantic) {
    const bool workspace = match.workspaceID.has_value();
    if (scope == SearchScope::all || (scope == SearchScope::thoughts && !workspace) ||
        (scope == SearchScope::workspaces && workspace))
      local.push_back(match);
  }
  return local;
}

} // namespace velmora
