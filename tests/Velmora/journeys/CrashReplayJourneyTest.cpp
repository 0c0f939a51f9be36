// The steps after which the program once died, replayed on the libraries it
// died on: each journey ends with the program alive, quitting with status 0,
// and the writing typed on the way in the saved library.
#include "JourneyFixture.h"

#include <QElapsedTimer>

#include <algorithm>
#include <limits>

#include "bench/support/LibraryGenerator.h"

namespace velmora::testing {
namespace {

std::vector<QString> savedTexts(const Archive& saved, const QString& thoughtID) {
  std::vector<QString> texts;
  for (const Block& block : content(saved.collection, ContentRef::thought(thoughtID))) texts.push_back(block.text);
  return texts;
}

class CrashReplay : public Journey {
protected:
  bool shows(const QString& thoughtID) {
    return waitUntilShows(QStringLiteral("Thought t:%1 \"[^\"]*\"").arg(QRegularExpression::escape(thoughtID)));
  }

  // The thought rows the sidebar placed since `from`: each id with its title
  // and the height it was last placed at.
  struct PlacedRow {
    QString id;
    QString title;
    int y = 0;
  };
  std::vector<PlacedRow> sidebarThoughtsSince(qsizetype from) {
    std::vector<PlacedRow> rows;
    static const QRegularExpression row(QStringLiteral("sidebar row thought-(\\S+) \"([^\"]*)\" at \\d+,(\\d+)"));
    for (auto it = row.globalMatch(said(), from); it.hasNext();) {
      const QRegularExpressionMatch match = it.next();
      const auto same = std::ranges::find(rows, match.captured(1), &PlacedRow::id);
      if (same != rows.end())
        same->y = match.captured(3).toInt();
      else
        rows.push_back({match.captured(1), match.captured(2), match.captured(3).toInt()});
    }
    return rows;
  }
};

// Once: a crash in the sidebar's rebuild as the palette opened, and after the
// restart the new thought's paragraph was empty.
TEST_F(CrashReplay, NewThoughtTwoLinesThenTheSearchPalette) {
  useGeneratedLibrary(20000);
  ASSERT_TRUE(step(QStringLiteral("the program opens the generated library")));
  launchProgram();
  ASSERT_TRUE(shows(generatedThoughtID(0))) << where() << describe();
  ASSERT_TRUE(step(QStringLiteral("Ctrl+N, two lines typed, Ctrl+K")));
  listenFromNow();
  ASSERT_TRUE(key(QStringLiteral("ctrl+n")));
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Thought t:(?!%1 )\\S+ \".*\"").arg(generatedThoughtID(0))))
      << where() << describe();
  const std::optional<QString> made = shownThought();
  ASSERT_TRUE(made);
  ASSERT_TRUE(waitForEditorKeyboard()) << where() << describe();
  ASSERT_TRUE(type(QStringLiteral("First line of the day")));
  ASSERT_TRUE(key(QStringLiteral("Return")));
  ASSERT_TRUE(type(QStringLiteral("Second line of the day")));
  ASSERT_TRUE(key(QStringLiteral("ctrl+k")));
  ASSERT_TRUE(waitUntilShows(QStringLiteral(".* under the search palette"))) << where() << describe();
  ASSERT_TRUE(step(QStringLiteral("Escape; the two lines are saved")));
  ASSERT_TRUE(key(QStringLiteral("Escape")));
  const std::vector<QString> lines = {QStringLiteral("First line of the day"),
                                      QStringLiteral("Second line of the day")};
  ASSERT_TRUE(waitForSaved([&](const Archive& saved) { return savedTexts(saved, *made) == lines; }))
      << where() << describe();
  quitWithKeys();

  ASSERT_TRUE(step(QStringLiteral("started again, the thought shows its two lines")));
  launchProgram();
  ASSERT_TRUE(shows(*made)) << where() << describe();
  quitWithKeys();
  const std::optional<Archive> saved = savedLibrary();
  ASSERT_TRUE(saved);
  EXPECT_EQ(savedTexts(*saved, *made), lines);
}

