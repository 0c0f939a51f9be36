#pragma once
// The small button laid over the editor and the chrome: block handles,
// insert buttons, to-do check boxes, toggle and table buttons, the format
// bar's buttons, clear buttons. A quiet rounded highlight (radius 8) shows
// only under the pointer and only while the button's window, or the window
// that owns its floating panel, is active; the cursor is the caller's; a
// press that moves 4 points or more becomes a block drag instead of a click
// (Escape or a release outside cancels it); a right click runs the context
// action and shows no menu; the check box is ChecklistGlyph.
//
// Owners hear of the button through callbacks they set. Hover is derived
// again one event-loop turn after whatever may have changed it (moving,
// showing, enabling the button, a window's activation), however many times
// that is asked for in one turn. GUI thread only.

#include "Velmora/controls/look/ControlPalette.h"

#include <QAbstractButton>
#include <QCursor>
#include <QPointer>

#include <functional>
#include <optional>

class QMouseEvent;

namespace velmora {

class EditorControlButton : public QAbstractButton {
  Q_OBJECT
public:
  explicit EditorControlButton(QWidget* parent = nullptr);
  ~EditorControlButton() override;

  // A second window whose activation also makes the button live (for a
  // button in a floating panel in front of the main window).
  void setInteractionOwnerWindow(QWidget* window);
  QWidget* interactionOwnerWindow() const { return owner_; }
  // Shown over the enabled button (the arrow over a disabled one).
  void setPointer(const QCursor& cursor);
  const QCursor& pointer() const { return pointer_; }

  // Set: a press that moves far enough is handed over as a drag.
  std::function<void(const QMouseEvent&)> beginBlockDrag;
  // After an ordinary press (not a drag gesture) has finished.
  std::function<void()> pointerInteractionEnded;
  // Set: a right click runs it, and no context menu shows.
  std::function<void()> contextAction;
  std::function<void(bool)> hoverChanged;

  double checklistSize() const { return checklistSize_; }
  void setChecklistSize(double size);
  bool drawsChecklist() const { return drawsChecklist_; }
  void setDrawsChecklist(bool draws);
  // The on (or mixed) state shows as a lasting fill.
  bool showsSelection() const { return showsSelection_; }
  void setShowsSelection(bool shows);
  // A third state beside on and off: selected for the fill, unchecked for
  // the check box.
  bool mixed() const { return mixed_; }
  void setMixed(bool mixed);
  void setAppearance(Appearance appearance);
  void setIncreasedContrast(bool on);
  // The title's colour (the label colour unless set) and its alignment: a
  // title aligned left keeps 8 points from the edges and is cut at its tail
  // when it does not fit.
  void setContentTint(const QColor& tint);
  void setTitleAlignment(Qt::Alignment alignment);

  // The button's own window or the owner window is the active one.
  virtual bool controlWindowIsActive() const;
  // Derives the hover state again (callers do after moving, showing, hiding
  // or reconfiguring the button).
  virtual void refreshHover();
  // `point` in the button's coordinates; none when the pointer's position
  // is unknown.
  virtual void updateHover(std::optional<QPointF> point);
  virtual void updateHoverAppearance();

  bool hovered() const { return hovered_; }
  // The highlight as it is painted now.
  QColor fillColor() const { return fill_; }
  QColor borderColor() const { return border_; }
  // Pressed and collecting a gesture that may become a drag.
  bool tracking() const { return tracking_; }

  // Two columns of three dots, 9 by 13 points: the block handle's image.
  static const QImage& gripImage();

protected:
  void paintEvent(QPaintEvent* event) override;
  virtual void drawChecklist(QPainter& painter);
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  bool eligible() const;
  void windowFocusChanged();
  void setHovered(bool hovered);
  void endGesture(bool finished);
  void applyCursor();

  QPointer<QWidget> owner_;
  QCursor pointer_{Qt::ArrowCursor};
  double checklistSize_ = 15;
  bool drawsChecklist_ = false;
  bool showsSelection_ = false;
  bool mixed_ = false;
  Appearance appearance_ = Appearance::light;
  bool increasedContrast_ = false;
  std::optional<QColor> tint_;
  Qt::Alignment titleAlignment_ = Qt::AlignCenter;
  bool hoverRefreshPending_ = false;
  bool hovered_ = false;
  bool tracking_ = false;
  // The rest of a press whose gesture ended (dragged away, cancelled) is
  // no click.
  bool swallowRelease_ = false;
  QPointF pressPoint_;
  QColor fill_{Qt::transparent};
  QColor border_{Qt::transparent};
};

} // namespace velmora
