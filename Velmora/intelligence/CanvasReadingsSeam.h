#pragma once
// What a canvas card shows of its reading, and its one action. The readings
// store answers; a test may answer itself.

#include "core/model/Block.h"
#include "core/model/ContentRef.h"
#include "core/model/Workspace.h"

#include <QString>

#include <optional>

namespace velmora {

struct CanvasCardReading {
  // The model's overview of the whole thought.
  std::optional<QString> overview;
  // The passage chosen for this workspace's purpose.
  std::optional<Block> focus;
  // A reading is in flight.
  bool loading = false;
  // Why the last reading failed; the card offers "Retry overview".
  std::optional<QString> failure;

  friend bool operator==(const CanvasCardReading&, const CanvasCardReading&) = default;
};

class CanvasReadingsSeam {
public:
  virtual ~CanvasReadingsSeam() = default;
  virtual CanvasCardReading reading(const ContentRef& /*ref*/, const Workspace& /*workspace*/) const { return {}; }
  // Reads the workspace's missing readings again ("Retry overview").
  virtual void retry(const QString& /*workspaceID*/) {}
};

} // namespace velmora
