#pragma once
// The history rail: a horizontal scroll area over a content widget exactly
// as wide as the layout says, which makes slot widgets only for the slots
// that intersect the viewport (one column either side) and drops the rest,
// so a year of days costs the dozen or so columns in view.
//
// Scrolling: a request (an id and an offset) is applied once per id, clamped
// to the content; every change of position is reported at most once per
// event-loop turn, and only when offset, width or the largest offset
// changed, with whether the newest end is in view (one point of tolerance).
// Dragging an empty part of a column or gap pans the rail after 5 points.
// Keys while it has focus: Left/Right move by a slot, Up/Down move the
// selection, Return opens the selected entry.

#include <QScrollArea>

#ifndef Q_MOC_RUN
#include "Velmora/activity/HistoryRailLayout.h"
#endif

#include <QUuid>

#include <functional>
#include <map>
#include <optional>

namespace velmora {

class HistoryRail final : public QScrollArea {
  Q_OBJECT
public:
  explicit HistoryRail(QWidget* parent = nullptr);
  ~HistoryRail() override;

  // Makes the widget of one slot, `height` tall.
  std::function<QWidget*(const HistoryRailSlot&, double height, QWidget* parent)> makeSlot;
  // A new position: offset, viewport width, at the newest end.
  std::function<void(double, double, bool)> changed;
  std::function<void(int)> moveDay;
  std::function<void(int)> selectRow;
  std::function<void()> openSelected;

  // New slots (all slot widgets are made again).
  void setLayout(HistoryRailLayout layout);
  const HistoryRailLayout& railLayout() const { return layout_; }
  // Scrolls to `offset` unless this request was applied already.
  void request(const QUuid& id, double offset);
  // The next request is applied even when it was before (the rail comes
  // back on screen).
  void forgetRequest() { appliedRequest_.reset(); }
  // The slot widgets that exist now, by slot start.
  const std::map<double, QWidget*>& shownSlots() const { return shown_; }
  double slotHeight() const;

protected:
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  struct Sample {
    double x = 0;
    double width = 0;
    double maximum = 0;
    friend bool operator==(const Sample&, const Sample&) = default;
  };
  struct Drag {
    QPoint start;
    int origin = 0;
    bool moved = false;
  };

  void fillViewport();
  void retireSlots(std::map<double, QWidget*> retiring);
  void scheduleSync();
  void sync();
  void applyPending();

  QWidget* content_ = nullptr;
  HistoryRailLayout layout_;
  std::map<double, QWidget*> shown_;
  double builtHeight_ = -1;
  std::optional<QUuid> appliedRequest_;
  std::optional<std::pair<QUuid, double>> pending_;
  std::optional<Sample> reported_;
  bool queued_ = false;
  std::optional<Drag> drag_;
};

} // namespace velmora
