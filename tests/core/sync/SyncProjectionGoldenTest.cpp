// A small library projects to exactly the checked-in texts: any change to a
// record's coding or to the projection rules shows up here as a diff.
#include "tests/core/sync/SyncProjectionGolden.h"
#include "core/sync/SyncFullProjection.h"
#include "tests/core/sync/SyncLibraryFixture.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace velmora;
using namespace velmora::synctest;

namespace {

// The records are chosen so that each shows a rule of the projection; an edit here needs the
// matching rows in the golden table changed too.
Collection goldenLibrary() {
  Collection library;

  Thought errands = thought("T1", ids({"B1", "B2", "B3"}), 700000000.5);
  // The slash shows that the encoder writes it escaped.
  errands.title = QStringLiteral("Errands / week 12");
  errands.titleIsUserChosen = true;
  add(library, errands);
  Block b1 = Block::make(QStringLiteral("B1"), BlockKind::paragraph,
                         QStringLiteral("Buy bread at https://bakery.example/order"));
  b1.marks = {TextMark{.start = 0, .length = 3, .bold = true}};
  add(library, b1);
  // Created as checked, but that state appears under the task key, while the block's own text says
  // false.
  Block b2 = Block::make(QStringLiteral("B2"), BlockKind::todo, QStringLiteral("Call the plumber"), {}, true, 1);
  TaskPlanning planning = TaskPlanning::make(false, Timestamp{700000100});
  planning.planned = TaskDay{2023, 3, 14};
  planning.completed = Timestamp{700000200.25};
  b2.task = planning;
  add(library, b2);
  add(library, Block::make(QStringLiteral("B3"), BlockKind::heading1, QStringLiteral("Later")));

  Thought imported = thought("T2", ids({"B4"}), 650000000);
  // A thought in the trash keeps its key and carries the time in its text; B5, a block in the
  // trash, gets a separate key instead.
  imported.trashed = Timestamp{700000300};
  imported.importedSource =
      ImportedSource::notion(QStringLiteral("page-1"), std::nullopt, QStringLiteral("Export/Page 1.md"),
                             QStringLiteral("f00d"), QStringLiteral("batch-1"));
  add(library, imported);
  Block b4 = Block::make(QStringLiteral("B4"), BlockKind::code, QStringLiteral("let x = 1 / 2"));
  b4.setCodeLanguage(QStringLiteral("swift"));
  add(library, b4);
  // In the trash, listed by no thought: placed where the index remembers it.
  add(library, Block::make(QStringLiteral("B5"), BlockKind::quote, QStringLiteral("Gone")));
  library.trashBlocks.set(QStringLiteral("B5"), Timestamp{700000400.125});
  // The index has to be computed before B5 is set by hand. locationsOf sees listed blocks only, so
  // assigning it afterwards would drop B5's location.
  library.blockLocations = locationsOf(library);
  library.blockLocations->set(QStringLiteral("B5"), BlockLocation{QStringLiteral("T2"), 1});

  const ContentRef t1 = ContentRef::thought(QStringLiteral("T1"));
  const ContentRef t2 = ContentRef::thought(QStringLiteral("T2"));
  const ContentRef b4ref = ContentRef::block(QStringLiteral("B4"));
  // The ends are given as T2, T1 and stay so in the text, although the key sorts them.
  add(library, Connection{t2, t1, std::nullopt, std::nullopt});
  // Marked as not manual, so it must leave no row in the expected texts even though both its ends
  // exist.
  add(library, Connection{t1, b4ref, false, ids({"B1"})});

  Workspace saved;
  saved.id = QStringLiteral("W1");
  saved.title = QStringLiteral("Home");
  saved.saved = true;
  saved.center = t1;
  Card card{t1, 120, -40.5, true, true};
  card.reason = QStringLiteral("Mentions the same errands");
  saved.cards = {card, Card{b4ref, 300, 0}};
  saved.excluded = {b4ref};
  saved.declined = {t2};
  // Zoom, pan and opening time differ from the values in the golden row, which proves that they
  // are not taken over.
  saved.zoom = 1.5;
  saved.panX = 10;
  saved.opened = Timestamp{700000500};
  add(library, saved);
  Workspace scratch = saved;
  scratch.id = QStringLiteral("W2");
  // W2 is a full copy, cards included, so the absence of any W2 key is due to this flag alone.
  scratch.saved = false;
  add(library, scratch);
  return library;
}

TEST(SyncProjectionGolden, SmallLibrary) {
  // With no earlier texts the positions are worked out from the lists alone: three blocks in T1
  // get 16384, 32768 and 49152.
  const auto texts = SyncProjection::entities(goldenLibrary(), {});
  ASSERT_TRUE(texts);
  std::map<QString, QString> expected;
  for (const auto& [key, text] : kGoldenProjection) expected.emplace(QString::fromUtf8(key), QString::fromUtf8(text));
  const std::map<QString, QString> actual = entriesOf(*texts);
  // EXPECT rather than ASSERT, so that a mismatch still reaches the printing below.
  EXPECT_EQ(actual, expected);
  if (actual != expected) {
    // The checked-in form of what came out, to compare or to take over.
    for (const auto& [key, text] : actual)
      std::printf("    {\"%s\", R\"(%s)\"},\n", qPrintable(key), text.toUtf8().constData());
  }
}

} // namespace
