#pragma once
// The planner as an in-window pop-up pointing at a small control: placed
// above or below it where there is more room in the window's content
// rectangle, its height capped by that room (its fields scroll); only when
// the room is too short for even the capped form does it move over the
// control, its height capped by the content rectangle. Shown over a whole
// area instead (the tasks screen's planner for its selected rows), it sits
// centred on the area's visible part, as tall as that part allows. It follows the
// window's resizing and the control's moves (scrolling included), closes
// when the control leaves the view or the window, when the user presses
// elsewhere, and when the form is done. Only the form writes to the library.

#include "Velmora/controls/look/ControlPalette.h"

#ifndef Q_MOC_RUN
#include "core/dates/DateEnvironment.h"
#endif

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <optional>
#include <vector>

class QWidget;

namespace velmora {

class AppStore;
class TaskPlannerForm;

class TaskPlannerPopover final : public QObject {
  Q_OBJECT
public:
  // None when the anchor is in no window or no part of `rect` (its
  // bounds when none) is visible.
  static TaskPlannerPopover* show(AppStore& store, std::vector<QString> ids, QWidget* anchor, std::optional<QRect> rect,
                                  DateEnvironment dates, Appearance appearance);
  // Over the whole of `area`; none when it is not shown in a window.
  static TaskPlannerPopover* showOver(AppStore& store, std::vector<QString> ids, QWidget* area, DateEnvironment dates,
                                      Appearance appearance);
  ~TaskPlannerPopover() override;

  void close();
  // Hangs it from `anchor` instead, a button made again for the same task;
  // none holds it where it is until one is given (the old anchor may then
  // be hidden or reused without closing it).
  void setAnchor(QWidget* anchor);
  QWidget* anchor() const { return anchor_; }
  TaskPlannerForm* form() const;
  bool opensAbove() const { return opensAbove_; }
  bool overArea() const { return over_; }
  // The widget whose press outside the form closed it, if one did.
  QWidget* closedByPressOn() const { return pressedOutside_; }

Q_SIGNALS:
  // `focusWasInside`: the keyboard focus was in the form as it closed.
  void closed(bool focusWasInside);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  TaskPlannerPopover(QWidget* anchor, QRect anchorRect, TaskPlannerForm* form, bool over);
  // The part of the anchor rectangle in view, in the anchor's coordinates.
  QRect visiblePart() const;
  void reposition();
  // Logs where the date field, "Remind me" and the reminder's time field
  // show (velmora.controls, info), after each placement and scroll.
  void sayWhere() const;

  QPointer<QWidget> anchor_;
  QPointer<QWidget> window_;
  QRect anchorRect_;
  QPointer<TaskPlannerForm> form_;
  bool opensAbove_ = false;
  bool over_ = false;
  bool closing_ = false;
  bool repositioning_ = false;
  QPointer<QWidget> pressedOutside_;
};

} // namespace velmora
