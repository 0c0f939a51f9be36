#pragma once
// How the program's popovers behave alike.
//
// PopoverPresentation: whether a popover is shown, and the one fix transient
// popups need: a click on the button that opened it first closes it (the
// popup closes on any outside click) and then reaches the button, whose
// toggle would reopen it. While shown, the application's left presses and
// releases are watched; the event taken to have closed the popup is
// remembered, and toggle() ignores exactly that event.
//
// PopoverFocusScope: whether a popover's content is driven by the keyboard
// (true from the first key press without Ctrl/Alt/Meta until the pointer is
// pressed, and the other way round), so its buttons show focus rings only
// then.
//
// NavigationPopoverKeys: an invisible key view for list popovers that turns
// Tab/arrows/Return/Escape into move, choose and cancel, and announces the
// newly selected row.

#include <QObject>
#include <QWidget>

#include <functional>
#include <optional>

class QInputEvent;

namespace velmora {

class PopoverPresentation final : public QObject {
  Q_OBJECT
public:
  explicit PopoverPresentation(QObject* parent = nullptr);
  ~PopoverPresentation() override;

  bool isPresented() const { return presented_; }
  // Every write runs the monitoring rule.
  void setPresented(bool presented);
  // Called from the opening button's action with the event that triggered it
  // (none, or a key event, simply flips).
  void toggle(const QInputEvent* event);

  bool monitoring() const { return monitoring_; }
  // The application's events while monitoring; exposed for tests.
  void receive(const QInputEvent* event);

Q_SIGNALS:
  void presentedChanged(bool presented);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void startMonitoring();
  void stopMonitoring();

  bool presented_ = false;
  bool monitoring_ = false;
  bool trackingMouseDown_ = false;
  bool presentedAtMouseDown_ = false;
  std::optional<quint64> closingEventTimestamp_;
};

class PopoverFocusScope final : public QObject {
  Q_OBJECT
public:
  // Watches key and mouse presses inside `content`'s window.
  PopoverFocusScope(QWidget* content, bool keyboardNavigation);
  bool keyboardNavigation() const { return keyboardNavigation_; }

Q_SIGNALS:
  void keyboardNavigationChanged(bool keyboard);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void set(bool keyboard);
  QWidget* content_;
  bool keyboardNavigation_;
};

class NavigationPopoverKeys final : public QWidget {
  Q_OBJECT
public:
  explicit NavigationPopoverKeys(QWidget* parent = nullptr);

  std::function<void(int)> move = [](int) {};
  std::function<void()> choose = [] {};
  std::function<void()> cancel = [] {};
  std::function<std::optional<QString>()> selectedLabel = [] { return std::nullopt; };
  std::function<void(bool)> focusChanged = [](bool) {};
  bool focusOnAppear = true;

  // Queues taking the keyboard focus (when focusOnAppear and in a window).
  void requestFocus();

  // The last text announced to assistive technology.
  const QString& lastAnnouncement() const { return lastAnnouncement_; }

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool focusNextPrevChild(bool next) override;

private:
  void moved(int step);
  QString lastAnnouncement_;
};

} // namespace velmora
