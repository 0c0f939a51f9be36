// The program's questions as a person sees and answers them: a box at least
// 420 wide in a hairline frame, the program's icon in its leading column, the
// question in bold over its explanation, a field between the explanation and
// the answers; Return, Escape and the pointer answer it. Every question of
// the program's sources is asked in this box.
#include "Velmora/controls/QuestionBox.h"
#include "Velmora/controls/WindowQuestion.h"

#include "tests/Velmora/controls/ControlsApplication.h"
#include "tests/support/EventLoop.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace velmora::testing {
namespace {

QApplication& questionApplication() {
  return controlsApplication();
}

// A window with the program's icon (a plain red square here), asking.
struct Asking {
  Asking() {
    QPixmap red(QuestionBox::kIconSide, QuestionBox::kIconSide);
    red.fill(Qt::red);
    QApplication::setWindowIcon(QIcon(red));
    window.resize(900, 600);
    window.show();
    box = new QuestionBox(QStringLiteral("Move to Trash?"),
                          QStringLiteral("This removes \u201CHarbour notes\u201D from every workspace. You can restore "
                                         "it and its connections from Trash."),
                          &window);
    trash = box->addButton(QStringLiteral("Move to Trash"), QMessageBox::DestructiveRole);
    cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(trash);
    box->setEscapeButton(cancel);
  }
  ~Asking() { QApplication::setWindowIcon(QIcon()); }

  void ask() {
    askOverWindow(box, trash, [this](bool confirmed) { answer = confirmed; });
    ASSERT_TRUE(spinUntil([&] { return box->isVisible() && box->windowHandle(); }));
    deliverQueued();
  }

  QApplication& application = questionApplication(); // before any widget
  QWidget window;
  QuestionBox* box = nullptr;
  QPushButton* trash = nullptr;
  QPushButton* cancel = nullptr;
  std::optional<bool> answer;
};

TEST(QuestionBox, AShortQuestionIsAFramedBoxWithTheIconAndABoldTitle) {
  Asking asking;
  asking.ask();
  QuestionBox& box = *asking.box;
  EXPECT_GE(box.width(), QuestionBox::kMinimumWidth);
  EXPECT_GE(box.questionLabel()->font().weight(), QFont::DemiBold);
  EXPECT_EQ(box.explanationLabel()->font().weight(), box.font().weight());
  EXPECT_TRUE(box.explanationLabel()->wordWrap());

  const QImage drawn = box.grab().toImage();
  // The icon fills the leading column: no empty gutter before the texts.
  QLabel* icon = box.iconLabel();
  ASSERT_TRUE(icon && icon->isVisible());
  EXPECT_LE(icon->geometry().left(), 24);
  EXPECT_EQ(drawn.pixelColor(icon->geometry().center()), QColor(Qt::red));
  EXPECT_GE(box.questionLabel()->geometry().left(), icon->geometry().right());
  EXPECT_LE(box.questionLabel()->geometry().left(), icon->geometry().right() + 24);
  // A hairline frame around the box, darker than the box inside it.
  const QColor inside = drawn.pixelColor(box.width() / 2, 4);
  for (const QPoint edge : {QPoint(box.width() / 2, 0), QPoint(0, box.height() / 2),
                            QPoint(box.width() - 1, box.height() / 2), QPoint(box.width() / 2, box.height() - 1)})
    EXPECT_LT(drawn.pixelColor(edge).lightness(), inside.lightness() - 20) << edge.x() << "," << edge.y();
  // The answers sit under the texts, at the trailing edge.
  const QRect trash(asking.trash->mapTo(&box, QPoint(0, 0)), asking.trash->size());
  const QRect cancel(asking.cancel->mapTo(&box, QPoint(0, 0)), asking.cancel->size());
  EXPECT_GT(trash.top(), box.explanationLabel()->geometry().bottom());
  EXPECT_GT(std::max(trash.right(), cancel.right()), box.width() - 40);
}

TEST(QuestionBox, ReturnEscapeAndThePointerAnswerIt) {
  struct Case {
    const char* how;
    bool confirmed;
  };
  for (const Case& each :
       {Case{"return", true}, Case{"escape", false}, Case{"click cancel", false}, Case{"click move", true}}) {
    Asking asking;
    asking.ask();
    const QString how = QString::fromLatin1(each.how);
    if (how == QStringLiteral("return"))
      QTest::keyClick(asking.box->windowHandle(), Qt::Key_Return);
    else if (how == QStringLiteral("escape"))
      QTest::keyClick(asking.box->windowHandle(), Qt::Key_Escape);
    else
      QTest::mouseClick(how.endsWith(QStringLiteral("cancel")) ? asking.cancel : asking.trash, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return asking.answer.has_value(); })) << each.how;
    EXPECT_EQ(*asking.answer, each.confirmed) << each.how;
  }
}

TEST(QuestionBox, AFieldStandsUnderTheExplanationInTheTextsColumn) {
  Asking asking;
  auto* field = new QLineEdit(QStringLiteral("Plan"), asking.box);
  field->setFixedSize(330, 26);
  asking.box->addAccessory(field);
  asking.ask();
  const QRect explanation = asking.box->explanationLabel()->geometry();
  EXPECT_EQ(field->geometry().left(), explanation.left());
  EXPECT_GE(field->geometry().top(), explanation.bottom());
  EXPECT_LT(field->geometry().bottom(), asking.trash->mapTo(asking.box, QPoint(0, 0)).y());
}

// Every question the program asks over its window is a QuestionBox: the
// only plain message box left is About, which asks nothing.
TEST(QuestionBox, EveryQuestionOfTheProgramIsAskedInIt) {
  questionApplication();
  const QRegularExpression plain(QStringLiteral(R"(new QMessageBox\()"));
  QStringList found;
  QDirIterator files(QStringLiteral(VELMORA_SOURCE_DIR "/Velmora"), {QStringLiteral("*.cpp")}, QDir::Files,
                     QDirIterator::Subdirectories);
  while (files.hasNext()) {
    QFile file(files.next());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    if (QString::fromUtf8(file.readAll()).contains(plain)) found << QFileInfo(file.fileName()).fileName();
  }
  EXPECT_EQ(found, QStringList{QStringLiteral("MainMenu.cpp")});
}

} // namespace
} // namespace velmora::testing
