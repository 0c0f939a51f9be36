/*
 * Draws a to-do's box from its own checked_ flag: the button is not made checkable, so a click or
 * Space only emits clicked, and the picture changes when setTaskChecked is called.
 */
#include "Velmora/task-compose/TaskCheckBox.h"

#include "Velmora/control-look/ChecklistGlyph.h"

#include <QPainter>

namespace velmora {

TaskCheckBox::TaskCheckBox(Appearance appearance, QWidget* parent) : QAbstractButton(parent), appearance_(appearance) {
  setFixedSize(24, 28);
  // Tab reaches the box, but a click leaves the keyboard focus where it was.
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
}

void TaskCheckBox::setTitle(const QString& title) {
  setAccessibleName(title);
  setToolTip(title);
}

void TaskCheckBox::setTaskChecked(bool checked) {
  if (checked_ == checked) return;
  checked_ = checked;
  update();
}

void TaskCheckBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  ChecklistGlyph::Look look;
  look.checked = checked_;
  look.enabled = isEnabled();
  look.active = isActiveWindow();
  look.appearance = appearance_;
  // The box sits on the first line of the text beside it.
  ChecklistGlyph::draw(painter, QRectF(3, 7, 16, 16), look);
}

} // namespace velmora
