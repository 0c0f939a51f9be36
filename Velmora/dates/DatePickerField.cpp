/*
 * Keeps a wrapped input in step with a description that its owner replaces as a whole. Changes
 * flow down through configure(), while typing, focus and Return flow back up through callbacks,
 * the last two caught by an event filter on the line edit. composing_ links both directions: it
 * holds back text from above and keeps Return from submitting.
 */
#include "Velmora/dates/DatePickerField.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

namespace velmora {

DatePickerField::DatePickerField(const Description& first, QWidget* parent) : QWidget(parent) {
  input_ = new DatePickerInput(first.placeholder, first.symbol, this);
  input_->setAutofocus(first.autofocus);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(input_);
  setFocusProxy(input_->field());
  input_->field()->installEventFilter(this);
  // textEdited fires only for the user's edits, so the setText() in configure() does not echo back
  // to the owner.
  connect(input_->field(), &QLineEdit::textEdited, this, [this](const QString& text) {
    if (edited) edited(text);
  });
  configure(first);
}

QLineEdit* DatePickerField::field() const {
  return input_->field();
}

// The symbol and autofocus are not applied again here; they stay as constructed.
void DatePickerField::configure(const Description& description) {
  description_ = description;
  QLineEdit* line = input_->field();
  // Setting equal text would still move the caret to the end and drop the undo history.
  if (line->text() != description.text && !composing_) line->setText(description.text);
  line->setPlaceholderText(description.placeholder);
  line->setAccessibleName(description.label);
  line->setEnabled(description.enabled);
  input_->clearButton()->setEnabled(description.enabled);
  input_->setInvalid(description.invalid);
  input_->setClearAction(description.clear);
  input_->clearButton()->setVisible(description.clear && description.showsClear);
  input_->update();
}

bool DatePickerField::eventFilter(QObject* watched, QEvent* event) {
  if (watched != input_->field()) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
  case QEvent::InputMethod: composing_ = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty(); break;
  case QEvent::FocusIn:
  case QEvent::FocusOut: {
    // Cleared before the callback, so a configure() called from it can already replace the text.
    if (event->type() == QEvent::FocusOut) composing_ = false;
    focusReason_ = static_cast<QFocusEvent*>(event)->reason();
    // What it runs may describe the field anew.
    const std::function<void(bool)> told = description_.focusChanged;
    if (told) told(event->type() == QEvent::FocusIn);
    break;
  }
  case QEvent::KeyPress: {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !composing_ && description_.submit) {
      // The description may be replaced by what submit does.
      const std::function<void()> submit = description_.submit;
      submit();
      return true;
    }
    break;
  }
  default: break;
  }
  return QWidget::eventFilter(watched, event);
}

} // namespace velmora
