#pragma once
// One day of the history in full: a vertical list of the day's entries at
// full size, each followed (while its writing exists) by a folding
// "Activity details" section listing its actions, newest first, and the
// thoughts its events name, each list paged by 50 with one shared limit.
// The list remembers its top entry; Up/Down move the selection and Return
// opens it (a focused button takes Return first).

#include "Velmora/controls/look/ControlPalette.h"

#include <QScrollArea>

#ifndef Q_MOC_RUN
#include "core/activity/ActivityTimeline.h"
#endif

#include <QHash>
#include <QSet>

#include <functional>
#include <optional>
#include <vector>

namespace velmora {

struct Collection;

struct HistoryFullDayModel {
  Timestamp day;
  std::vector<const ActivityGroup*> groups;
  QString emptyLabel;
  std::optional<QString> selection;
  std::optional<QString> rowID;
  QSet<QString> expanded;
  QHash<QString, int> detailLimits;
  bool loaded = false;
};

struct HistoryFullDayActions {
  std::function<void(const QString& groupID, const std::optional<QString>& taskID)> open;
  std::function<void(const QString& thoughtID)> openThought;
  std::function<void(const QString& groupID, bool expanded)> setExpanded;
  std::function<void(const QString& groupID)> showMore;
  std::function<void(const std::optional<QString>& rowID)> topRowChanged;
  std::function<void(int)> selectRow;
  std::function<void()> openSelected;
};

class HistoryFullDay final : public QScrollArea {
  Q_OBJECT
public:
  HistoryFullDay(Appearance appearance, QWidget* parent = nullptr);

  HistoryFullDayActions actions;
  void present(const HistoryFullDayModel& model, const Collection& library);

  // Detail rows made for a group (actions and thought rows), for tests and
  // benchmarks.
  int detailRowCount(const QString& groupID) const;

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

private:
  QWidget* details(const ActivityGroup& group, const Collection& library, int limit, QWidget* parent);
  void scrollToRow(const std::optional<QString>& rowID);

  Appearance appearance_;
  QWidget* list_ = nullptr;
  std::vector<std::pair<QString, QWidget*>> items_;
  QHash<QString, int> detailRows_;
  bool restoring_ = false;
};

} // namespace velmora
