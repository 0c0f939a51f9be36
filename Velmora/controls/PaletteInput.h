#pragma once
// The single-line search field of the palettes (the search palette, the
// content picker, the task move picker). It turns Up, Down, Return and
// Escape into the palette's actions, except while an input method composes
// (they go to the input method then, and setting the text from outside
// leaves the field alone), and takes the keyboard focus by itself once it
// is shown: at once, and again each time its window becomes active, until
// it has had the focus once. An attempt scheduled before the field moved to
// another window does nothing. With `activatesWindow` the first attempt
// also raises and activates its window.
//
// Leaving a window while focused hands the window's focus back (no focus is
// left on a field that goes away).

#include <QLineEdit>

#include <functional>

namespace velmora {

class PaletteInput final : public QLineEdit {
  Q_OBJECT
public:
  PaletteInput(const QString& placeholder, const QString& accessibilityName, int fontSize, bool activatesWindow,
               QWidget* parent = nullptr);
  ~PaletteInput() override;

  std::function<void()> up;
  std::function<void()> down;
  std::function<void()> submit;
  std::function<void()> cancel;

  // The query set from outside; ignored while composing.
  void setQuery(const QString& text);
  bool composing() const { return composing_; }
  bool needsInitialFocus() const { return needsInitialFocus_; }
  void setActivatesWindow(bool activates) { activatesWindow_ = activates; }

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void enteredWindow();
  void requestInitialFocus();

  bool activatesWindow_ = true;
  bool needsInitialFocus_ = true;
  bool composing_ = false;
  quint64 attachment_ = 0;
  QWidget* watchedWindow_ = nullptr;
};

} // namespace velmora
