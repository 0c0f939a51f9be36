// Writing with chips as every presentation outside the editor shows it: a
// link chip to another thought reads as that thought's title, a date chip as
// its date, each a space apart from the words beside it, and no raw address
// or id shows; a canvas card's chip is drawn with the thought's title.
#include "tests/Velmora/shell/ShellStoreFixture.h"

#include "Velmora/canvas/views/CanvasCardPicture.h"
#include "Velmora/canvas/views/WorkspaceCanvas.h"
#include "Velmora/intelligence/NamingTextCache.h"
#include "Velmora/library/LocalSearchIndex.h"
#include "Velmora/library/views/SidebarContent.h"

#include "core/activity/ActivityTarget.h"
#include "core/tasks/TaskCatalog.h"

#include <QLocale>

#include <functional>

namespace velmora::testing {
namespace {

// The mark covers exactly one character, the placeholder that stands in the text for the chip, so
// `at` must be that placeholder's index. The address carries only the thought's id; the title a
// reader sees has to be looked up in the library.
TextMark chipPresentationLink(qsizetype at, const QString& thoughtID) {
  TextMark chip;
  chip.start = at;
  chip.length = 1;
  chip.linkMention = LinkMention{QStringLiteral("velmora://thought/") + thoughtID, std::nullopt};
  return chip;
}

// Used both for the mark put into the writing and for the expected label, so the two can't name
// different days.
const DateMention kDay{QStringLiteral("D1"), Timestamp{782000000}, false, QStringLiteral("UTC")};

class ChipPresentations : public ShellStoreFixture {
protected:
  // "Garden plans"; an untitled thought whose paragraph links to it and
  // names a day, and whose to-do links to it; a task of no thought linking
  // to it; workspace "W" holding the untitled thought's card.
  void SetUp() override {
    ShellStoreFixture::SetUp();
    LibraryOpening opening = libraryOf({"Garden plans", "Linking"});
    Collection& library = opening.archive.collection;
    // Both ids are taken while the titles still tell the thoughts apart; once the second title is
    // cleared below, a search for "Linking" would find nothing.
    garden = thoughtIn(library, "Garden plans");
    linking = thoughtIn(library, "Linking");
    TextMark day;
    day.start = 7;
    day.length = 1;
    day.dateMention = kDay;
    const QString chip = LinkMention::character();
    // A copy, edited here and written back with `set` further down. Changes made to it after that
    // would not reach the library.
    Thought untitled = *library.thoughts.find(linking);
    untitled.title.clear();
    untitled.titleIsUserChosen = false;
    // The new paragraph takes the id of the thought's existing first block, so the thought's block
    // list needs no change. In "see", chip, "now", chip the placeholders stand at 3 and 7, which
    // is where the link and the day are marked. No spaces are stored around them.
    library.blocks.set(untitled.blocks.front(),
                       Block::make(untitled.blocks.front(), BlockKind::paragraph, "see" + chip + "now" + chip,
                                   {chipPresentationLink(3, garden), day}));
    library.blocks.set(QStringLiteral("T-todo"), Block::make(QStringLiteral("T-todo"), BlockKind::todo, "Call" + chip,
                                                             {chipPresentationLink(4, garden)}));
    untitled.blocks.push_back(QStringLiteral("T-todo"));
    library.thoughts.set(linking, untitled);
    // No thought lists this block, so it is found by its own block reference. "Ask" puts its chip
    // at 3.
    Block loose =
        Block::make(QStringLiteral("T-loose"), BlockKind::todo, "Ask" + chip, {chipPresentationLink(3, garden)});
    loose.task = TaskPlanning::make(true, clock.now());
    library.blocks.set(loose.id, loose);
    Card card;
    card.ref = ContentRef::thought(linking);
    card.kept = true;
    Workspace workspace = Workspace::make(QStringLiteral("W"), QStringLiteral("Plan"), std::nullopt, {card}, clock);
    workspace.saved = true;
    library.workspaces.set(workspace.id, workspace);
    opening.archive.session.focused = ContentRef::thought(garden);
    // The opening is moved away here, so every edit through `library` has to come before this
    // line.
    makeStore(std::move(opening));
  }

  // Returns the first thought with exactly this title, or an empty id when there is none.
  static QString thoughtIn(const Collection& library, const char* title) {
    for (const auto& [id, thought] : library.thoughts)
      if (thought.title == QString::fromUtf8(title)) return id;
    return {};
  }

  const Collection& library() const { return store->archive().collection; }

