#include "Velmora/store/ActivityRecording.h"

#include "Velmora/store/AppStore.h"

#include "core/foundation/Identifiers.h"
#include "core/model/ReadableText.h"

namespace velmora {

namespace {

// The title the event carries; none when the target is not in the library.
std::optional<QString> currentTitle(const Collection& library, const ActivityTarget& target) {
  switch (target.kind) {
  case ActivityTarget::Kind::workspace:
    if (const Workspace* workspace = library.workspaces.find(target.rawID)) return workspace->title;
    return std::nullopt;
  case ActivityTarget::Kind::thought:
    if (!library.thoughts.contains(target.rawID)) return std::nullopt;
    return displayName(library, ContentRef::thought(target.rawID));
  case ActivityTarget::Kind::task:
    if (!library.blocks.contains(target.rawID)) return std::nullopt;
    return displayName(library, ContentRef::block(target.rawID));
  case ActivityTarget::Kind::imported:
    return std::nullopt;
  }
  return std::nullopt;
}

} // namespace

void recordActivity(AppStore& store, const ActivityTarget& target, ActivityKind kind) {
  if (store.readOnly() || !store.archive().activity) return;
  const std::optional<QString> title = currentTitle(store.archive().collection, target);
  if (!title) return;
  Archive next = store.archive();
  store.neighbours().activity().recordEvent(*next.activity, target, kind, *title, newIdentifier(),
                                            store.activityDeviceID(), store.clock().now());
  if (next.activity == store.archive().activity) return;
  store.setArchive(std::move(next));
}

} // namespace velmora
