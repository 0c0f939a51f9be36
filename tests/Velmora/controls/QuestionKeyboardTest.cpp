// Which open question a window activated behind it hands the keyboard to:
// the innermost, when one is open over another; none for a window no
// question blocks. (The desktop journeys click behind a question under a
// window manager.)
#include "Velmora/controls/QuestionKeyboard.h"
#include "tests/Velmora/controls/ControlsApplication.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>

namespace velmora::testing {
namespace {

// A dialog opened over `over` as the program opens its questions.
QDialog* openOver(QWidget* over) {
  auto* dialog = new QDialog(over);
  auto* field = new QLineEdit(dialog);
  field->setFocus();
  dialog->open();
  return dialog;
}

TEST(QuestionKeyboard, TheInnermostOpenQuestionIsTheOneToAnswer) {
  controlsApplication();
  auto window = std::make_unique<QWidget>();
  auto other = std::make_unique<QWidget>();
  window->show();
  other->show();
  EXPECT_EQ(questionOver(window.get()), nullptr);

  QDialog* sheet = openOver(window.get());
  EXPECT_EQ(questionOver(window.get()), sheet);
  EXPECT_EQ(questionOver(other.get()), nullptr);
  EXPECT_EQ(questionOver(sheet), nullptr);

  // A question over the sheet blocks the window beneath both.
  QDialog* inner = openOver(sheet);
  EXPECT_EQ(questionOver(window.get()), inner);
  EXPECT_EQ(questionOver(sheet), inner);

  // Answered, it leaves the sheet to answer; a window not shown blocks none.
  inner->hide();
  EXPECT_EQ(questionOver(window.get()), sheet);
  sheet->hide();
  EXPECT_EQ(questionOver(window.get()), nullptr);

  // An application-modal question blocks every other window.
  auto alert = std::make_unique<QDialog>();
  alert->setWindowModality(Qt::ApplicationModal);
  alert->show();
  EXPECT_EQ(questionOver(other.get()), alert.get());
  EXPECT_EQ(questionOver(alert.get()), nullptr);
}

} // namespace
} // namespace velmora::testing
