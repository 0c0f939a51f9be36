#pragma once
// The Library page's order for a blank filter: workspaces by title as a file
// browser orders names (case-insensitive, digits by value), equal titles by
// id; thoughts by the creation date of the thought that holds each row,
// newest first, rows without such a thought last, equal dates by id. Pure;
// runs on the search worker against the searched library value.

#include "Velmora/store/SearchMatch.h"
#include "Velmora/store/SearchScope.h"

#include "core/model/Collection.h"

#include <vector>

namespace velmora {

void orderLibraryRows(std::vector<SearchMatch>& rows, const Collection& library, SearchScope scope);

} // namespace velmora
