#pragma once
// A one-line text input in a rounded inset box: an optional symbol of the
// symbol catalogue at its left ("calendar", "link"; empty for none), a clear button (hidden until an owner shows it),
// an invalid state drawn as an orange outline, and focus given to the field once when the input first appears, if
// asked. A press on the box outside the field puts the caret in the field.
//
// DatePickerCheckbox is the pop-ups' check box: their font, a Tab stop.

#include "Velmora/controls/look/ControlPalette.h"

#include <QCheckBox>
#include <QWidget>

#include <functional>

class QLineEdit;
class QToolButton;

namespace velmora {

class DatePickerInput final : public QWidget {
  Q_OBJECT
public:
  DatePickerInput(const QString& placeholder, const QString& symbol, QWidget* parent = nullptr);

  const QString& symbol() const { return symbol_; }

  QLineEdit* field() const { return field_; }
  QToolButton* clearButton() const { return clear_; }

  bool invalid() const { return invalid_; }
  void setInvalid(bool invalid);
  // What the clear button does; set or not, it reserves room at the right.
  void setClearAction(std::function<void()> action);
  void clearDate();

  bool autofocus() const { return autofocus_; }
  void setAutofocus(bool autofocus) { autofocus_ = autofocus; }
  bool focusedOnAppearance() const { return focusedOnAppearance_; }

  void setAppearance(Appearance appearance);

  QSize sizeHint() const override { return {160, 32}; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void place();

  QLineEdit* field_ = nullptr;
  QToolButton* clear_ = nullptr;
  QString symbol_;
  std::function<void()> clearAction_;
  bool invalid_ = false;
  bool autofocus_ = false;
  bool focusedOnAppearance_ = false;
  Appearance appearance_ = Appearance::light;
};

class DatePickerCheckbox final : public QCheckBox {
  Q_OBJECT
public:
  explicit DatePickerCheckbox(const QString& title, QWidget* parent = nullptr);
};

} // namespace velmora
