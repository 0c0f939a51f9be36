#include "Velmora/store/StoreViewports.h"

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// A reading or fold key names a thought ("t:") or, for any other prefix, the
// block whose id follows the first two characters.
bool keyExists(const Collection& library, const QString& key) {
  if (key.startsWith(QLatin1String("t:"))) return library.thoughts.contains(key.mid(2));
  return library.blocks.contains(key.mid(2));
}

// Drops entries of content that no longer exists. Costs one look-up per
// entry; the maps are rebuilt only when something was dropped.
template <class Map>
Map existingOnly(const Map& entries, const Collection& library) {
  Map kept = entries;
  for (const auto& [key, value] : entries)
    if (!keyExists(library, key)) kept.remove(key);
  return kept;
}

LibraryPresentation cleaned(const LibraryPresentation& presentation, const Collection& library) {
  LibraryPresentation result;
  result.reading = existingOnly(presentation.reading, library);
  if (presentation.foldedBlocks) result.foldedBlocks = existingOnly(*presentation.foldedBlocks, library);
  for (const auto& [id, position] : presentation.workspaces)
    if (library.workspaces.contains(id)) result.workspaces.emplace(id, position);
  for (const QString& id : presentation.visitedCanvases)
    if (library.workspaces.contains(id)) result.visitedCanvases.insert(id);
  return result;
}

} // namespace

StoreViewports StoreViewports::from(const Archive& archive) {
  StoreViewports viewports;
  viewports.presentation_ = archive.presentation.value_or(LibraryPresentation{});
  // A NaN zoom or pan counts as moved.
  for (const auto& [id, workspace] : archive.collection.workspaces)
    if (!(workspace.zoom == 1.0) || !(workspace.panX == 0) || !(workspace.panY == 0))
      viewports.presentation_.visitedCanvases.insert(id);
  return viewports;
}

bool StoreViewports::rememberReadingPosition(const ContentRef& ref, const ReadingPosition& position) {
  const QString key = ref.id();
  if (const ReadingPosition* stored = presentation_.reading.find(key); stored && *stored == position) return false;
  presentation_.reading.set(key, position);
  return true;
}

void StoreViewports::rememberCard(const QString& workspaceID, std::optional<ContentRef> card) {
  presentation_.workspaces[workspaceID] = WorkspacePosition{std::move(card)};
}

CanvasViewport StoreViewports::canvasCamera(const Workspace& workspace) {
  // A camera holds finite values only, so nothing else can reach a record
  // when it is written back. A zoom that is not a positive number counts as
  // actual size: a zoom of 0 would map every view point to infinity. A huge
  // pan is held within a million points.
  constexpr double largestPan = 1e6;
  CanvasViewport start;
  if (std::isfinite(workspace.zoom) && workspace.zoom > 0)
    start.zoom = std::clamp(workspace.zoom, CanvasViewport::kMinimumZoom, CanvasViewport::kMaximumZoom);
  if (std::isfinite(workspace.panX)) start.x = std::clamp(workspace.panX, -largestPan, largestPan);
  if (std::isfinite(workspace.panY)) start.y = std::clamp(workspace.panY, -largestPan, largestPan);
  auto [camera, created] = cameras_.try_emplace(workspace.id, start);
  return camera->second;
}

std::optional<CanvasViewport> StoreViewports::canvasViewport(const QString& workspaceID) const {
  const auto found = cameras_.find(workspaceID);
  if (found == cameras_.end()) return std::nullopt;
  return found->second;
}

bool StoreViewports::moveCanvasCamera(const QString& workspaceID, CanvasViewport viewport) {
  if (!std::isfinite(viewport.zoom) || !std::isfinite(viewport.x) || !std::isfinite(viewport.y)) return false;
  viewport.zoom = std::clamp(viewport.zoom, CanvasViewport::kMinimumZoom, CanvasViewport::kMaximumZoom);
  auto found = cameras_.find(workspaceID);
  if (found != cameras_.end() && found->second == viewport) return false;
  cameras_.insert_or_assign(workspaceID, viewport);
  presentation_.visitedCanvases.insert(workspaceID);
  return true;
}

Workspace StoreViewports::withCamera(Workspace workspace) const {
  if (const auto camera = cameras_.find(workspace.id); camera != cameras_.end()) {
    workspace.zoom = camera->second.zoom;
    workspace.panX = camera->second.x;
    workspace.panY = camera->second.y;
  }
  return workspace;
}

Archive StoreViewports::including(Archive snapshot) const {
  LibraryPresentation view = cleaned(presentation_, snapshot.collection);
  if (view == LibraryPresentation{})
    snapshot.presentation.reset();
  else
    snapshot.presentation = std::move(view);
  for (const auto& [id, viewport] : cameras_) {
    const Workspace* stored = snapshot.collection.workspaces.find(id);
    if (!stored) continue;
    snapshot.collection.workspaces.set(id, withCamera(*stored));
  }
  return snapshot;
}

} // namespace velmora
