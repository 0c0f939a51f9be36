#pragma once
// The one look of every question the program asks over its window ("Move to
// Trash?", "Delete permanently?", signing out, renaming a thought …): the
// program's icon in the leading column, the question in bold, the
// explanation below it, an optional field, and the answers in a row at the
// trailing edge; at least kMinimumWidth wide, so a short question keeps a
// readable column for its explanation, inside a hairline frame that sets it
// apart from the window behind it. A standard message box underneath, so
// Return presses the default answer and Escape the escape answer, and
// whatever answers message boxes answers it.

#include <QMessageBox>

class QLabel;

namespace velmora {

class NameField;

class QuestionBox : public QMessageBox {
  Q_OBJECT
public:
  static constexpr int kMinimumWidth = 420;
  static constexpr int kIconSide = 64;

  QuestionBox(const QString& question, const QString& explanation, QWidget* parent = nullptr);

  // A control (a name field) between the explanation and the answers.
  void addAccessory(QWidget* accessory);
  // A name field there, with the line under it that says when a paste into
  // it was cut (hidden until then).
  void addNameField(NameField* field);

  // Read by tests.
  QLabel* questionLabel() const;
  QLabel* explanationLabel() const;
  QLabel* iconLabel() const;

protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};

} // namespace velmora
