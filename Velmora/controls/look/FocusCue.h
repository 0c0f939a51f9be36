#pragma once
// Whether a window's self-drawn controls show the keyboard focus: from a
// Tab or Shift+Tab pressed in the window until the next pointer press in
// it. A person moving through the controls with Tab sees where the keyboard
// is; one who clicks sees no ring, also where the keyboard passed to a
// control on its own (the widget that had it hidden, a tab chosen with the
// pointer leaving it on the first tab). When the cue changes, the focused
// widget repaints.

#include <QObject>

class QWidget;

namespace velmora {

class FocusCue final : public QObject {
  Q_OBJECT
public:
  // The cue of `widget`'s window, made on first use and living as long as
  // the window.
  static FocusCue* of(QWidget* widget);

  bool keyboard() const { return keyboard_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  explicit FocusCue(QWidget* window);
  void set(bool keyboard);

  QWidget* window_;
  bool keyboard_ = false;
};

} // namespace velmora
