/*
 * Builds the rows in two passes over the far ends of a content's connections. The first collects
 * the available ends and the thoughts holding them; the second titles each end and folds its
 * search text. The context labels are worked out in between, because buildFor needs the complete
 * set of thoughts.
 */
#include "Velmora/store/ConnectionCatalog.h"

#include "Velmora/store/DestinationContexts.h"

#include "core/foundation/LocalizedCollation.h"
#include "core/foundation/TextFolding.h"
#include "core/model/Availability.h"
#include "core/model/ReadableText.h"

#include <QSet>

#include <algorithm>

namespace velmora::ConnectionCatalog {

std::vector<ContentCandidate> connected(const ContentRef& ref, const Collection& library) {
  std::vector<ContentRef> others;
  QSet<QString> thoughts;
  for (const auto& [id, connection] : library.connections) {
    const std::optional<ContentRef> other = connection.other(ref);
    if (!other || !isAvailable(library, *other)) continue;
    // A set, so several connected blocks of one thought ask for its label only once.
    if (const Thought* holder = source(library, *other)) thoughts.insert(holder->id);
    others.push_back(*other);
  }
  if (others.empty()) return {};
  const DestinationContexts contexts = DestinationContexts::buildFor(thoughts, library, false);

  std::vector<ContentCandidate> rows;
  rows.reserve(others.size());
  for (const ContentRef& other : others) {
    ContentCandidate row;
    row.ref = other;
    row.title = displayName(library, other);
    if (const Thought* holder = source(library, other)) {
      // A thought without a context label keeps an empty source, while a block still names the
      // thought it belongs to.
      if (other.isBlock()) {
        row.source = contexts.thoughtTitle(holder->id, library);
      } else if (const auto label = contexts.thoughts.constFind(holder->id); label != contexts.thoughts.constEnd()) {
        row.source = *label;
      }
    }
    // The spaces keep neighbouring fields apart: "Plan" and "Home" fold to "plan home", so a
    // search for "planhome" does not match across them.
    row.searchText = foldedForSearch(row.title + QLatin1Char(' ') + row.source.value_or(QString()) + QLatin1Char(' ') +
                                     text(library, other));
    rows.push_back(std::move(row));
  }
  std::ranges::stable_sort(rows, [](const ContentCandidate& p, const ContentCandidate& q) {
    if (p.title != q.title) return localizedStandardCompare(p.title, q.title) < 0;
    return p.id() < q.id();
  });
  return rows;
}

} // namespace velmora::ConnectionCatalog
