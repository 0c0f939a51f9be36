#pragma once
// The card sizes the canvases measured, per workspace, kept for the
// program's run so a canvas shown again starts from them and the store's
// card placement can use them. Never saved.

#include "Velmora/canvas/CanvasLayout.h"
#include "Velmora/store/StoreSeams.h"

#include <QHash>

namespace velmora {

class CanvasMeasurements final : public CanvasSeam {
public:
  void forgetMeasuredCards(const QString& workspaceID) override { sizes_.remove(workspaceID); }
  QHash<QString, QSizeF> measuredCards(const QString& workspaceID) const override { return sizes_.value(workspaceID); }
  void remember(const QString& workspaceID, MeasuredCards sizes) { sizes_.insert(workspaceID, std::move(sizes)); }

private:
  QHash<QString, MeasuredCards> sizes_;
};

} // namespace velmora