// Once: a crash in an accessible widget's destructor as the page was
// replaced.
TEST_F(CrashReplay, NewThoughtsAndTheOutlineRightAfterOpeningFromTheSidebar) {
  useGeneratedLibrary(20000);
  ASSERT_TRUE(step(QStringLiteral("the program opens the generated library")));
  launchProgram(QStringLiteral("velmora.library.info=true"));
  ASSERT_TRUE(shows(generatedThoughtID(0))) << where() << describe();
  for (int round = 1; round <= 4; ++round) {
    ASSERT_TRUE(step(QStringLiteral("round %1: Ctrl+N in an open thought").arg(round)));
    const std::optional<QString> before = shownThought();
    ASSERT_TRUE(before);
    const qsizetype roundStart = said().size();
    ASSERT_TRUE(key(QStringLiteral("ctrl+n")));
    ASSERT_TRUE(waitUntilShows(QStringLiteral("Thought t:(?!%1 )\\S+ \"Untitled thought\"").arg(*before)))
        << where() << describe();

    ASSERT_TRUE(step(QStringLiteral("round %1: a thought from the sidebar, at once Ctrl+Shift+O").arg(round)));
    // The sidebar says where its rows are once it has placed them: the rows
    // it places with the new thought among them are where they are now. New
    // thoughts are empty, with no outline for Ctrl+Shift+O to show.
    const std::optional<QString> now = shownThought();
    QString target;
    ASSERT_TRUE(waitUntil([&] {
      const std::vector<PlacedRow> rows = sidebarThoughtsSince(roundStart);
      if (std::ranges::none_of(rows, [&](const PlacedRow& row) { return row.id == *now; })) return false;
      // The highest titled row: a row the new thought pushed out of view is
      // not placed again, and its last place is stale.
      int highest = std::numeric_limits<int>::max();
      for (const PlacedRow& row : rows)
        if (row.id != *now && row.title != u"Untitled thought" && row.y < highest) {
          highest = row.y;
          target = row.id;
        }
      return !target.isEmpty();
    })) << where()
        << describe();
    ASSERT_FALSE(target.isEmpty()) << where() << describe();
    // A click that came as the rows were still moving may miss: a person
    // clicks the row again where it now is.
    bool opened = false;
    listenFromNow();
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
      const std::optional<QPoint> row = sidebarRow(QStringLiteral("thought-") + target);
      ASSERT_TRUE(row) << where() << describe();
      ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(row->x()),
                           QString::number(row->y()), QStringLiteral("click"), QStringLiteral("1"),
                           QStringLiteral("key"), QStringLiteral("ctrl+shift+o")}));
      opened = waitUntilShows(QStringLiteral("Thought t:%1 \"[^\"]*\"").arg(QRegularExpression::escape(target)),
                              journeyPatience() / 3);
    }
    ASSERT_TRUE(opened) << where() << describe();
    // Once the opened thought has the keyboard, Ctrl+Shift+O again; the next
    // round's new thought comes only after the program has handled it.
    ASSERT_TRUE(waitForEditorKeyboard()) << where() << describe();
    ASSERT_TRUE(key(QStringLiteral("ctrl+shift+o")));
  }
  quitWithKeys();
}

// Escape, the palette's close button or a click beside it once left the
// keyboard nowhere: what was typed next was lost.
TEST_F(CrashReplay, TypingAfterTheSearchPaletteClosesLandsInTheThought) {
  ASSERT_TRUE(step(QStringLiteral("the program opens a new library; a line typed")));
  launchProgram();
  ASSERT_TRUE(waitForLog(QStringLiteral("editor took the keyboard for editing"))) << where() << describe();
  const std::optional<QString> thought = shownThought();
  ASSERT_TRUE(thought);
  ASSERT_TRUE(type(QStringLiteral("Before the palette")));
  ASSERT_TRUE(step(QStringLiteral("Ctrl+K, a word, Escape, more typed")));
  ASSERT_TRUE(key(QStringLiteral("ctrl+k")));
  ASSERT_TRUE(waitUntilShows(QStringLiteral(".* under the search palette"))) << where() << describe();
  ASSERT_TRUE(type(QStringLiteral("palette")));
  ASSERT_TRUE(key(QStringLiteral("Escape")));
  ASSERT_TRUE(shows(*thought)) << where() << describe();
  ASSERT_TRUE(type(QStringLiteral(", and after it")));
  ASSERT_TRUE(waitForSaved([&](const Archive& saved) {
    return savedTexts(saved, *thought) == std::vector<QString>{QStringLiteral("Before the palette, and after it")};
  })) << where()
      << describe();
  quitWithKeys();
}

