#pragma once
// One entry of the history: its title, a status line and the context line,
// as a button that opens what it names. Compact in a day column (13 px title
// on two whole lines at most, the last ending in "…" when cut), full size in
// the full-day view. The status and context lines take one line each, ending
// in "…" when longer. Disabled while the groups are reloading and for writing
// deleted for good.

#include "Velmora/activity/HistoryButton.h"

#ifndef Q_MOC_RUN
#include "core/activity/ActivityTimeline.h"
#endif

#include <functional>

namespace velmora {

struct Collection;

class HistoryEntryRow final : public HistoryButton {
  Q_OBJECT
public:
  HistoryEntryRow(const ActivityGroup& group, const Collection& library, bool compact, bool selected, bool loaded,
                  Appearance appearance, QWidget* parent = nullptr);

  const QString& groupID() const { return groupID_; }

private:
  QString groupID_;
};

} // namespace velmora
