// View state that changes far more often than the library: reading positions
// and canvas cameras live beside the archive and are written into the saved
// snapshot only.
#include "Velmora/store/AppStore.h"

#include "core/model/Availability.h"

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

Archive AppStore::archiveIncludingViewports() {
  captureOpenEditorPositions();
  Archive snapshot = archive_;
  LibraryPresentation view = cleaned(presentation_, snapshot.collection);
  if (view == LibraryPresentation{})
    snapshot.presentation.reset();
  else
    snapshot.presentation = std::move(view);
  for (const auto& [id, viewport] : canvasCameras_) {
    const Workspace* stored = snapshot.collection.workspaces.find(id);
    if (!stored) continue;
    Workspace moved = *stored;
    moved.zoom = viewport.zoom;
    moved.panX = viewport.x;
    moved.panY = viewport.y;
    snapshot.collection.workspaces.set(id, std::move(moved));
  }
  return snapshot;
}

void AppStore::rememberReadingPosition(const ReadingPosition& position, const ContentRef& ref, bool schedule) {
  if (readOnly_) return;
  if (!isAvailable(archive_.collection, ref)) return;
  const QString key = ref.id();
  if (const ReadingPosition* stored = presentation_.reading.find(key); stored && *stored == position) return;
  presentation_.reading.set(key, position);
  ++archiveRevision_;
  archiveNeedsSave_ = true;
  if (schedule) scheduleSave();
}

CanvasViewport AppStore::canvasCamera(const Workspace& workspace) {
  auto [camera, created] =
      canvasCameras_.try_emplace(workspace.id, CanvasViewport{workspace.zoom, workspace.panX, workspace.panY});
  return camera->second;
}

std::optional<CanvasViewport> AppStore::canvasViewport(const QString& workspaceID) const {
  const auto found = canvasCameras_.find(workspaceID);
  if (found == canvasCameras_.end()) return std::nullopt;
  return found->second;
}

void AppStore::moveCanvasCamera(const QString& workspaceID, CanvasViewport viewport) {
  if (!std::isfinite(viewport.zoom) || !std::isfinite(viewport.x) || !std::isfinite(viewport.y)) return;
  viewport.zoom = std::clamp(viewport.zoom, CanvasViewport::kMinimumZoom, CanvasViewport::kMaximumZoom);
  auto found = canvasCameras_.find(workspaceID);
  if (found != canvasCameras_.end() && found->second == viewport) return;
  canvasCameras_.insert_or_assign(workspaceID, viewport);
  presentation_.visitedCanvases.insert(workspaceID);
  scheduleSave();
}

void AppStore::forgetCanvasCamera(const QString& workspaceID) { canvasCameras_.erase(workspaceID); }

} // namespace velmora
