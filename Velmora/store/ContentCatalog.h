#pragma once
// The searchable lists of writing that the content picker and the
// connections popover offer: one candidate per available thought, or per
// available non-empty block, with a display title, the context it comes
// from, and a folded search text.
//
// index() walks the live thoughts most recently opened first (equal dates by
// id), titling each candidate by its generated title, else its 72-character
// preview, else "Untitled thought". A thought's context is its context label;
// a block's is its thought's title, then " · " and the label. The search
// text folds (case and diacritics, the foundation's folding) the writing's
// text, the title and the context together, so a word found only in a title
// or a context label still matches.
//
// filter() keeps the candidates whose search text contains every folded
// word of the query, in their order; a query without words keeps them all.
//
// Both are pure functions of their arguments and run on any thread; both
// poll `cancel` and then return what they have so far.

#include "core/model/Collection.h"
#include "core/model/ContentRef.h"

#include <QString>
#include <QStringView>

#include <atomic>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace velmora {

struct ContentCandidate {
  ContentRef ref;
  QString title;
  std::optional<QString> source;
  QString searchText;

  // The row id in lists: the reference's text form.
  QString id() const { return ref.id(); }
  friend bool operator==(const ContentCandidate&, const ContentCandidate&) = default;
};

namespace ContentCatalog {

inline constexpr std::int64_t kUnlimited = std::numeric_limits<std::int64_t>::max();

std::vector<ContentCandidate> index(const Collection& library, bool blocks, const std::optional<ContentRef>& excluding,
                                    std::int64_t limit, const std::atomic<bool>* cancel = nullptr);
std::vector<ContentCandidate> filter(const std::vector<ContentCandidate>& items, QStringView query,
                                     const std::atomic<bool>* cancel = nullptr);
// The folded words of a query (split at any white space).
std::vector<QString> queryWords(QStringView query);
// Whether the search text holds every word.
bool matchesWords(const ContentCandidate& candidate, const std::vector<QString>& words);
// Without the candidate `connecting` itself and every candidate already
// connected to it (by hand or by written references).
std::vector<ContentCandidate> withoutConnected(std::vector<ContentCandidate> items, const Collection& library,
                                               const ContentRef& connecting);

} // namespace ContentCatalog

} // namespace velmora