// Once: a segfault inside malloc on the large library.
TEST_F(CrashReplay, SearchingPagingTypingAndTheLibraryPageOnTheLargeLibrary) {
  useGeneratedLibrary(100000);
  ASSERT_TRUE(step(QStringLiteral("the program opens the generated library of 100,000 blocks")));
  launchProgram();
  ASSERT_TRUE(shows(generatedThoughtID(0))) << where() << describe();
  for (const char* words : {"lantern", "harbor plan", "quiet river"}) {
    ASSERT_TRUE(step(QStringLiteral("Ctrl+K, \"%1\", Escape").arg(QString::fromLatin1(words))));
    listenFromNow();
    ASSERT_TRUE(key(QStringLiteral("ctrl+k")));
    ASSERT_TRUE(waitUntilShows(QStringLiteral(".* under the search palette"))) << where() << describe();
    ASSERT_TRUE(type(QString::fromLatin1(words)));
    ASSERT_TRUE(waitForLog(QStringLiteral("search palette lists \\d+ rows for \"%1\"").arg(QString::fromLatin1(words))))
        << where() << describe();
    listenFromNow();
    ASSERT_TRUE(key(QStringLiteral("Escape")));
    ASSERT_TRUE(shows(generatedThoughtID(0))) << where() << describe();
    // The keyboard goes back to the writing.
    ASSERT_TRUE(waitForEditorKeyboard()) << where() << describe();
  }
  ASSERT_TRUE(step(QStringLiteral("PageDown ten times, a line typed in the 200-block thought")));
  QStringList pages;
  for (int i = 0; i < 10; ++i) pages << QStringLiteral("Page_Down");
  ASSERT_TRUE(keys(pages));
  ASSERT_TRUE(keys({QStringLiteral("End"), QStringLiteral("Return")}));
  ASSERT_TRUE(type(QStringLiteral("Typed far down the long thought")));
  // The caret may be in a code block or a table cell: the words are in some block.
  const auto typedFarDown = [](const Archive& saved) {
    return std::ranges::any_of(savedTexts(saved, generatedThoughtID(0)), [](const QString& text) {
      return text.contains(QStringLiteral("Typed far down the long thought"));
    });
  };
  ASSERT_TRUE(waitForSaved(typedFarDown)) << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("another thought from the sidebar, then Ctrl+Shift+L")));
  static const QRegularExpression row(QStringLiteral("sidebar row thought-(\\S+) "));
  QString other;
  for (auto it = row.globalMatch(said()); it.hasNext();)
    if (const QString id = it.next().captured(1); id != generatedThoughtID(0)) other = id;
  ASSERT_FALSE(other.isEmpty()) << where() << describe();
  const std::optional<QPoint> place = sidebarRow(QStringLiteral("thought-") + other);
  ASSERT_TRUE(place) << where() << describe();
  ASSERT_TRUE(click(*place));
  ASSERT_TRUE(shows(other)) << where() << describe();
  ASSERT_TRUE(key(QStringLiteral("ctrl+shift+l")));
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Library"))) << where() << describe();
  ASSERT_TRUE(waitForLog(QStringLiteral("library page lists \\d+ rows"))) << where() << describe();
  quitWithSigterm();
  const std::optional<Archive> saved = savedLibrary();
  ASSERT_TRUE(saved);
  EXPECT_TRUE(typedFarDown(*saved));
}

} // namespace
} // namespace velmora::testing
