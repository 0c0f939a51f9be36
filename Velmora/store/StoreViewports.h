#pragma once
// View state that changes far more often than the library: reading positions,
// folded blocks, the card remembered per workspace, visited canvases (the
// presentation saved with the library) and the live cameras of canvases.
// They live beside the archive and are written into the saved snapshot only
// (including()), so moving a camera or scrolling never assigns the archive.

#include "Velmora/store/StoreValues.h"

#include "core/storage/Archive.h"
#include "core/storage/LibraryPresentation.h"

#include <QString>

#include <map>
#include <optional>

namespace velmora {

class StoreViewports {
public:
  StoreViewports() = default;
  // Taken from an opened archive: its presentation, with every workspace
  // whose zoom or pan moved from the default counted as visited.
  static StoreViewports from(const Archive& archive);

  const LibraryPresentation& presentation() const { return presentation_; }
  LibraryPresentation& presentation() { return presentation_; }

  // Records a reading position; false when it was already recorded.
  bool rememberReadingPosition(const ContentRef& ref, const ReadingPosition& position);
  // Remembers the selected card of a workspace.
  void rememberCard(const QString& workspaceID, std::optional<ContentRef> card);

  // The live camera of a workspace's canvas, created from its saved zoom and
  // pan on first use.
  CanvasViewport canvasCamera(const Workspace& workspace);
  std::optional<CanvasViewport> canvasViewport(const QString& workspaceID) const;
  // Non-finite values are ignored and the zoom is kept within 0.15 to 2; a
  // real move marks the canvas visited. True when the camera moved.
  bool moveCanvasCamera(const QString& workspaceID, CanvasViewport viewport);
  void forgetCanvasCamera(const QString& workspaceID) { cameras_.erase(workspaceID); }
  void forgetCanvasCameras() { cameras_.clear(); }
  // A workspace as shown: its live camera applied.
  Workspace withCamera(Workspace workspace) const;

  // The archive as saved: the presentation without entries of content that
  // no longer exists (none when empty) and every live camera written back.
  Archive including(Archive archive) const;

private:
  LibraryPresentation presentation_;
  std::map<QString, CanvasViewport> cameras_;
};

} // namespace velmora
