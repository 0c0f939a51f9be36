/*
 * Exercises the header, tabs, segments and filter field that pages share, as live widgets without
 * a surrounding window. Input goes in as clicks, key events and input method events, and the
 * results are read back from geometry, styles, accessible descriptions, signals and callbacks.
 * Each test calls widgetApplication first, since Qt needs an application object before a widget
 * can be made.
 */
#include "ShellTestSupport.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/PageChrome.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// sendEvent runs the handlers before it returns, so the event can live on the stack and callers
// can check its effects on the next line.
bool sendKey(QWidget* target, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &press);
  return press.isAccepted();
}

// The header's block is as wide as the page allows up to its content width,
// centred; items keep their width on its left unless they span it.
TEST(PageChrome, HeaderBlockSpansUpToItsWidthCentred) {
  testing::widgetApplication();
  // Each pair is a page width and the block width expected for it. At 1200 the 880 limit applies
  // and the block starts at x = 160; at 600 the block is 552 wide and starts at 24, leaving 24 on
  // each side.
  for (const auto& [page, block] : {std::pair{1200, 880}, std::pair{600, 552}}) {
    PageHeader header(880);
    auto* tabs = new PageTabs({"All", "Writing"}, 0, Appearance::light, &header);
    header.addItem(tabs);
    auto* field = new PageFilterField("Filter", "Filter", Appearance::light, &header);
    header.addFullWidthItem(field);
    header.resize(page, 200);
    header.show();
    // The condition never holds, so this keeps the event loop turning until the limit runs out,
    // which lets the layout settle before positions are read.
    testing::spinUntil([] { return false; }, 20);
    EXPECT_EQ(header.content()->width(), block) << page;
    EXPECT_EQ(header.content()->x(), (page - block) / 2) << page;
    EXPECT_EQ(tabs->x(), 0);
    EXPECT_LT(tabs->width(), block);
    EXPECT_EQ(field->width(), block);
  }
}

TEST(PageChrome, TabsMarkOnlyTheSelectionAndNameEveryTab) {
  testing::widgetApplication();
  PageTabs tabs({QStringLiteral("All"), QStringLiteral("Today"), QStringLiteral("Completed")}, 0, Appearance::light);
  int reported = -1;
  QObject::connect(&tabs, &PageTabs::selectionChanged, &tabs, [&](int index) { reported = index; });
  tabs.option(2)->click();
  EXPECT_EQ(tabs.selection(), 2);
  EXPECT_EQ(reported, 2);
  // An exact comparison works here because 0.75 and 0 both have exact binary values.
  for (int i = 0; i < tabs.count(); ++i) EXPECT_EQ(tabs.underlineOpacity(i), i == 2 ? 0.75 : 0) << i;
  EXPECT_EQ(tabs.option(1)->objectName(), QStringLiteral("page-tab-Today"));
  EXPECT_NE(tabs.option(2)->style().tint, tabs.option(0)->style().tint);
}

TEST(PageChrome, SegmentsReportSelectedForExactlyOne) {
  testing::widgetApplication();
  PageSegments segments({QStringLiteral("Start"), QStringLiteral("Due")}, 0, Appearance::light);
  segments.option(1)->click();
  EXPECT_EQ(segments.option(0)->accessibleDescription(), QString());
  EXPECT_EQ(segments.option(1)->accessibleDescription(), QStringLiteral("Selected"));
  EXPECT_TRUE(segments.option(1)->style().selected);
  EXPECT_FALSE(segments.option(0)->style().selected);
  EXPECT_EQ(segments.option(1)->font().weight(), QFont::Medium);
}

TEST(PageChrome, FilterFieldHandsKeysToThePageOnlyWhenAsked) {
  testing::widgetApplication();
  PageFilterField filter(QStringLiteral("Filter"), QStringLiteral("Filter connections"), Appearance::light);
  QString seen;
  QObject::connect(&filter, &PageFilterField::textChanged, &filter, [&](const QString& text) { seen = text; });

  // Return without a submit callback, and Escape in an empty field, are left
  // to the field.
  int submitted = 0;
  sendKey(filter.field(), Qt::Key_Return);
  EXPECT_EQ(submitted, 0);
  filter.submit = [&] { ++submitted; };
  sendKey(filter.field(), Qt::Key_Return);
  EXPECT_EQ(submitted, 1);

  filter.field()->setText(QStringLiteral("plans"));
  // The filter is never shown in this test, so isVisible would be false either way; isHidden tells
  // whether the button itself was hidden.
  EXPECT_FALSE(filter.clearButton()->isHidden());
  sendKey(filter.field(), Qt::Key_Escape);
  EXPECT_EQ(filter.text(), QString());
  EXPECT_EQ(seen, QString());
  EXPECT_TRUE(filter.clearButton()->isHidden());

  // Composing: the page's text does not overwrite, and keys go to the input
  // method.
  QInputMethodEvent composing(QStringLiteral("ka"), {});
  QCoreApplication::sendEvent(filter.field(), &composing);
  filter.setText(QStringLiteral("other"));
  // The event carries "ka" as preedit text with nothing committed, so the composition is still
  // open when setText is called and again when Return arrives. That Return must leave the count at
  // 1.
  EXPECT_NE(filter.text(), QStringLiteral("other"));
  sendKey(filter.field(), Qt::Key_Return);
  EXPECT_EQ(submitted, 1);
}

TEST(PageChrome, NarrowFilterFieldGivesItsTextNoWidth) {
  testing::widgetApplication();
  PageFilterField filter(QStringLiteral("Filter"), QStringLiteral("Filter"), Appearance::light);
  filter.show();
  filter.resize(60, 32);
  // The wide case below leaves 32 on each side of the text: 200 - 64 = 136. At 60 the same sum
  // would be -4, so the width has to stop at 0.
  EXPECT_EQ(filter.field()->width(), 0);
  filter.resize(200, 32);
  EXPECT_EQ(filter.field()->geometry(), QRect(32, 7, 136, 19));
}

} // namespace
} // namespace velmora
