#pragma once
// The tasks' pop-ups as overlays inside the main window, the same on every
// windowing system: never a window of their own, never past the window's
// edges (its content inset by 8 on every side).
//
// - beside(): a pop-up next to what it was opened for (a task row, the
//   caret), placed from the size it ends up with (PopoverAnchor): below it
//   when it fits there or there is more room below than above, else above,
//   keeping its side while it fits. A press elsewhere in the window calls
//   `outsidePress` (the press still lands).
// - sheet(): a sheet over a faint layer that covers the window and takes
//   every press outside the sheet; centred on `over`, 56 below its top.
//
// Both follow the window's size and the panel's own. The overlay belongs to
// its panel and goes with it (the sheet's layer too). GUI thread only.

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <optional>

namespace velmora {

class PopoverAnchor;

class TaskOverlay final : public QObject {
  Q_OBJECT
public:
  static constexpr int kInset = 8;
  static constexpr int kGap = 6;
  static constexpr int kSheetTop = 56;

  // `anchorRect` in `anchor`'s coordinates; none when `anchor` is in no
  // window. Shows the panel.
  static TaskOverlay* beside(QWidget* panel, QWidget* anchor, QRect anchorRect);
  static TaskOverlay* sheet(QWidget* panel, QWidget* over);
  ~TaskOverlay() override;

  std::function<void()> outsidePress;

  void place();
  QWidget* panel() const { return panel_; }
  // The sheet's layer (none for a pop-up beside its anchor).
  QWidget* layer() const { return layer_; }
  std::optional<bool> opensAbove() const;
  // The window's content inset by kInset, in window coordinates.
  QRect area() const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  TaskOverlay(QWidget* panel, QWidget* window);

  QPointer<QWidget> panel_;
  QPointer<QWidget> window_;
  QPointer<QWidget> layer_;
  QPointer<QWidget> over_;
  QPointer<PopoverAnchor> beside_;
  bool placing_ = false;
};

} // namespace velmora
