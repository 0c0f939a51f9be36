/*
 * Stores the new pair before signalling, so a listener that reads value() gets it.
 */
#include "Velmora/activity/HistoryViewportNavigation.h"

namespace velmora {

void HistoryViewportNavigation::update(std::optional<Timestamp> day, bool atLatest) {
  Value next{day, atLatest};
  if (next == value_) return;
  value_ = next;
  Q_EMIT valueChanged();
}

} // namespace velmora
