#pragma once
// What the window shows while the library is read: the shell colour, and
// only after 250 ms a small busy indicator with "Opening your library…", so
// a quick opening never flashes it.

#include "Velmora/controls/look/ControlPalette.h"

#include <QWidget>

#include <memory>

namespace velmora {

class DelayedCall;
class DelayedCalls;

class OpeningPlaceholder final : public QWidget {
  Q_OBJECT
public:
  static constexpr int kAnnounceDelayMs = 250;

  // `delays` times the announcement; it must outlive the placeholder.
  OpeningPlaceholder(Appearance appearance, DelayedCalls& delays, QWidget* parent = nullptr);
  ~OpeningPlaceholder() override;

  bool showsProgress() const;

private:
  QWidget* progress_ = nullptr;
  // Dropped with the placeholder: when it goes first, nothing shows.
  std::unique_ptr<DelayedCall> announce_;
};

} // namespace velmora
