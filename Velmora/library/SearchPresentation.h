#pragma once
// Turning hits into the rows a result list shows, checked against one
// library value: hits whose content is gone, trashed or unsaved are
// dropped; titles, previews and context labels are refreshed; a standalone
// task becomes a task row ("Task" or "Completed task"); every other writing
// hit becomes its thought, with an excerpt of its passage for the query (a
// pending hit's passage is found when its row is made whole);
// each id is kept once, at its first place; workspaces come first, each
// group in the given order.
//
// Pure: it runs on the search worker for large lists (with the availability
// table of that library value) and on the GUI thread for short ones.

#include "Velmora/store/DestinationContexts.h"
#include "Velmora/store/SearchMatch.h"
#include "Velmora/store/SearchScope.h"

#include "core/model/Availability.h"

#include <QStringView>

#include <cstddef>
#include <limits>
#include <vector>

namespace velmora {

// Whether the hits are what the local search has just found for the query
// in this very library value: then a thought hit's passage is one of that
// thought's blocks and the hit carries its thought's generated title (or, as
// a content preview, says there is none), neither made again; `current`
// hits also carry their passage's excerpt, `found` ones not yet.
enum class PassagePreviews { excerptAgain, current, found };

// Whether the local search excerpts the passages it finds, or leaves that to
// the presentation of the rows a list shows.
enum class PassageExcerpts { now, later };

inline constexpr std::size_t kEveryRow = std::numeric_limits<std::size_t>::max();

// The rows of a list, of which the first `whole` are whole; the others are
// listed only: their count, order, ids and scores are final, the rest
// (passage, title, preview, context) is what the hit carried. Presenting such a
// row again (excerptAgain, same library value) makes it whole, as it would
// have been made in the first place.
struct PresentedRows {
  std::vector<SearchMatch> rows;
  std::size_t whole = 0;
};

// `availability`, when given, must be the table of `library`. Workspace and
// task rows are always whole; of the writing rows, the first `wholeRows`.
PresentedRows presentSearchRows(const std::vector<SearchMatch>& matches, const Collection& library, QStringView query,
                                const DestinationContexts& contexts, const AvailabilityTable* availability,
                                PassagePreviews previews, std::size_t wholeRows);

// Every row whole.
std::vector<SearchMatch> presentSearchResults(const std::vector<SearchMatch>& matches, const Collection& library,
                                              QStringView query, const DestinationContexts& contexts,
                                              const AvailabilityTable* availability = nullptr,
                                              PassagePreviews previews = PassagePreviews::excerptAgain);

// The local hits, then the hits by meaning that fit the scope (everything;
// writing only; workspaces only). Neither sorted nor de-duplicated.
std::vector<SearchMatch> mergeSearchMatches(std::vector<SearchMatch> local, const std::vector<SearchMatch>& semantic,
                                            SearchScope scope);

} // namespace velmora
