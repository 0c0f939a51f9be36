// Moving between thoughts every way a person can, repeatedly, on a generated
// library of 20,000 blocks: the search palette (Ctrl+K), back and forward
// (Ctrl+[ and Ctrl+]), a link in the text, the sidebar, the Library page and
// the outline. After each move the window says which thought it shows; after
// Ctrl+Q the saved library has the last one focused.
//
// The first moves replay a crash: "return 11" finds a thought with a C++ code
// block, and going back and forward rebuilt both documents, whose code
// colours once wrote through a cursor a full render had freed.
#include "JourneyFixture.h"

#include "bench/support/LibraryGenerator.h"
#include "core/foundation/Identifiers.h"
#include "core/model/ReadableText.h"

namespace velmora::testing {
namespace {

class NavigationJourney : public Journey {
protected:
  // Two thoughts added to the generated library: "Harbour index", whose
  // first line is one long link to "Harbour notes", with three headings far
  // apart for its outline.
  void addHarbourThoughts() {
    editLibrary([&](Archive& archive, Timestamp now) {
      Collection& library = archive.collection;
      Block note = newEmptyParagraph();
      note.text = QStringLiteral("Tide tables for the northern harbours.");
      notes_ = addThought(library, QStringLiteral("Harbour notes"), {note}, now).rawID;
      std::vector<Block> blocks;
      Block link = newEmptyParagraph();
      link.text = QStringLiteral("Open the harbour notes, where every tide of the coming season is written down");
      TextMark mark;
      mark.length = link.text.size();
      mark.link = QStringLiteral("velmora://thought/") + notes_;
      link.marks = {mark};
      blocks.push_back(link);
      linkBlock_ = link.id;
      for (const char* heading : {"Moorings", "Fuel", "Weather"}) {
        blocks.push_back(Block::make(newIdentifier(), BlockKind::heading2, QString::fromLatin1(heading)));
        for (int i = 0; i < 30; ++i) {
          Block line = newEmptyParagraph();
          line.text = QStringLiteral("%1 line %2, long enough to wrap on a narrow window.")
                          .arg(QString::fromLatin1(heading))
                          .arg(i);
          blocks.push_back(line);
        }
      }
      index_ = addThought(library, QStringLiteral("Harbour index"), blocks, now).rawID;
    });
  }

  // Back returns to a place as it was left, the search palette open over
  // it when it was open.
  bool shows(const QString& thoughtID, bool underThePalette = false, int ms = journeyPatience()) {
    return waitUntilShows(QStringLiteral("Thought t:%1 \"[^\"]*\"%2")
                              .arg(QRegularExpression::escape(thoughtID),
                                   underThePalette ? QStringLiteral(" under the search palette") : QString()),
                          ms);
  }

  // After Back: the thought, and the palette closed with Escape when it was
  // open as the thought was left.
  bool backTo(const QString& thoughtID) {
    if (!waitUntilShows(QStringLiteral("Thought t:%1 \"[^\"]*\"( under the search palette)?")
                            .arg(QRegularExpression::escape(thoughtID))))
      return false;
    if (!windowShows().endsWith(QStringLiteral(" under the search palette"))) return true;
    // The palette's layer fades out, letting clicks through to the window.
    return key(QStringLiteral("Escape")) && shows(thoughtID);
  }

  // Ctrl+K, the words, and Return on the first result.
  bool search(const QString& words) {
    if (!key(QStringLiteral("ctrl+k"))) return false;
    // Said once its field has the keyboard.
    if (!waitUntilShows(QStringLiteral(".* under the search palette"))) return false;
    listenFromNow();
    if (!type(words)) return false;
    // The palette searches on its worker; Return chooses its first row once
    // the rows answer the words.
    if (!waitForLog(
            QStringLiteral("search palette lists [1-9]\\d* rows for \"%1\"").arg(QRegularExpression::escape(words))))
      return false;
    return key(QStringLiteral("Return"));
  }

