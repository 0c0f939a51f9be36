#include "core/model/Collection.h"
#include "core/sync/SyncFullProjection.h"
#include "core/sync/SyncRebuild.h"
#include "core/sync/SyncReplica.h"

namespace velmora {

std::expected<Collection, SyncError> SyncReplica::project(const Collection& local, const PartRunner& runner) {
  const Texts visible = visibleValues();
  auto rebuilt = SyncProjection::collection(visible, local, runner);
  if (!rebuilt) return std::unexpected(rebuilt.error());
  // Projected over the visible values, so positions they hold are kept.
  auto projected = SyncProjection::entities(*rebuilt, visible);
  if (!projected) return std::unexpected(projected.error());
  baseline = std::move(*projected);
  return std::move(*rebuilt);
}

} // namespace velmora
