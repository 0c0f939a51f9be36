#pragma once
// Turning a chosen search hit into navigation: a workspace hit opens the
// workspace; a thought or block hit opens the thought that holds it (a
// standalone task opens on the task screen) and, when the hit names a
// passage that is still in that thought, asks the editor to scroll to it
// and cue it. Every refusal is silent: content gone or trashed since it was
// listed opens nothing; a refused leave opens nothing; a passage gone since
// opens the thought without a reveal. GUI thread only.

#include "Velmora/store/SearchMatch.h"

namespace velmora {

class AppStore;
struct OpeningContext;

void openSearchResult(AppStore& store, OpeningContext& context, const SearchMatch& result);

} // namespace velmora
