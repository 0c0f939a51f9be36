/*
 * Flattens the library into candidate rows and then narrows them. index() orders the live
 * thoughts, works out the context labels once, and emits each thought or its blocks until the
 * limit or a cancel stops it. filter() splits the query into words and tests them against each
 * row's search text; both sides go through foldedForSearch, which is what makes a plain substring
 * test sufficient. withoutConnected() prunes a finished list against the library's connections.
 */
#include "Velmora/store/ContentCatalog.h"

#include "Velmora/store/DestinationContexts.h"

#include "core/foundation/TextFolding.h"
#include "core/foundation/TextOrder.h"
#include "core/model/Availability.h"
#include "core/model/ReadableText.h"

#include <algorithm>

namespace velmora {

namespace {

constexpr int kTitlePreview = 72;
constexpr int kBlockPreview = 160;
const QString kContextSeparator = QStringLiteral(" · ");

bool cancelled(const std::atomic<bool>* cancel) {
  // Relaxed ordering is enough because the flag guards no other data; seeing it late only costs a
  // few more rows. A null pointer means the work cannot be cancelled.
  return cancel && cancel->load(std::memory_order_relaxed);
}

QString titleOf(const Collection& library, const ContentRef& ref) {
  if (std::optional<QString> title = generatedTitle(library, ref)) return *title;
  // The qualification is needed because the local being declared already hides the function of the
  // same name.
  QString preview = velmora::preview(library, ref, kTitlePreview);
  if (!preview.isEmpty()) return preview;
  return QStringLiteral("Untitled thought");
}

QString searchTextOf(const QString& text, const QString& title, const std::optional<QString>& source) {
  return foldedForSearch(text + QLatin1Char(' ') + title + QLatin1Char(' ') + source.value_or(QString()));
}

} // namespace

std::vector<ContentCandidate> ContentCatalog::index(const Collection& library, bool blocks,
                                                    const std::optional<ContentRef>& excluding, std::int64_t limit,
                                                    const std::atomic<bool>* cancel) {
  std::vector<const Thought*> thoughts;
  for (const auto& [id, thought] : library.thoughts)
    if (!thought.trashed) thoughts.push_back(&thought);
  std::ranges::sort(thoughts, [](const Thought* a, const Thought* b) {
    if (a->opened != b->opened) return a->opened > b->opened;
    // Breaking ties by id gives a fixed order, so a limit cuts the list at the same place each
    // time for the same library.
    return textLess(a->id, b->id);
  });
  const DestinationContexts contexts = DestinationContexts::build(library, false);

  std::vector<ContentCandidate> result;
  for (const Thought* thought : thoughts) {
    if (cancelled(cancel)) return result;
    const auto label = contexts.thoughts.constFind(thought->id);
    const std::optional<QString> context = label != contexts.thoughts.constEnd() ? std::optional(*label) : std::nullopt;

    std::vector<ContentRef> offered;
    std::optional<QString> source = context;
    if (blocks) {
      QString thoughtTitle = titleOf(library, ContentRef::thought(thought->id));
      // A thought titled "Plans" with the label "Home" gives its blocks the source "Plans · Home";
      // without a label it is just "Plans".
      if (context) thoughtTitle += kContextSeparator + *context;
      source = std::move(thoughtTitle);
      offered.reserve(thought->blocks.size());
      for (const QString& blockID : thought->blocks) offered.push_back(ContentRef::block(blockID));
    } else {
      offered.push_back(ContentRef::thought(thought->id));
    }

    for (const ContentRef& ref : offered) {
      if (excluding && *excluding == ref) continue;
      if (!isAvailable(library, ref)) continue;
      if (cancelled(cancel)) return result;
      // Empty blocks are left out, whereas an empty thought stays in the list under the fallback
      // title.
      if (blocks && preview(library, ref, kBlockPreview).isEmpty()) continue;
      QString title = titleOf(library, ref);
      QString search = searchTextOf(text(library, ref), title, source);
      // `source` is copied, not moved, because the remaining blocks of this thought use it too.
      result.push_back(ContentCandidate{ref, std::move(title), source, std::move(search)});
      if (std::int64_t(result.size()) >= limit) return result;
    }
  }
  return result;
}

std::vector<QString> ContentCatalog::queryWords(QStringView query) {
  const QString folded = foldedForSearch(query);
  std::vector<QString> words;
  qsizetype start = -1;
  // Runs one step past the end, where the end counts as a space, so the last word is closed like
  // the others. For "to  do" the words are cut at i = 2 and i = 6, and the second space adds no
  // empty word.
  for (qsizetype i = 0; i <= folded.size(); ++i) {
    // Line and paragraph separators count as white space, as do tabs.
    const bool space = i == folded.size() || folded.at(i).isSpace();
    if (space && start >= 0) {
      words.push_back(folded.mid(start, i - start));
      start = -1;
    } else if (!space && start < 0) {
      start = i;
    }
  }
  return words;
}

bool ContentCatalog::matchesWords(const ContentCandidate& candidate, const std::vector<QString>& words) {
  // Words match anywhere, so "art" finds "party", and their order does not matter.
  return std::ranges::all_of(words, [&](const QString& word) { return candidate.searchText.contains(word); });
}

std::vector<ContentCandidate> ContentCatalog::filter(const std::vector<ContentCandidate>& items, QStringView query,
                                                     const std::atomic<bool>* cancel) {
  const std::vector<QString> words = queryWords(query);
  if (words.empty()) return items;
  std::vector<ContentCandidate> matches;
  for (const ContentCandidate& candidate : items) {
    if (cancelled(cancel)) return matches;
    if (matchesWords(candidate, words)) matches.push_back(candidate);
  }
  return matches;
}

std::vector<ContentCandidate> ContentCatalog::withoutConnected(std::vector<ContentCandidate> items,
                                                               const Collection& library,
                                                               const ContentRef& connecting) {
  std::erase_if(items, [&](const ContentCandidate& candidate) {
    // The connection's id is derived from the two references, so each candidate costs one lookup
    // instead of a scan of all connections.
    return candidate.ref == connecting ||
           library.connections.contains(Connection::idBetween(connecting, candidate.ref));
  });
  return items;
}

} // namespace velmora
