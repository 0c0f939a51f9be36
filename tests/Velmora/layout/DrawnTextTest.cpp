// Reading a widget's texts off its painting: a label too narrow for its
// words is cut, the same words elided are whole, and a wrapped label kept to
// fewer lines than it needs is cut below.
#include "tests/support/DrawnText.h"
#include "tests/Velmora/shell/ShellTestSupport.h"

#include "Velmora/controls/look/ElidedLabel.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

bool anyCut(QWidget& widget) {
  for (const DrawnText& text : drawnTexts(widget))
    if (text.cut()) return true;
  return false;
}

TEST(DrawnText, ALabelTooNarrowIsCutAndElidedItIsWhole) {
  widgetApplication();
  const QString words = QStringLiteral("Morning map paper mornings by the harbour");
  QLabel plain(words);
  plain.resize(plain.sizeHint());
  EXPECT_FALSE(anyCut(plain));
  ASSERT_EQ(drawnTexts(plain).size(), 1u);
  EXPECT_EQ(drawnTexts(plain).front().text, words);
  plain.resize(plain.sizeHint().width() / 2, plain.sizeHint().height());
  EXPECT_TRUE(anyCut(plain));

  ElidedLabel elided(words, nullptr);
  elided.resize(elided.sizeHint().width() / 2, elided.sizeHint().height());
  EXPECT_FALSE(anyCut(elided));
  EXPECT_TRUE(drawnTexts(elided).front().text.endsWith(QChar(0x2026)));
}

TEST(DrawnText, AWrappedLabelShorterThanItsLinesIsCut) {
  widgetApplication();
  QLabel wrapped(QStringLiteral("Explore a thought’s connections, then save the canvas as a workspace."));
  wrapped.setWordWrap(true);
  wrapped.resize(140, wrapped.heightForWidth(140));
  EXPECT_FALSE(anyCut(wrapped));
  wrapped.resize(140, wrapped.fontMetrics().height());
  EXPECT_TRUE(anyCut(wrapped));
}

} // namespace
} // namespace velmora::testing
