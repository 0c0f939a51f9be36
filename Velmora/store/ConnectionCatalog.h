#pragma once
// The rows of a connections popover: one candidate per available piece of
// content at the other end of a connection, titled and searchable as the
// content catalogue's, sorted by title as a reader expects ("Plan 9" before
// "Plan 10", case ignored), equal titles by "b:"/"t:" and id. A thought's
// context line is its own context label; a block's is its thought's title
// with the label. Context labels are worked out only for the thoughts
// listed, so the cost follows the connections, not the library.

#include "Velmora/store/ContentCatalog.h"

#include "core/model/Collection.h"
#include "core/model/ContentRef.h"

#include <vector>

namespace velmora::ConnectionCatalog {

std::vector<ContentCandidate> connected(const ContentRef& ref, const Collection& library);

} // namespace velmora::ConnectionCatalog
