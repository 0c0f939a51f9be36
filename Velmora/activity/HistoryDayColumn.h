#pragma once
// One day of the history rail: its heading ("Today" or the weekday, then the
// date), the entries that fit, or why the day is empty (with "Show all
// activity" while filtered, or the first-run hint), and the footer that
// opens the whole day ("View day", or "View all N entries" when some did not
// fit). Empty space in it pans the rail.

#include "Velmora/controls/look/ControlPalette.h"

#include <QWidget>

#ifndef Q_MOC_RUN
#include "core/activity/ActivityTimeline.h"
#endif

#include <functional>
#include <vector>

namespace velmora {

struct Collection;

struct HistoryColumnModel {
  Timestamp day;
  bool today = false;
  std::vector<const ActivityGroup*> groups;
  int limit = 0;
  QString emptyLabel;
  bool filtered = false;
  bool firstRun = false;
  std::optional<QString> selection;
  bool loaded = false;
};

struct HistoryColumnActions {
  std::function<void(const QString& groupID)> open;
  std::function<void(Timestamp day)> viewDay;
  std::function<void()> showAll;
};

class HistoryDayColumn final : public QWidget {
  Q_OBJECT
public:
  HistoryDayColumn(const HistoryColumnModel& model, const Collection& library, const HistoryColumnActions& actions,
                   Appearance appearance, QWidget* parent = nullptr);

  // "day-<seconds since 1970>" style number of a day, as focus ids use it.
  static QString dayNumber(Timestamp day);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  Appearance appearance_;
};

// A collapsed run of empty days: its span, why it is empty, and "Choose a
// day", which opens the date picker limited to the run.
class HistoryGapView final : public QWidget {
  Q_OBJECT
public:
  HistoryGapView(Timestamp start, Timestamp end, const QString& emptyLabel, std::function<void()> choose,
                 Appearance appearance, QWidget* parent = nullptr);
};

} // namespace velmora
