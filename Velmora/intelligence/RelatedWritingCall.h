#pragma once
// The related-writing call: search by meaning with the workspace's query,
// the request prepared on a worker from a copy of the library, one
// structured answer, and its answers checked on the worker against that same
// copy. No candidates: an empty list, and nothing is sent. Failures of the
// key, the search and the service come back as they are; a cancelled token
// ends the call with the cancellation.

#include "Velmora/intelligence/CancelToken.h"
#include "Velmora/intelligence/ModelError.h"
#include "Velmora/intelligence/SuggestionWorkspaceContext.h"
#include "Velmora/store/CanvasSuggestions.h"

#include "core/foundation/Pending.h"
#include "core/model/Collection.h"
#include "core/model/Workspace.h"

#include <memory>
#include <vector>

namespace velmora {

class Intelligence;
class TaskQueue;

namespace RelatedWritingCall {

Pending<ModelResult<std::vector<Suggestion>>> suggestions(Intelligence& intelligence, Collection library,
                                                          const Workspace& workspace,
                                                          const SuggestionWorkspaceContext& context,
                                                          std::shared_ptr<TaskQueue> worker,
                                                          const CancelToken& token = {});

// Finishes once the index is not being prepared (at once when it is not), so
// a search sees the latest writing.
Pending<void> preparationSettled(Intelligence& intelligence);

} // namespace RelatedWritingCall

} // namespace velmora
