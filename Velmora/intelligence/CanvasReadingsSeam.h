#pragma once
// What a canvas card shows of its reading, and its one action. The readings
// store answers; a test may answer itself.

#include "core/model/Block.h"
#include "core/model/ContentRef.h"
#include "core/model/Workspace.h"

#include <QString>

#include <optional>
#include <vector>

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
  // The reading of each of the workspace's cards, in their order.
  virtual std::vector<CanvasCardReading> readings(const Workspace& workspace) const {
    std::vector<CanvasCardReading> all;
    all.reserve(workspace.cards.size());
    for (const Card& card : workspace.cards) all.push_back(reading(card.ref, workspace));
    return all;
  }
  // Reads the workspace's missing readings again ("Retry overview").
  virtual void retry(const QString& /*workspaceID*/) {}
};

} // namespace velmora
