#pragma once
// Answering a real message box from outside, as a person answers it: once a
// QMessageBox runs modally, what it offers (its text, its buttons and the one
// Return presses) is noted, then a key is pressed on its window through Qt's
// own delivery (the platform's key event, handed to whatever has the keyboard
// in that window), not sent to a button.
//
// Start it before the call that runs the alert; the alert's own event loop
// serves its polling.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

namespace velmora::testing {

struct ShownAlert {
  bool shown = false;
  QString text;
  QStringList buttons;   // in the order they were added
  QString defaultButton; // the button Return presses; empty when none
};

class AlertAnswer {
public:
  explicit AlertAnswer(Qt::Key key = Qt::Key_Return) : key_(key) {
    poll_ = std::make_unique<QTimer>();
    poll_->setInterval(5);
    QObject::connect(poll_.get(), &QTimer::timeout, poll_.get(), [this] { look(); });
    poll_->start();
  }

  const ShownAlert& alert() const { return alert_; }

private:
  void look() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || !box->windowHandle()) return;
    poll_->stop();
    alert_.shown = true;
    alert_.text = box->text();
    for (QAbstractButton* button : box->buttons()) alert_.buttons << button->text();
    // The box lists its buttons by role; the order they were added is the
    // order of its children.
    QStringList added;
    for (QAbstractButton* button : box->findChildren<QAbstractButton*>())
      if (alert_.buttons.contains(button->text())) added << button->text();
    alert_.buttons = added;
    // What Return presses: the button marked default, as QDialog looks for
    // it, or the auto-default button that has the keyboard.
    for (QPushButton* button : box->findChildren<QPushButton*>())
      if (button->isDefault() && button->isVisible()) alert_.defaultButton = button->text();
    if (auto* focused = qobject_cast<QPushButton*>(box->focusWidget());
        focused && alert_.defaultButton.isEmpty() && focused->autoDefault())
      alert_.defaultButton = focused->text();
    QTest::keyClick(box->windowHandle(), key_);
  }

  Qt::Key key_;
  std::unique_ptr<QTimer> poll_;
  ShownAlert alert_;
};

} // namespace velmora::testing
