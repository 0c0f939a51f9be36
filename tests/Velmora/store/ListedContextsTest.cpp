// Labels of a few listed thoughts followed across library changes: always
// those a build over the whole library gives, and the titles read again only
// when a listed thought's key may be shared.
#include "Velmora/store/ListedContexts.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <random>

namespace velmora {
namespace {

// The followed and the built labels share this fixed locale and time zone, so the machine's own
// settings cannot change a result.
const ContextDateStyle kUTC{QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("UTC")};

// Noon UTC on a day of 2026. Equal arguments give equal times, which lets the tests create several
// thoughts on one date on purpose.
Timestamp dayOf(int month, int dayOfMonth) {
  return Timestamp::fromDateTime(QDateTime(QDate(2026, month, dayOfMonth), QTime(12, 0), QTimeZone::utc()));
}

QString thoughtID(int n) {
  return QStringLiteral("T%1").arg(n);
}

// The title counts as chosen even when it is empty, and the same number gives the same id, so
// putting a second thought with that number replaces the first.
Thought thoughtOf(int n, const QString& title, Timestamp created) {
  Thought thought;
  thought.id = thoughtID(n);
  thought.title = title;
  thought.titleIsUserChosen = true;
  thought.created = created;
  thought.opened = created;
  return thought;
}

void put(Collection& library, const Thought& thought) {
  library.thoughts.set(thought.id, thought);
}

void putWorkspace(Collection& library, const QString& id, const QString& title) {
  Workspace workspace;
  workspace.id = id;
  workspace.title = title;
  workspace.saved = true;
  library.workspaces.set(id, workspace);
}

// Random edits of every kind labels read (titles that share a key or not,
// the Trash, creation, imported places, thoughts added and removed,
// workspaces) and of kinds they don't (block lists, opening), and the list
// changing under them: after each, the followed labels are the built ones.
TEST(ListedContexts, FollowedLabelsAreAlwaysThoseBuiltOverTheWholeLibrary) {
  // Three spellings of Plan differ only in case or a trailing space, and two of Café only in how
  // the accent is encoded. With nine titles for twelve thoughts, each round starts with at least
  // one exact repeat.
  const QStringList titles = {QStringLiteral("Plan"),
                              QStringLiteral("plan "),
                              QStringLiteral("PLAN"),
                              QStringLiteral("Notes"),
                              QStringLiteral("Café"),
                              QStringLiteral("Cafe\u0301"),
                              QString(),
                              QStringLiteral("Draft"),
                              QStringLiteral("Other")};
  std::mt19937 random(5);
  const auto title = [&] { return titles[random() % titles.size()]; };
  for (int round = 0; round < 40; ++round) {
    Collection library;
    // Counts the ids handed out, not the thoughts present: removing a thought does not lower it,
    // so a later draw may name one that is gone.
    int count = 12;
    for (int i = 0; i < count; ++i) put(library, thoughtOf(i, title(), dayOf(1 + int(random() % 2), 1)));
    putWorkspace(library, QStringLiteral("W0"), title());
    QSet<QString> listed;
    // Draws may repeat, so the list starts with one to four thoughts.
    for (int i = 0; i < 4; ++i) listed.insert(thoughtID(int(random() % count)));
    ListedContexts followed(kUTC);
    for (int step = 0; step < 60; ++step) {
      // The comparison comes before the edit in each step: step 0 checks the first look, and the
      // edit made in step n is checked in step n + 1.
      const DestinationContexts& labels = followed.follow(library, listed);
      const DestinationContexts built = DestinationContexts::buildFor(listed, library, false, kUTC);
      ASSERT_EQ(labels.thoughts, built.thoughts) << "round " << round << " step " << step;
      ASSERT_EQ(labels.workspaces, built.workspaces) << "round " << round << " step " << step;

      const QString id = thoughtID(int(random() % count));
      const Thought* found = library.thoughts.find(id);
      // If the drawn id was removed, a thought with a newly drawn number takes its place. That
      // number may belong to a thought still present, which is then replaced whole.
      Thought thought = found ? *found : thoughtOf(int(random() % count), title(), dayOf(2, 1));
      // Cases that break have changed only the local copy, which is put back after the switch.
      // Cases that continue have made their change already and go straight to the next step.
      switch (random() % 10) {
      case 0: thought.title = title(); break;
      case 1: thought.trashed = thought.trashed ? std::nullopt : std::optional(dayOf(3, 1)); break;
      case 2: thought.created = dayOf(1 + int(random() % 2), 1 + int(random() % 2)); break;
      case 3:
        // The thought's own id serves as its page id, so imports stay distinct, while the two
        // possible folders let imported places match or differ.
        thought.importedSource =
            ImportedSource::notion(thought.id, std::nullopt, QStringLiteral("export-1/A %1/B/p.html").arg(random() % 2),
                                   QStringLiteral("f"), QStringLiteral("batch"));
        break;
      case 4: thought.blocks.push_back(QStringLiteral("B%1").arg(step)); break;
      case 5: thought.opened = thought.opened.adding(5); break;
      // Going on to the put below would bring the removed thought back.
      case 6: library.thoughts.remove(thought.id); continue;
      case 7: put(library, thoughtOf(count++, title(), dayOf(2, 2))); continue;
      case 8: putWorkspace(library, QStringLiteral("W%1").arg(random() % 3), title()); continue;
      default:
        // The drawn id may belong to a removed thought, so labels for a missing one are compared
        // too. Above four, one entry is dropped in the set's own order, possibly the one just
        // added.
        listed.insert(thoughtID(int(random() % count)));
        if (listed.size() > 4) listed.erase(listed.begin());
        continue;
      }
      put(library, thought);
    }
  }
}

// What reads every title again: the first look, and a listed key that
// another thought may share; the cases that cost no walk change labels all
// the same (the first test proves them right).
TEST(ListedContexts, TitlesAreReadAgainOnlyWhenAListedKeyMayBeShared) {
  struct Case {
    const char* name;
    std::function<void(Collection&, QSet<QString>&)> change;
    // Walks expected after the change, not counting the one made by the first look.
    int walks;
  };
  // At the start T0 is "A", T1 "B", T2 "Shared", T3 "shared", T4 "Single" and T5 "Else", with T0
  // and T1 listed. Renaming T0 to "b" meets only T1, itself listed, so no walk is needed. Renaming
  // it to "Shared" meets T2 and T3, which are not listed, and costs one.
  const Case cases[] = {
      {"a listed thought renamed to a title of its own",
       [](Collection& library, QSet<QString>&) { put(library, thoughtOf(0, QStringLiteral("Fresh"), dayOf(1, 1))); },
       0},
      {"a listed thought renamed to another listed one's title",
       [](Collection& library, QSet<QString>&) { put(library, thoughtOf(0, QStringLiteral("b"), dayOf(1, 1))); }, 0},
      {"a thought not listed renamed to a listed title",
       [](Collection& library, QSet<QString>&) { put(library, thoughtOf(5, QStringLiteral("A"), dayOf(1, 2))); }, 0},
      {"a new thought with a listed title",
       [](Collection& library, QSet<QString>&) { put(library, thoughtOf(9, QStringLiteral("a"), dayOf(1, 3))); }, 0},
      {"a thought with a title of its own listed",
       [](Collection&, QSet<QString>& listed) { listed.insert(thoughtID(4)); }, 0},
      {"a workspace renamed",
       [](Collection& library, QSet<QString>&) { putWorkspace(library, QStringLiteral("W"), QStringLiteral("A")); }, 0},
      {"a thought listed whose title another shares",
       [](Collection&, QSet<QString>& listed) { listed.insert(thoughtID(2)); }, 1},
      {"a listed thought renamed to a title others share",
       [](Collection& library, QSet<QString>&) { put(library, thoughtOf(0, QStringLiteral("Shared"), dayOf(1, 1))); },
       1},
  };
  for (const Case& c : cases) {
    Collection library;
    const QStringList startTitles = {QStringLiteral("A"),      QStringLiteral("B"),      QStringLiteral("Shared"),
                                     QStringLiteral("shared"), QStringLiteral("Single"), QStringLiteral("Else")};
    for (int i = 0; i < startTitles.size(); ++i) put(library, thoughtOf(i, startTitles[i], dayOf(1, 1 + i)));
    QSet<QString> listed = {thoughtID(0), thoughtID(1)};
    ListedContexts followed(kUTC);
    // This first look must come before the change: it reads every title once and sets the count
    // that the case is measured from.
    followed.follow(library, listed);
    ASSERT_EQ(followed.walks(), 1) << c.name;
    c.change(library, listed);
    const DestinationContexts& labels = followed.follow(library, listed);
    EXPECT_EQ(followed.walks() - 1, c.walks) << c.name;
    // The count alone would also pass if the change were ignored, so the labels are compared with
    // a full build as well.
    EXPECT_EQ(labels.thoughts, DestinationContexts::buildFor(listed, library, false, kUTC).thoughts) << c.name;
  }
}

} // namespace
} // namespace velmora
