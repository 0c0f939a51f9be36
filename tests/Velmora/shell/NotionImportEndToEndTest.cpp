// A Notion export imported in the real program, driven from the keyboard as
// a user can: File > Import from Notion…, the export's folder typed into the
// file dialog, the review's primary button, then quit. The export is the
// hand-written one of the import's tests (an HTML page with a callout, a
// bookmark, equations, a table of contents and code; a Markdown page with an
// aside and a picture); the library file read back holds each construct as a
// block of its own kind.
// The imported HTML page is then opened from search, its equation typeset.
// VELMORA_NOTION_IMPORT_SCREENSHOT=<file.png> keeps a screenshot of it.
#include "EndToEndFixture.h"

#include <QDirIterator>
#include <QThread>

namespace velmora {
namespace {

using testing::EndToEnd;
using testing::kPatience;

QString fixtureExport() {
  return QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() +
         QStringLiteral("/../../core/import/fixtures/Notion constructs");
}

// A file named `name` anywhere under `folder`.
bool holdsFile(const QString& folder, const QString& name) {
  QDirIterator found(folder, {name}, QDir::Files, QDirIterator::Subdirectories);
  return found.hasNext();
}

class NotionImportEndToEnd : public EndToEnd {
protected:
  bool waitForFile(const QString& folder, const QString& name, int ms = kPatience) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms && program->state() == QProcess::Running) {
      if (holdsFile(folder, name)) return true;
      QThread::msleep(100);
    }
    return holdsFile(folder, name);
  }

  bool windowShows(const QString& title) {
    return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title});
  }

  bool focusWindow(const QString& title) {
    return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title,
                    QStringLiteral("windowfocus"), QStringLiteral("--sync")});
  }

  bool press(const QStringList& keys) {
    for (const QString& name : keys)
      if (!key(name)) return false;
    return true;
  }

  // Presses `keys` with the window titled `title` focused until `happened`
  // holds, pressing `undo` after each try that changed nothing.
  bool pressUntil(const QString& title, const QStringList& keys, const std::function<bool()>& happened,
                  const QStringList& undo = {}) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kPatience && program->state() == QProcess::Running) {
      focusWindow(title);
      if (!press(keys)) return false;
      QElapsedTimer step;
      step.start();
      while (step.elapsed() < 5000 && program->state() == QProcess::Running) {
        if (happened()) return true;
        QThread::msleep(100);
      }
      if (!press(undo)) return false;
    }
    return happened();
  }

  const Thought* thoughtTitled(const Collection& library, const QString& title) {
    for (const auto& [id, thought] : library.thoughts)
      if (thought.title == title) return &thought;
    return nullptr;
  }
};

