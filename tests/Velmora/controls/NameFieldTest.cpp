// A name field keeps at most its length however text comes in (the paste
// keys, the context menu's Paste, the main menu's Paste by name, a drop),
// never half of a character, and says when a paste was cut; a question
// holding it shows the sentence under the field.
#include "Velmora/controls/NameField.h"
#include "Velmora/controls/QuestionBox.h"

#include "tests/Velmora/controls/ControlsApplication.h"
#include "tests/support/EventLoop.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace velmora::testing {
namespace {

QApplication& fieldApplication() {
  return controlsApplication();
}

// Each way text comes in, with `text` as what comes.
struct Route {
  const char* name;
  std::function<void(NameField&, const QString&)> bring;
};

const Route kRoutes[] = {
    {"the paste keys",
     [](NameField& field, const QString& text) {
       QApplication::clipboard()->setText(text);
       QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
     }},
    {"the context menu's Paste",
     [](NameField& field, const QString& text) {
       QApplication::clipboard()->setText(text);
       QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), field.mapToGlobal(QPoint(5, 5)));
       QApplication::sendEvent(&field, &event);
       QMenu* menu = field.findChild<QMenu*>();
       ASSERT_NE(menu, nullptr);
       QAction* paste = nullptr;
       for (QAction* item : menu->actions())
         if (item->text().startsWith(QLineEdit::tr("&Paste"))) paste = item;
       ASSERT_NE(paste, nullptr);
       paste->trigger();
       menu->close();
     }},
    {"the main menu's Paste, by name",
     [](NameField& field, const QString& text) {
       QApplication::clipboard()->setText(text);
       ASSERT_TRUE(QMetaObject::invokeMethod(&field, "paste"));
     }},
    {"a drop",
     [](NameField& field, const QString& text) {
       QMimeData data;
       data.setText(text);
       QDropEvent drop(QPointF(field.width() - 2, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
       // Straight to the field: the application passes a drop on only
       // while a drag of the platform's is under way.
       static_cast<QObject&>(field).event(&drop);
     }},
};

TEST(NameField, EveryWayInKeepsTheLimitAndSaysWhenItCut) {
  fieldApplication();
  const QString smile = QString::fromUcs4(U"\U0001F600");
  for (const Route& route : kRoutes) {
    SCOPED_TRACE(route.name);
    QWidget window;
    auto* field = new NameField(QStringLiteral("ab"), 10, &window);
    window.show();
    field->setFocus();
    field->end(false);
    QSignalSpy cut(field, &NameField::pastedTextCut);

    route.bring(*field, QStringLiteral("cd"));
    EXPECT_EQ(field->text(), QStringLiteral("abcd"));
    EXPECT_EQ(cut.count(), 0) << "what fits is no cut";

    // Room for six: the sixth unit would be half of the smile.
    route.bring(*field, QStringLiteral("efghi") + smile + QString(300'000, u'z'));
    EXPECT_EQ(field->text(), QStringLiteral("abcdefghi"));
    EXPECT_EQ(cut.count(), 1);
  }
}

TEST(NameField, AQuestionSaysUnderTheFieldWhatAPasteLeftOut) {
  fieldApplication();
  QWidget window;
  window.show();
  auto* box = new QuestionBox(QStringLiteral("Rename thought"), QStringLiteral("A name."), &window);
  auto* field = new NameField(QString(), 10'000, box);
  field->setFixedSize(340, 26);
  box->addNameField(field);
  box->show();
  auto* said = box->findChild<QLabel*>(QStringLiteral("name-field-cut"));
  ASSERT_NE(said, nullptr);
  EXPECT_FALSE(said->isVisible()) << "nothing to say yet";
  QApplication::clipboard()->setText(QString(300'000, u'y'));
  field->setFocus();
  QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(field->text().size(), 10'000);
  EXPECT_TRUE(said->isVisible());
  EXPECT_EQ(said->text(),
            QStringLiteral("A name holds at most 10,000 characters: the rest of what was pasted was left out."));
  delete box;
}

} // namespace
} // namespace velmora::testing
