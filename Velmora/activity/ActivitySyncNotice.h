#pragma once
// The history-sync notice at the top of the History settings: the history
// exchange's sentence ("History sync isn’t available on this server yet.",
// "History will sync when the connection returns.") as it is, 12 px in the
// secondary colour; nothing while the exchange has none, or while the
// section says the notice has no place (a library not connected to a sync
// account). It follows the controller as long as both exist.

#include "Velmora/controls/look/ControlPalette.h"

#include <QLabel>

namespace velmora {

class ActivitySyncController;

class ActivitySyncNotice final : public QLabel {
  Q_OBJECT
public:
  ActivitySyncNotice(ActivitySyncController& controller, Appearance appearance, QWidget* parent = nullptr);

  // Whether the notice has its place at all.
  void setPresent(bool present);

private:
  void follow();

  const ActivitySyncController& controller_;
  bool present_ = true;
};

} // namespace velmora