  // Builds a new catalog on each call, so no search depends on an earlier one. A search without an
  // answer and an answer without `ref` both give nullopt; the callers turn that into an empty
  // match, whose text then fails the comparison.
  std::optional<SearchMatch> found(QStringView query, SearchScope scope, const ContentRef& ref) {
    LocalSearchCatalog catalog;
    const std::optional<std::vector<SearchMatch>> matches = catalog.search(query, scope, library(), 1);
    if (!matches) return std::nullopt;
    for (const SearchMatch& match : *matches)
      if (match.ref == ref) return match;
    return std::nullopt;
  }

  QString garden, linking;
};

TEST_F(ChipPresentations, ChipsReadAsTitlesAndDatesApartFromTheirWords) {
  const QString date = kDay.label(QLocale());
  // What the stored paragraph must read as: each chip replaced by its label, with the missing
  // spaces added.
  const QString writing = "see Garden plans now " + date;
  // Each presentation is a function, run only in the loop below, so a failure is reported under
  // its name.
  struct Case {
    const char* presentation;
    std::function<QString()> shown;
    QString expected;
  };
  const Case cases[] = {
      {"sidebar row",
       [&] {
         for (const SidebarSectionContent& section : SidebarContent().sections(*store))
           for (const SidebarItem& item : section.items)
             if (item.id == linking) return item.title;
         return QString();
       },
       writing},
      {"Library page row",
       [&] { return found(u"", SearchScope::thoughts, ContentRef::thought(linking)).value_or(SearchMatch()).title; },
       writing},
      {"search excerpt",
       [&] { return found(u"now", SearchScope::all, ContentRef::thought(linking)).value_or(SearchMatch()).preview; },
       writing},
      {"search row of a task",
       [&] { return found(u"Ask", SearchScope::all, ContentRef::block("T-loose")).value_or(SearchMatch()).title; },
       QStringLiteral("Ask Garden plans")},
      {"task row",
       [&] {
         // The task row is found by the id of its to-do block.
         for (const TaskRecord& row : TaskCatalog::records(library()))
           if (row.id() == u"T-todo") return row.text;
         return QString();
       },
       QStringLiteral("Call Garden plans")},
      {"history entry of the thought", [&] { return ActivityTarget::thought(linking).title(library()); }, writing},
      {"history entry of the task", [&] { return ActivityTarget::task(QStringLiteral("T-todo")).title(library()); },
       QStringLiteral("Call Garden plans")},
      {"writing given for a suggested title",
       [&] {
         // The cache is filled from the library before it is asked. Its writing spans the whole
         // thought, so the to-do follows the paragraph on a second line.
         naming::NamingTextCache texts;
         texts.update(library());
         return texts.writing(library(), *library().thoughts.find(linking));
       },
       writing + "\nCall Garden plans"},
  };
  for (const Case& c : cases) {
    const QString shown = c.shown();
    // A presentation may add words around the expected ones, so this looks for them within the
    // text; the next check rules out the linked id, the address scheme and a leftover placeholder.
    EXPECT_TRUE(shown.contains(c.expected)) << c.presentation << ": " << shown.toStdString();
    EXPECT_FALSE(shown.contains(garden, Qt::CaseInsensitive) || shown.contains(u"velmora:") ||
                 shown.contains(LinkMention::character()))
        << c.presentation << ": " << shown.toStdString();
  }
}

TEST_F(ChipPresentations, ACanvasCardDrawsItsChipWithTheThoughtsTitle) {
  WorkspaceCanvas canvas(*store, QStringLiteral("W"), Appearance::light);
  canvas.resize(800, 600);
  canvas.show();
  settle();
  const CanvasCardFace* face = canvas.cardFace(ContentRef::thought(linking));
  ASSERT_NE(face, nullptr);
  // One label comes from the paragraph and one from the to-do; the date chip adds none to this
  // list.
  EXPECT_EQ(CanvasCardPicture(*face, Appearance::light).chipLabels(),
            QStringList({QStringLiteral("Garden plans"), QStringLiteral("Garden plans")}));

  // Renamed, the card draws the new title.
  Archive renamed = store->archive();
  // Only the linked thought is changed. The card's own blocks stay as they were, so a new label
  // can come only from looking the title up again.
  Thought thought = *renamed.collection.thoughts.find(garden);
  thought.title = QStringLiteral("Rose garden");
  renamed.collection.thoughts.set(garden, thought);
  store->setArchive(renamed);
  settle();
  // The face is asked for again after the archive was replaced, rather than read through the
  // earlier pointer.
  face = canvas.cardFace(ContentRef::thought(linking));
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(CanvasCardPicture(*face, Appearance::light).chipLabels(),
            QStringList({QStringLiteral("Rose garden"), QStringLiteral("Rose garden")}));
}

} // namespace
} // namespace velmora::testing
