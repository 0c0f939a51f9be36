#pragma once
// An on/off switch at the small control size: a rounded track with a knob,
// the accent colour when on. Its label is not drawn (the row shows the
// title); it is the accessible name.

#include <QAbstractButton>

namespace velmora {

class SettingsSwitch final : public QAbstractButton {
  Q_OBJECT
public:
  explicit SettingsSwitch(const QString& label, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {30, 18}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

protected:
  void paintEvent(QPaintEvent* event) override;
};

} // namespace velmora
