// Context labels of same-titled writing and workspaces: creation dates,
// folder chains of imported pages, numbering of labels that still collide,
// and what takes part at all (trashed items only when asked, unsaved
// workspaces never, blank titles never).
#include "Velmora/store/DestinationContexts.h"

#include "core/model/ContentReplacement.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <random>

namespace velmora {
namespace {

// A fixed locale and time zone keep expected texts such as "Mar 4, 2026" the same on every
// machine.
const ContextDateStyle kUS{QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("UTC")};

// Noon UTC unless an hour is given. Tests that need different instants on one calendar day pass
// the hour themselves.
Timestamp day(int year, int month, int dayOfMonth, int hour = 12) {
  return Timestamp::fromDateTime(QDateTime(QDate(year, month, dayOfMonth), QTime(hour, 0), QTimeZone::utc()));
}

// Filled by position in the tests, so the order of the fields matters. Leaving out the last two
// means not imported and not in the Trash.
struct ThoughtSpec {
  QString id;
  QString title;
  Timestamp created;
  std::optional<QString> path; // imported from this export path
  bool trashed = false;
};

// Sets what the labels are drawn from: title, creation date, Trash and imported path. The thoughts
// get no blocks.
Collection libraryOf(const std::vector<ThoughtSpec>& specs) {
  Collection library;
  for (const ThoughtSpec& spec : specs) {
    Thought thought;
    thought.id = spec.id;
    thought.title = spec.title;
    thought.titleIsUserChosen = true;
    thought.created = spec.created;
    thought.opened = spec.created;
    // The time in the Trash is derived from the creation time, so a spec needs only a flag.
    if (spec.trashed) thought.trashed = spec.created.adding(60);
    // Two imported thoughts differ in their source only by id and path. Equal paths therefore
    // leave nothing but the numbering to tell them apart.
    if (spec.path)
      thought.importedSource =
          ImportedSource::notion(spec.id, std::nullopt, *spec.path, QStringLiteral("f"), QStringLiteral("batch"));
    library.thoughts.set(thought.id, thought);
  }
  return library;
}

// An id without a label gives an empty string, which fails against the expected text. Where a
// label must be absent, the tests ask contains() instead.
QString label(const DestinationContexts& contexts, const QString& id) {
  return contexts.thoughts.value(id);
}

TEST(DestinationContexts, SameTitlesAreToldApartByCreationDate) {
  // "Plan" and "plan " share a key; different days give different labels.
  Collection library =
      libraryOf({{"A", "Plan", day(2026, 3, 4)}, {"B", "plan ", day(2026, 3, 5)}, {"C", "Other", day(2026, 1, 1)}});
  DestinationContexts contexts = DestinationContexts::build(library, false, kUS);
  EXPECT_EQ(label(contexts, "A"), QStringLiteral("Created Mar 4, 2026"));
  EXPECT_EQ(label(contexts, "B"), QStringLiteral("Created Mar 5, 2026"));
  // A title nobody shares gets no entry at all, and thoughtTitle then gives the bare title.
  EXPECT_FALSE(contexts.thoughts.contains("C"));
  EXPECT_EQ(contexts.thoughtTitle("A", library), QStringLiteral("Plan · Created Mar 4, 2026"));
  EXPECT_EQ(contexts.thoughtTitle("C", library), QStringLiteral("Other"));

  // The same day: numbered in creation order, equal instants by id.
  library = libraryOf(
      {{"B", "Plan", day(2026, 3, 4, 9)}, {"A", "Plan", day(2026, 3, 4, 10)}, {"D", "Plan", day(2026, 3, 4, 9)}});
  contexts = DestinationContexts::build(library, false, kUS);
  // B and D were both created at 9:00, so their ids decide between them: 1 and 2. A comes first by
  // id but was created at 10:00, so it gets 3.
  EXPECT_EQ(label(contexts, "B"), QStringLiteral("Created Mar 4, 2026 · 1"));
  EXPECT_EQ(label(contexts, "D"), QStringLiteral("Created Mar 4, 2026 · 2"));
  EXPECT_EQ(label(contexts, "A"), QStringLiteral("Created Mar 4, 2026 · 3"));
}

// In each row both thoughts are titled "Notes" and created a day apart. A label that wrongly fell
// back to the date would read "Created Mar 4, 2026" instead of a folder.
TEST(DestinationContexts, ImportedPagesAreToldApartByTheirFolders) {
  // 32 hexadecimal digits in both cases: the first row expects them to be dropped from the folder
  // name, leaving "Work".
  const QString hex = QStringLiteral("0123456789abcdef0123456789ABCDEF");
  struct Case {
    const char* name;
    QString pathA;
    std::optional<QString> pathB; // none: not imported
    QString labelA;
    QString labelB;
  };
  // The file name and the leading export folder never show in a label. The nearest folder is used
  // alone if it tells the pages apart; "Projects" does not, so the chain grows upwards to "A /
  // Projects" and "B / Projects". Chains equal to the top are numbered by creation, A (March 4)
  // before B (March 5). "Work" and "work" count as equal but each keeps its own spelling. A page
  // without any folder, like one not imported, is labelled by its date.
  const std::vector<Case> cases = {
      {"export folder and page ids dropped", "Export-1a2b/Work " + hex + "/page.html", "Export-1a2b/Home/page.html",
       "Work", "Home"},
      {"one folder is not enough", "Export-x/A/Projects/page.html", "Export-x/B/Projects/page.html", "A / Projects",
       "B / Projects"},
      {"equal chains are numbered", "Export-x/A/B/page.html", "Export-x/A/B/page.html", "A / B · 1", "A / B · 2"},
      {"labels equal by key are numbered", "Export-x/Work/page.html", "Export-x/work/page.html", "Work · 1",
       "work · 2"},
      {"one imported, one not", "Export-x/Clients/page.html", std::nullopt, "Clients", "Created Mar 5, 2026"},
      {"dot folders dropped", "./Team/page.html", "page.html", "Team", "Created Mar 5, 2026"},
  };
  for (const Case& c : cases) {
    // The rows share the same two assertions, so the name is what tells which row failed.
    SCOPED_TRACE(c.name);
    const Collection library =
        libraryOf({{"A", "Notes", day(2026, 3, 4), c.pathA}, {"B", "Notes", day(2026, 3, 5), c.pathB}});
    const DestinationContexts contexts = DestinationContexts::build(library, false, kUS);
    EXPECT_EQ(label(contexts, "A"), c.labelA);
    EXPECT_EQ(label(contexts, "B"), c.labelB);
  }
}

TEST(DestinationContexts, TrashedAndBlankItemsTakePartOnlyAsTheRulesSay) {
  const Collection library = libraryOf({{"A", "Plan", day(2026, 3, 4)},
                                        {"B", "Plan", day(2026, 3, 5), std::nullopt, true},
                                        {"E1", "", day(2026, 3, 4)},
                                        {"E2", "  \n", day(2026, 3, 4)}});
  const DestinationContexts live = DestinationContexts::build(library, false, kUS);
  // Without the Trash, A is the only "Plan" left and needs no label. E1 and E2 are both blank and
  // of the same day, yet they are not treated as a collision.
  EXPECT_TRUE(live.thoughts.isEmpty());
  // Counting the Trash changes the labels of live thoughts too: A gets one now because B has
  // joined its group.
  const DestinationContexts withTrash = DestinationContexts::build(library, true, kUS);
  EXPECT_EQ(label(withTrash, "A"), QStringLiteral("Created Mar 4, 2026"));
  EXPECT_EQ(label(withTrash, "B"), QStringLiteral("Created Mar 5, 2026"));
  EXPECT_EQ(withTrash.thoughts.size(), 2);
  // Nothing readable and no title.
  EXPECT_EQ(withTrash.thoughtTitle("E1", library), QStringLiteral("Untitled thought"));
}

TEST(DestinationContexts, SavedWorkspacesAreNumberedInIdOrder) {
  Collection library;
  ManualClock clock;
  // The saved flag is set outright for each workspace, so what takes part does not depend on what
  // make() leaves in it.
  const auto add = [&](const char* id, const char* title, bool saved, bool trashed = false) {
    Workspace workspace = Workspace::make(id, title, std::nullopt, {}, clock);
    workspace.saved = saved;
    if (trashed) workspace.trashed = clock.now();
    library.workspaces.set(workspace.id, workspace);
  };
  // W2 is added before W1, so the order of adding and the order of ids disagree. W1 getting number
  // 1 shows that the ids decide.
  add("W2", "Research", true);
  add("W1", "research", true);
  add("W3", "Research", false);      // exploring: neither labelled nor counted
  add("W4", "Research", true, true); // in the Trash
  add("E1", "", true);
  add("E2", "", true);
  add("U", "Unique", true);

  DestinationContexts contexts = DestinationContexts::build(library, false, kUS);
  EXPECT_EQ(contexts.workspaces.value("W1"), QStringLiteral("Workspace 1"));
  EXPECT_EQ(contexts.workspaces.value("W2"), QStringLiteral("Workspace 2"));
  EXPECT_FALSE(contexts.workspaces.contains("W3"));
  EXPECT_FALSE(contexts.workspaces.contains("W4"));
  // Workspaces without a title are numbered as a group of their own, starting from 1 again, unlike
  // thoughts with blank titles, which get no label.
  EXPECT_EQ(contexts.workspaces.value("E1"), QStringLiteral("Workspace 1"));
  EXPECT_EQ(contexts.workspaces.value("E2"), QStringLiteral("Workspace 2"));
  EXPECT_EQ(contexts.workspaceTitle("W2", library), QStringLiteral("Research · Workspace 2"));
  EXPECT_EQ(contexts.workspaceTitle("U", library), QStringLiteral("Unique"));
  // An id the library does not hold gives an empty title rather than the text for an untitled
  // item.
  EXPECT_EQ(contexts.workspaceTitle("gone", library), QString());

  contexts = DestinationContexts::build(library, true, kUS);
  // In id order the group is now W1, W2, W4, so W4 is third. Were the unsaved W3 counted, it would
  // be fourth.
  EXPECT_EQ(contexts.workspaces.value("W4"), QStringLiteral("Workspace 3"));
}

// Labels worked out for a few thoughts are the whole library's labels of
// exactly the groups those thoughts are in, over titles that differ in case,
// white space, accents (precomposed or not), width and letters that fold to
// two, trashed or not.
TEST(DestinationContexts, LabelsForAFewThoughtsAreThoseOfTheWholeLibrary) {
  // Which of these share a key is not spelled out here: the expected labels are worked out with
  // key() itself.
  const QStringList titles = {QStringLiteral("Plan"),        QStringLiteral(" plan  "),    QStringLiteral("PLAN\t"),
                              QStringLiteral("Café"),        QStringLiteral("Cafe\u0301"), QStringLiteral("cafe"),
                              QStringLiteral("Straße"),      QStringLiteral("STRASSE"),    QStringLiteral("\uFF30lan"),
                              QStringLiteral("Plan\u00A0A"), QStringLiteral("plan a"),     QStringLiteral(""),
                              QStringLiteral("Notes")};
  // The fixed seed and plain remainders give the same rounds everywhere, while the standard
  // distributions may differ between libraries. The round number in a failure is therefore enough
  // to find it again.
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    std::vector<ThoughtSpec> specs;
    // Two to fifteen thoughts, created on one of three dates, so groups and equal dates within a
    // group come up often.
    const int count = 2 + int(random() % 14);
    // The draws stand in a braced list, which is evaluated from left to right. As arguments of a
    // plain function call their order would be open, and the rounds could differ between
    // compilers.
    for (int i = 0; i < count; ++i)
      specs.push_back({QStringLiteral("T%1").arg(i), titles[random() % titles.size()],
                       day(2026, 1 + int(random() % 3), 1), std::nullopt, random() % 4 == 0});
    const Collection library = libraryOf(specs);
    QSet<QString> wanted;
    for (int i = 0; i < count; ++i)
      if (random() % 3 == 0) wanted.insert(QStringLiteral("T%1").arg(i));
    // An id the library does not hold must add no labels and do no harm.
    wanted.insert(QStringLiteral("missing"));
    for (const bool trashed : {false, true}) {
      const DestinationContexts whole = DestinationContexts::build(library, trashed, kUS);
      // The groups the wanted thoughts are in. A wanted thought in the Trash names no group while
      // the Trash is left out, even if live thoughts share its title.
      QSet<QString> wantedKeys;
      for (const QString& id : wanted)
        if (const Thought* thought = library.thoughts.find(id); thought && (trashed || !thought->trashed))
          wantedKeys.insert(DestinationContexts::key(thought->title));
      // The whole library's labels narrowed to those groups. They include thoughts nobody asked
      // for, since a group's labels depend on all its members.
      QHash<QString, QString> expected;
      for (auto label = whole.thoughts.begin(); label != whole.thoughts.end(); ++label)
        if (wantedKeys.contains(DestinationContexts::key(library.thoughts.find(label.key())->title)))
          expected.insert(label.key(), label.value());
      const DestinationContexts some = DestinationContexts::buildFor(wanted, library, trashed, kUS);
      ASSERT_EQ(some.thoughts, expected) << "round " << round << (trashed ? " with the Trash" : "");
      EXPECT_EQ(some.workspaces, whole.workspaces);
    }
  }
}

// Labels kept across a change of the thoughts map are the ones a new build
// gives: whenever sameThoughtLabels says two maps label alike (they differ
// in block lists or opening times, not in titles, the Trash, creation or
// imported places), both maps give the same labels; and a change of any of
// those is told.
TEST(DestinationContexts, MapsSaidToLabelAlikeGiveTheSameLabels) {
  // The first two titles share a key, so six thoughts fall into at most two groups and one group
  // always has three or more.
  const QStringList titles = {QStringLiteral("Plan"), QStringLiteral("plan"), QStringLiteral("Notes")};
  std::mt19937 random(11);
  // Counts the rounds in which the maps were said to label alike; checked after the loop.
  int alike = 0;
  for (int round = 0; round < 300; ++round) {
    std::vector<ThoughtSpec> specs;
    for (int i = 0; i < 6; ++i)
      specs.push_back(
          {QStringLiteral("T%1").arg(i), titles[random() % titles.size()], day(2026, 1 + int(random() % 2), 1),
           random() % 3 == 0 ? std::optional(QStringLiteral("export-1/A %1/p.html").arg(random() % 2)) : std::nullopt,
           random() % 5 == 0});
    const Collection before = libraryOf(specs);
    // Only the copy is changed, so both states can be labelled and compared.
    Collection after = before;
    // The bound is drawn again before each pass. 0 is always below it and 1 only when the draw
    // gives 2, so a round makes one or two passes.
    for (int change = 0; change < 1 + int(random() % 2); ++change) {
      const Thought* found = after.thoughts.find(QStringLiteral("T%1").arg(random() % 6));
      // The pass before may have removed this very thought.
      if (!found) continue;
      Thought thought = *found;
      // Blocks and opening time (0 and 1) do not bear on labels; the other cases touch what does.
      // Some draws change nothing, such as the same title again or resetting a source that was not
      // there.
      switch (random() % 7) {
      case 0: thought.blocks.push_back(QStringLiteral("B%1").arg(change)); break;
      case 1: thought.opened = thought.opened.adding(5); break;
      case 2: thought.title = titles[random() % titles.size()]; break;
      case 3: thought.created = thought.created.adding(86400); break;
      case 4: thought.trashed = thought.trashed ? std::nullopt : std::optional(day(2026, 3, 1)); break;
      case 5: thought.importedSource.reset(); break;
      // Continues the loop over changes, past the set() below, which would put the removed thought
      // back.
      default: after.thoughts.remove(thought.id); continue;
      }
      after.thoughts.set(thought.id, thought);
    }
    const bool same = DestinationContexts::sameThoughtLabels(before.thoughts, after.thoughts);
    alike += same ? 1 : 0;
    for (const bool trashed : {false, true}) {
      const DestinationContexts was = DestinationContexts::build(before, trashed, kUS);
      const DestinationContexts is = DestinationContexts::build(after, trashed, kUS);
      // Only a yes promises anything about the labels; after a no they are not compared.
      if (same) {
        ASSERT_EQ(was.thoughts, is.thoughts) << "round " << round;
      }
    }
  }
  // If the answer were always no, the comparison above would never run and the rounds would pass
  // without checking anything.
  EXPECT_GT(alike, 30) << "the rounds try both answers";
}

} // namespace
} // namespace velmora
