// The labels that end in "…": what they draw on a shown window, through a
// show and a resize, whichever way their text was given.
#include "Velmora/controls/look/ElidedLabel.h"
#include "Velmora/controls/look/ElidedLinesLabel.h"

#include "LookTestApplication.h"
#include "tests/support/DrawnText.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace velmora::testing {
namespace {

QStringList drawn(QLabel& label) {
  QStringList texts;
  for (const DrawnText& text : drawnTexts(label)) texts << text.text;
  return texts;
}

struct LabelCase {
  const char* name;
  std::function<QLabel*(QWidget* parent)> make;
  // Gives the label its text as its owner does.
  std::function<void(QLabel&, const QString&)> give;
};

// A text given, then the window shown and resized (each fits the text
// again): the text given is what is drawn, never the one before it.
TEST(ElidedLabels, DrawTheirTextAfterAShowAndAResize) {
  lookApplication();
  const LabelCase cases[] = {
      {"one line, its text given whole", [](QWidget* parent) { return new ElidedLabel(QString(), parent); },
       [](QLabel& label, const QString& text) { static_cast<ElidedLabel&>(label).setFullText(text); }},
      {"one line, its text set as a QLabel's", [](QWidget* parent) { return new ElidedLabel(QString(), parent); },
       [](QLabel& label, const QString& text) { label.setText(text); }},
      {"lines, their text given whole", [](QWidget* parent) { return new ElidedLinesLabel(QString(), 2, parent); },
       [](QLabel& label, const QString& text) { static_cast<ElidedLinesLabel&>(label).setFullText(text); }},
      {"lines, their text set as a QLabel's",
       [](QWidget* parent) { return new ElidedLinesLabel(QString(), 2, parent); },
       [](QLabel& label, const QString& text) { label.setText(text); }},
  };
  for (const LabelCase& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    window.resize(400, 100);
    QLabel* label = c.make(&window);
    label->setGeometry(10, 10, 300, 40);
    c.give(*label, QStringLiteral("Settings"));
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(drawn(*label), QStringList{QStringLiteral("Settings")}) << "once shown";
    label->resize(280, 40);
    QCoreApplication::processEvents();
    EXPECT_EQ(drawn(*label), QStringList{QStringLiteral("Settings")}) << "once resized";

    c.give(*label, QStringLiteral("Library"));
    label->resize(290, 40);
    QCoreApplication::processEvents();
    EXPECT_EQ(drawn(*label), QStringList{QStringLiteral("Library")}) << "given another text, then resized";

    // Narrower than its text, it ends in "…"; wide again, it is whole.
    const QString longer = QStringLiteral("Harbour notes and tide tables for the whole season");
    c.give(*label, longer);
    label->resize(80, 20);
    QCoreApplication::processEvents();
    const QStringList narrow = drawn(*label);
    ASSERT_FALSE(narrow.isEmpty());
    EXPECT_TRUE(narrow.back().endsWith(u'…')) << narrow.join(u'|').toStdString();
    label->resize(390, 20);
    QCoreApplication::processEvents();
    EXPECT_EQ(drawn(*label), QStringList{longer});
  }
}

} // namespace
} // namespace velmora::testing
