#pragma once
// Turning hits into the rows a result list shows, checked against one
// library value: hits whose content is gone, trashed or unsaved are
// dropped; titles, previews and context labels are refreshed; a standalone
// task becomes a task row ("Task" or "Completed task"); every other writing
// hit becomes its thought, with an excerpt of its passage for the query;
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

#include <vector>

namespace velmora {

// Whether the hits are what the local search has just found for the query
// in this very library value: then a hit with a passage already carries
// that passage's excerpt, and a thought hit its thought's generated title
// (or, as a content preview, says there is none), and neither is made again.
enum class PassagePreviews { excerptAgain, current };

// `availability`, when given, must be the table of `library`.
std::vector<SearchMatch> presentSearchResults(const std::vector<SearchMatch>& matches, const Collection& library,
                                              QStringView query, const DestinationContexts& contexts,
                                              const AvailabilityTable* availability = nullptr,
                                              PassagePreviews previews = PassagePreviews::excerptAgain);

// The local hits, then the hits by meaning that fit the scope (everything;
// writing only; workspaces only). Neither sorted nor de-duplicated.
std::vector<SearchMatch> mergeSearchMatches(std::vector<SearchMatch> local, const std::vector<SearchMatch>& semantic,
                                            SearchScope scope);

} // namespace velmora
