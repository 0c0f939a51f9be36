#pragma once
// What the window shows while the library is read: the shell colour, and
// only after 250 ms a small busy indicator with "Opening your library…", so
// a quick opening never flashes it.

#include "Velmora/control-look/ControlPalette.h"

#include <QWidget>

namespace velmora {

class OpeningPlaceholder final : public QWidget {
  Q_OBJECT
public:
  static constexpr int kAnnounceDelayMs = 250;

  explicit OpeningPlaceholder(Appearance appearance, QWidget* parent = nullptr);

  bool showsProgress() const;

private:
  QWidget* progress_ = nullptr;
};

} // namespace velmora
