#pragma once
// A task's completion box outside the editor: the shared check-box drawing
// in a 24 × 28 px frame, the task's text as its accessible name, and one
// action run on a click or Space.

#include "Velmora/control-look/ControlPalette.h"

#include <QAbstractButton>

namespace velmora {

class TaskCheckBox final : public QAbstractButton {
  Q_OBJECT
public:
  explicit TaskCheckBox(Appearance appearance, QWidget* parent = nullptr);

  void setTitle(const QString& title);
  QString title() const { return accessibleName(); }
  void setTaskChecked(bool checked);
  bool taskChecked() const { return checked_; }
  QSize sizeHint() const override { return {24, 28}; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  Appearance appearance_;
  bool checked_ = false;
};

} // namespace velmora
