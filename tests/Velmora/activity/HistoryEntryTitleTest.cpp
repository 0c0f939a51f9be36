// An entry in a day column shows its title whole or cut after a whole line
// with "…", never a line cut through its letters, however crowded the row.
#include "ActivityTestSupport.h"

#include "Velmora/activity/HistoryEntryRow.h"
#include "Velmora/controls/look/ElidedLinesLabel.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

struct TitleCase {
  const char* name;
  QString title;
  QString context;
  int lines;
  bool cut;
};

TEST(HistoryEntryTitle, AColumnRowShowsWholeLinesEndingInAnEllipsisWhenCut) {
  widgetApplication();
  const QString longTitle = QStringLiteral(
      "Notes on planting tomatoes, peppers and beans along the south fence before the first frost of the year");
  const std::vector<TitleCase> cases = {
      {"a short title", QStringLiteral("Notes"), QString(), 1, false},
      {"a long title with room for two lines", longTitle, QString(), 2, true},
      {"a long title in a row with a context line", longTitle, QStringLiteral("Garden"), 1, true},
  };
  for (const TitleCase& c : cases) {
    SCOPED_TRACE(c.name);
    Collection library;
    library.blocks.set("P", Block::make("P", BlockKind::paragraph, "Words"));
    library.thoughts.set("T", Thought{.id = "T", .title = c.title, .titleIsUserChosen = true, .blocks = {"P"}});
    library.blockLocations = std::nullopt;
    ActivityGroup group;
    group.id = "86400.0/thought:T";
    group.target = ActivityTarget::thought("T");
    group.summary = "Edited 3 times";
    group.context = c.context;
    // As a day column lays it out: 260 wide less the row's inset, 80 high.
    HistoryEntryRow row(group, library, true, false, true, Appearance::light);
    row.setFixedSize(252, 80);
    row.show();
    QApplication::processEvents();

    auto* title = row.findChild<ElidedLinesLabel*>("entry-title");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->fullText(), c.title);
    EXPECT_EQ(title->shownLines(), c.lines);
    EXPECT_EQ(title->text().count(u'\n') + 1, c.lines);
    EXPECT_EQ(title->text().endsWith(u'…'), c.cut);
    if (!c.cut) {
      EXPECT_EQ(title->text(), c.title);
    }
    // The lines shown have their whole height, and the row holds them.
    EXPECT_GE(title->height(), c.lines * title->fontMetrics().lineSpacing());
    EXPECT_GE(title->y(), 10);
    EXPECT_LE(title->geometry().bottom(), row.height() - 10);
    for (QLabel* line : row.findChildren<QLabel*>()) {
      if (line == title) continue;
      EXPECT_GE(line->y(), title->geometry().bottom()) << line->objectName().toStdString();
      EXPECT_GE(line->height(), line->fontMetrics().height()) << line->objectName().toStdString();
      EXPECT_LE(line->geometry().bottom(), row.height() - 10 + 1) << line->objectName().toStdString();
    }
  }
}

} // namespace
} // namespace velmora::testing