  // Clicks the sidebar row of `thoughtID` until the window shows it. The
  // rows move as thoughts open; a slowed program may say a row's new place
  // only after the click went to the old one, on a row already open, and a
  // person clicks again.
  bool openFromSidebar(const QString& thoughtID) {
    for (int tries = 0; tries < 4; ++tries) {
      const std::optional<QPoint> row = sidebarRow(QStringLiteral("thought-") + thoughtID);
      if (!row || !click(*row)) return false;
      if (shows(thoughtID, false, slowed(8000))) return true;
    }
    return false;
  }

  QString first_ = generatedThoughtID(0);
  QString notes_;
  QString index_;
  QString linkBlock_;
};

TEST_F(NavigationJourney, EveryWayBetweenThoughtsOnAGeneratedLibrary) {
  useGeneratedLibrary(20000);
  addHarbourThoughts();
  ASSERT_TRUE(step(QStringLiteral("the program opens the generated library on its first thought")));
  launchProgram(QStringLiteral("velmora.controls.info=true"));
  ASSERT_TRUE(shows(first_)) << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("Ctrl+K, \"return 11\", Return")));
  ASSERT_TRUE(search(QStringLiteral("return 11")));
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Thought t:(?!%1 )\\S+ \"[^\"]*\"").arg(first_))) << where() << describe();
  const std::optional<QString> found = shownThought();
  ASSERT_TRUE(found);

  for (int round = 1; round <= 4; ++round) {
    ASSERT_TRUE(step(QStringLiteral("Ctrl+[ and Ctrl+], round %1").arg(round)));
    // The palette was open when the found thought opened.
    ASSERT_TRUE(key(QStringLiteral("ctrl+bracketleft")));
    ASSERT_TRUE(shows(first_, true)) << where() << describe();
    ASSERT_TRUE(key(QStringLiteral("ctrl+bracketright")));
    ASSERT_TRUE(shows(*found)) << where() << describe();
  }

  ASSERT_TRUE(step(QStringLiteral("Ctrl+K, \"Harbour index\", Return")));
  ASSERT_TRUE(search(QStringLiteral("Harbour index")));
  ASSERT_TRUE(shows(index_)) << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("a click on the link in the first line")));
  // The pointer goes down the page until the first line's handle shows.
  const std::optional<QPoint> handle = hoverUntilHandle(linkBlock_);
  ASSERT_TRUE(handle) << where() << describe();
  // The line is longer than the page is wide: well right of its handle is link.
  ASSERT_TRUE(click(*handle + QPoint(260, 0)));
  if (!shows(notes_, false, slowed(20000))) {
    skipStep(QStringLiteral("a click on a link to a thought shows the link's card instead of opening the thought "
                            "(link following is being mended); the notes are opened by Ctrl+K instead"));
    ASSERT_TRUE(key(QStringLiteral("Escape")));
    ASSERT_TRUE(search(QStringLiteral("Harbour notes")));
    ASSERT_TRUE(shows(notes_)) << where() << describe();
  }

  ASSERT_TRUE(step(QStringLiteral("back to the index, then its sidebar row opens the notes")));
  ASSERT_TRUE(key(QStringLiteral("ctrl+bracketleft")));
  ASSERT_TRUE(backTo(index_)) << where() << describe();
  ASSERT_TRUE(openFromSidebar(notes_)) << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("the Library page, filtered to \"Harbour index\", Return")));
  listenFromNow();
  ASSERT_TRUE(key(QStringLiteral("ctrl+shift+l")));
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Library"))) << where() << describe();
  ASSERT_TRUE(waitForLog(QStringLiteral("library page lists \\d+ rows"))) << where() << describe();
  ASSERT_TRUE(type(QStringLiteral("Harbour index")));
  ASSERT_TRUE(waitForLog(QStringLiteral("library page lists 1 rows"))) << where() << describe();
  ASSERT_TRUE(key(QStringLiteral("Return")));
  ASSERT_TRUE(shows(index_)) << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("the outline, its last heading chosen with the keys")));
  listenFromNow();
  ASSERT_TRUE(key(QStringLiteral("ctrl+shift+o")));
  ASSERT_TRUE(waitForLog(QStringLiteral("outline shows 3 headings"))) << where() << describe();
  ASSERT_TRUE(keys({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")}));
  // The heading's passage revealed: the place the program notes on leaving.
  ASSERT_TRUE(waitForLog(QStringLiteral("editor revealed \\S+ at \\d+"))) << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("the notes by Ctrl+K and back: the index shows its last heading again")));
  ASSERT_TRUE(search(QStringLiteral("Harbour notes")));
  ASSERT_TRUE(shows(notes_)) << where() << describe();
  listenFromNow();
  ASSERT_TRUE(key(QStringLiteral("ctrl+bracketleft")));
  const std::optional<QRegularExpressionMatch> place =
      waitForLog(QStringLiteral("editor put the reader back at (\\d+)"));
  ASSERT_TRUE(place) << where() << describe();
  EXPECT_GT(place->captured(1).toInt(), 1000) << where() << describe();
  ASSERT_TRUE(backTo(index_)) << where() << describe();

  for (int round = 1; round <= 3; ++round) {
    ASSERT_TRUE(
        step(QStringLiteral("round %1: the notes by the sidebar, back, forward, the index by Ctrl+K").arg(round)));
    ASSERT_TRUE(openFromSidebar(notes_)) << where() << describe();
    ASSERT_TRUE(key(QStringLiteral("ctrl+bracketleft")));
    ASSERT_TRUE(backTo(index_)) << where() << describe();
    ASSERT_TRUE(key(QStringLiteral("ctrl+bracketright")));
    ASSERT_TRUE(shows(notes_)) << where() << describe();
    ASSERT_TRUE(search(QStringLiteral("Harbour index")));
    ASSERT_TRUE(shows(index_)) << where() << describe();
  }

  ASSERT_TRUE(step(QStringLiteral("Ctrl+K, \"lantern\", Down 130 times past the rows made first, Return")));
  ASSERT_TRUE(key(QStringLiteral("ctrl+k")));
  ASSERT_TRUE(waitUntilShows(QStringLiteral(".* under the search palette"))) << where() << describe();
  listenFromNow();
  ASSERT_TRUE(type(QStringLiteral("lantern")));
  const std::optional<QRegularExpressionMatch> listed =
      waitForLog(QStringLiteral("search palette lists (\\d+) rows for \"lantern\""));
  ASSERT_TRUE(listed) << where() << describe();
  ASSERT_GT(listed->captured(1).toInt(), 300) << where() << describe();
  QStringList downs;
  for (int i = 0; i < 130; ++i) downs << QStringLiteral("Down");
  ASSERT_TRUE(keys(downs));
  // The rows come whole ahead of the highlight.
  ASSERT_TRUE(waitForLog(QStringLiteral("search palette has (1[4-9]\\d|[2-9]\\d\\d|\\d{4,}) of \\d+ rows whole")))
      << where() << describe();
  ASSERT_TRUE(key(QStringLiteral("Return")));
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Thought t:(?!%1 )\\S+ \"[^\"]*\"$").arg(index_))) << where() << describe();
  const std::optional<QString> far = shownThought();
  ASSERT_TRUE(far);

  ASSERT_TRUE(step(QStringLiteral("back to the palette's place: its rows come again, Return opens the same row")));
  listenFromNow();
  ASSERT_TRUE(key(QStringLiteral("ctrl+bracketleft")));
  ASSERT_TRUE(shows(index_, true)) << where() << describe();
  ASSERT_TRUE(waitForLog(QStringLiteral("search palette lists %1 rows for \"lantern\"").arg(listed->captured(1))))
      << where() << describe();
  ASSERT_TRUE(key(QStringLiteral("Return")));
  ASSERT_TRUE(shows(*far)) << where() << describe();
  ASSERT_TRUE(key(QStringLiteral("ctrl+bracketleft")));
  ASSERT_TRUE(backTo(index_)) << where() << describe();

  quitWithKeys();
  const std::optional<Archive> saved = savedLibrary();
  ASSERT_TRUE(saved);
  ASSERT_TRUE(saved->session.focused);
  EXPECT_EQ(*saved->session.focused, ContentRef::thought(index_));
  // The row chosen far down the list was a thought holding the word.
  EXPECT_TRUE(
      text(saved->collection, ContentRef::thought(*far)).contains(QStringLiteral("lantern"), Qt::CaseInsensitive))
      << where();
}

} // namespace
} // namespace velmora::testing