TEST_F(NotionImportEndToEnd, AnExportsOwnConstructsComeInAsTheirBlocks) {
  ASSERT_TRUE(QFileInfo(fixtureExport()).isDir()) << fixtureExport().toStdString();
  writeFocusedThought({Block::make("P", BlockKind::paragraph, "Before the import.")});
  launch(QStringLiteral("velmora.blocks.info=true;velmora.window.info=true"));
  ASSERT_TRUE(waitForSaying(QStringLiteral("editor took the keyboard"))) << describe();

  // File > Import from Notion… through the menu bar's keys.
  const QString sheet = QStringLiteral("^Import from Notion$");
  const QString dialog = QStringLiteral("^Choose a Notion export$");
  ASSERT_TRUE(
      pressUntil(QStringLiteral("^Velmora$"),
                 {QStringLiteral("alt"), QStringLiteral("Right"), QStringLiteral("Down"), QStringLiteral("Down"),
                  QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")},
                 [&] { return windowShows(sheet); }))
      << describe();

  // "Choose export…", then the folder typed into the dialog.
  ASSERT_TRUE(pressUntil(sheet, {QStringLiteral("Return")}, [&] { return windowShows(dialog); })) << describe();
  ASSERT_TRUE(focusWindow(dialog));
  ASSERT_TRUE(type(QDir::cleanPath(fixtureExport())));
  ASSERT_TRUE(key(QStringLiteral("Return")));
  // The batch waits for review in the user's cache folder, its report last.
  ASSERT_TRUE(waitForFile(home.filePath(QStringLiteral(".cache")), QStringLiteral("Import report.json"))) << describe();

  // The review: from the page filter to the list, then its primary button;
  // again from the filter while the review is not showing yet.
  const QString committed = libraryFolder() + QStringLiteral("/Notion Imports");
  ASSERT_TRUE(pressUntil(sheet, {QStringLiteral("Tab"), QStringLiteral("Return")},
                         [&] { return holdsFile(committed, QStringLiteral("Import report.json")); },
                         {QStringLiteral("shift+Tab")}))
      << describe();
  ASSERT_TRUE(pressUntil(sheet, {QStringLiteral("Escape")}, [&] { return !windowShows(sheet); })) << describe();

  // The imported page opened from search, its equation typeset.
  program->forgetSaid();
  bool opened = false;
  for (int attempt = 0; attempt < 5 && !opened && program->state() == QProcess::Running; ++attempt) {
    focusWindow(QStringLiteral("^Velmora$"));
    const qsizetype palettes = said().count(QStringLiteral(" under the search palette"));
    const qsizetype lists = said().count(QStringLiteral(" rows for \"Constructs\""));
    ASSERT_TRUE(key(QStringLiteral("ctrl+k")));
    // The palette has the keyboard once it shows; Return opens its first row
    // once it lists what the words find.
    if (waitForSaying(QStringLiteral(" under the search palette"), 10000, palettes + 1) &&
        type(QStringLiteral("Constructs")) &&
        waitForSaying(QStringLiteral(" rows for \"Constructs\""), 10000, lists + 1)) {
      ASSERT_TRUE(key(QStringLiteral("Return")));
      opened = waitForSaying(QStringLiteral("editor took the keyboard"), 10000);
    }
    if (!opened) {
      ASSERT_TRUE(key(QStringLiteral("Escape")));
    }
  }
  ASSERT_TRUE(opened) << describe();
  EXPECT_TRUE(waitForSaying(QStringLiteral("shows typeset"))) << describe();
  keepScreenshot("VELMORA_NOTION_IMPORT_SCREENSHOT");
  quit();

  LibraryDisk reader;
  const auto stored = reader.read(libraryFile());
  ASSERT_TRUE(stored.has_value()) << stored.error().message.toStdString();
  const Collection& library = stored->collection;

  const Thought* constructs = thoughtTitled(library, QStringLiteral("Constructs"));
  ASSERT_TRUE(constructs);
  const std::vector<Block> page = content(library, ContentRef::thought(constructs->id));
  std::vector<BlockKind> kinds;
  for (const Block& block : page) kinds.push_back(block.kind);
  EXPECT_EQ(kinds,
            (std::vector<BlockKind>{BlockKind::contents, BlockKind::heading1, BlockKind::callout, BlockKind::bookmark,
                                    BlockKind::heading2, BlockKind::equation, BlockKind::paragraph, BlockKind::code}));
  ASSERT_EQ(page.size(), 8u);
  EXPECT_EQ(page[2].calloutIcon(), QStringLiteral("\U0001F4A1"));
  ASSERT_TRUE(page[3].media);
  EXPECT_EQ(page[3].media->remoteURL, QStringLiteral("https://example.com/articles/one"));
  EXPECT_EQ(page[5].text, QStringLiteral("E = mc^2"));
  EXPECT_EQ(page[7].text, QStringLiteral("def area(a, b):\n    return a * b / 2"));

  const Thought* aside = thoughtTitled(library, QStringLiteral("Aside page"));
  ASSERT_TRUE(aside);
  const std::vector<Block> markdown = content(library, ContentRef::thought(aside->id));
  ASSERT_EQ(markdown.size(), 3u);
  EXPECT_EQ(markdown[0].kind, BlockKind::callout);
  EXPECT_EQ(markdown[0].text, QStringLiteral("Notion Tip: Asides read their inline Markdown."));
  EXPECT_EQ(markdown[1].kind, BlockKind::image);
  EXPECT_TRUE(markdown[1].text.isEmpty()) << "a caption that is the picture's path is none";
  ASSERT_TRUE(markdown[1].media);
  EXPECT_TRUE(markdown[1].media->assetID);
}

} // namespace
} // namespace velmora
