#pragma once
// The rounded background of every picker and palette over the editor: the
// floating colour with a hairline inside its edge (stronger with increased
// contrast), corners of 16 points.

#include "Velmora/pickers/views/PickerLook.h"

#include <QWidget>

namespace velmora {

class PickerSurface : public QWidget {
  Q_OBJECT
public:
  explicit PickerSurface(QWidget* parent = nullptr);

  const PickerLook& look() const { return look_; }
  // Repaints the surface and every row inside it.
  virtual void setLook(const PickerLook& look);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  PickerLook look_;
};

} // namespace velmora
