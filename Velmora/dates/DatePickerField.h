#pragma once
// A DatePickerInput for forms that describe themselves whole after every
// change (the task planner, the history's jump to a date): configure()
// takes the complete description and brings the input in line with it,
// never overwriting the text while an input method composes in it. Typing
// writes back through `edited`; Return runs `submit` (and is taken) when
// there is one and nothing is being composed; gaining and losing the
// keyboard is told to `focusChanged`, its reason (a click, Tab, …) kept in
// focusReason() meanwhile. The clear button shows only when the
// description has a clear action and asks for it; a clear action alone
// keeps the button's room at the right.

#include "Velmora/dates/DatePickerInput.h"

#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;

namespace velmora {

class DatePickerField final : public QWidget {
  Q_OBJECT
public:
  struct Description {
    QString text;
    QString placeholder;
    // The field's accessible name.
    QString label;
    QString symbol;
    bool invalid = false;
    std::function<void()> clear;
    bool showsClear = false;
    std::function<void()> submit;
    std::function<void(bool)> focusChanged;
    bool autofocus = false;
    bool enabled = true;
  };

  // The placeholder, symbol and autofocus are taken from `first`.
  explicit DatePickerField(const Description& first, QWidget* parent = nullptr);

  void configure(const Description& description);
  // Told of every edit the user makes.
  std::function<void(const QString&)> edited;

  DatePickerInput* input() const { return input_; }
  QLineEdit* field() const;
  bool composing() const { return composing_; }
  // Why the field last gained or lost the keyboard.
  Qt::FocusReason focusReason() const { return focusReason_; }

  QSize sizeHint() const override { return {160, 32}; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  DatePickerInput* input_ = nullptr;
  Description description_;
  bool composing_ = false;
  Qt::FocusReason focusReason_ = Qt::OtherFocusReason;
};

} // namespace velmora
