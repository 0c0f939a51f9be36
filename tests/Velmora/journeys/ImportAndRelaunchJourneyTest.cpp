// Two journeys that leave the program and come back.
//
// A Notion export imported through the import sheet: File > "Import from
// Notion…", the sheet's button, the export chosen in the file dialog by
// typing its path, reviewed and imported with Return; the saved library
// holds its pages as thoughts.
//
// Quit and relaunch: the window opens again on the page it was left on (a
// thought scrolled far down, then the Library page), with the thought's
// reading position restored, after Ctrl+Q and after SIGTERM.
#include "JourneyFixture.h"

#include "bench/support/LibraryGenerator.h"
#include "bench/support/NotionExportGenerator.h"
#include "core/model/ReadableText.h"

namespace velmora::testing {
namespace {

bool holdsThoughtTitled(const Archive& saved, const QString& title) {
  for (const auto& [id, thought] : saved.collection.thoughts)
    if (!thought.trashed && displayName(saved.collection, ContentRef::thought(id)) == title) return true;
  return false;
}

class ImportJourney : public Journey {
protected:
  // Clicks the import sheet's right button (its footer's trailing end)
  // once the program says it offers `text`, where it says it is.
  bool clickSheetButton(const QString& text) {
    const std::optional<QRegularExpressionMatch> offered = waitForLog(
        QStringLiteral("import sheet button \"%1\" at (-?\\d+),(-?\\d+)").arg(QRegularExpression::escape(text)));
    return offered && click(QPoint(offered->captured(1).toInt(), offered->captured(2).toInt()));
  }
};

TEST_F(ImportJourney, ANotionExportThroughTheImportSheet) {
  const QString exported = home.filePath(QStringLiteral("Notion export.zip"));
  testexport::writeZip(exported, testexport::generateExport({.pages = 6, .attachmentEvery = 0, .databaseEvery = 0}));

  ASSERT_TRUE(step(QStringLiteral("the program opens a new library")));
  launchProgram(QStringLiteral("velmora.import.info=true"));
  ASSERT_TRUE(waitForLog(QStringLiteral("editor took the keyboard for editing"))) << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("File > Import from Notion…, the sheet's \"Choose export…\"")));
  ASSERT_TRUE(chooseMenuItem(1, QStringLiteral("Import from Notion…"))) << where() << describe();
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Settings"))) << where() << describe();
  ASSERT_TRUE(focusWindowNamed(QStringLiteral("Import from Notion"))) << where() << describe();
  ASSERT_TRUE(clickSheetButton(QStringLiteral("Choose export…"))) << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("the export's path typed in the file dialog")));
  ASSERT_TRUE(focusWindowNamed(QStringLiteral("Choose a Notion export"))) << where() << describe();
  ASSERT_TRUE(waitForLog(QStringLiteral("export dialog shows"))) << where() << describe();
  ASSERT_TRUE(type(exported));
  ASSERT_TRUE(key(QStringLiteral("Return")));

  ASSERT_TRUE(step(QStringLiteral("Return on the review, as its \"Import 6 pages\" says, then \"Open workspace\"")));
  // The review comes once the export is read, its "Find a page" without the
  // keyboard: Return imports. The import is over when its pages are saved.
  ASSERT_TRUE(waitForLog(QStringLiteral("import sheet button \"Import 6 pages\" at .*"))) << where() << describe();
  ASSERT_TRUE(focusWindowNamed(QStringLiteral("Import from Notion"))) << where() << describe();
  ASSERT_TRUE(key(QStringLiteral("Return")));
  ASSERT_TRUE(waitForSaved([](const Archive& saved) {
    return holdsThoughtTitled(saved, testexport::generatedPageTitle(5));
  })) << where()
      << describe();
  ASSERT_TRUE(clickSheetButton(QStringLiteral("Open workspace"))) << where() << describe();
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Canvas .*"))) << where() << describe();
  // With no window manager nothing gives the window the keyboard back when
  // the sheet goes: a person clicks it; the keys go to it again.
  ASSERT_TRUE(focusProgramWindow());

  quitWithKeys();
  const std::optional<Archive> saved = savedLibrary();
  ASSERT_TRUE(saved);
  for (int page = 0; page < 6; ++page)
    EXPECT_TRUE(holdsThoughtTitled(*saved, testexport::generatedPageTitle(page))) << page;
}

class RelaunchJourney : public Journey {};

TEST_F(RelaunchJourney, TheWindowPageAndReadingPlaceComeBack) {
  useGeneratedLibrary(20000);
  const QString first = generatedThoughtID(0);
  ASSERT_TRUE(step(QStringLiteral("the program opens the generated library; its long first thought scrolled down")));
  launchProgram();
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Thought t:%1 .*").arg(first))) << where() << describe();
  const std::optional<QPoint> origin = windowOrigin();
  ASSERT_TRUE(origin);
  ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(origin->x() + 700),
                       QString::number(origin->y() + 400)}));
  listenFromNow();
  ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("12"),
                       QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("5")}));
  ASSERT_TRUE(waitForLog(QStringLiteral("editor noted the reader's place at \\d+"))) << where() << describe();
  ASSERT_TRUE(waitForSaved([&](const Archive& saved) {
    const ReadingPosition* place =
        saved.presentation ? saved.presentation->reading.find(ContentRef::thought(first).id()) : nullptr;
    return place && !place->atTop;
  })) << where()
      << describe();

  ASSERT_TRUE(step(QStringLiteral("Ctrl+Q, started again: the same thought at the same place")));
  quitWithKeys();
  const QRegularExpression noted(QStringLiteral("editor noted the reader's place at (\\d+)"));
  int place = -1;
  for (auto it = noted.globalMatch(said()); it.hasNext();) place = it.next().captured(1).toInt();
  ASSERT_GT(place, 200) << where() << describe();
  launchProgram();
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Thought t:%1 .*").arg(first))) << where() << describe();
  const std::optional<QRegularExpressionMatch> back =
      waitForLog(QStringLiteral("editor put the reader back at (\\d+)"));
  ASSERT_TRUE(back) << where() << describe();
  EXPECT_NEAR(back->captured(1).toInt(), place, 1) << where();

  ASSERT_TRUE(step(QStringLiteral("the Library page, then SIGTERM; started again on the Library page")));
  ASSERT_TRUE(key(QStringLiteral("ctrl+shift+l")));
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Library"))) << where() << describe();
  ASSERT_TRUE(waitForLog(QStringLiteral("library page lists \\d+ rows"))) << where() << describe();
  quitWithSigterm();
  launchProgram();
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Library"))) << where() << describe();

  quitWithKeys();
}

} // namespace
} // namespace velmora::testing
