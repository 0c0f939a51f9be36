// The program's start and end as a person meets them, on a large library
// and a new one: the About panel chosen while the library still opens, the
// display going away with code on the page and right after typing, SIGTERM
// while "Keep this workspace?" is open, Ctrl+Q while the library opens and a
// launch right after it, and SIGTERM while the library opens. Each ends with
// what was typed on the way in the saved library, or the file as it was, and
// a clean end.
#include "JourneyFixture.h"

#include "bench/support/LibraryGenerator.h"

#include <QCryptographicHash>
#include <QDirIterator>

#include <cstdio>

namespace velmora::testing {
namespace {

// Whether a thought of `saved` has a block of `text` (or, `within`, a block
// holding it).
bool holdsThoughtWith(const Archive& saved, const QString& text, bool within = false) {
  for (const auto& [id, thought] : saved.collection.thoughts) {
    if (thought.trashed) continue;
    for (const Block& block : content(saved.collection, ContentRef::thought(id)))
      if (within ? block.text.contains(text) : block.text == text) return true;
  }
  return false;
}

class LifeCycle : public Journey {
protected:
  // Whether a visible window of the display is titled `title`.
  bool windowShowsTitled(const QString& title) {
    return display
        .run(QStringLiteral("xdotool"),
             {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
              QStringLiteral("^%1$").arg(QRegularExpression::escape(title))})
        .has_value();
  }

  bool showsFirstThought() {
    return waitUntilShows(
        QStringLiteral("Thought t:%1 \"[^\"]*\"").arg(QRegularExpression::escape(generatedThoughtID(0))));
  }

  // Ctrl+N, then `text` typed into the new thought once its editor has the
  // keyboard.
  void typeNewThought(const QString& text) {
    const std::optional<QString> before = shownThought();
    listenFromNow();
    ASSERT_TRUE(key(QStringLiteral("ctrl+n")));
    ASSERT_TRUE(waitUntilShows(
        QStringLiteral("Thought t:(?!%1 )\\S+ \".*\"").arg(QRegularExpression::escape(before.value_or(QString())))))
        << where() << describe();
    ASSERT_TRUE(waitForEditorKeyboard()) << where() << describe();
    ASSERT_TRUE(type(text));
  }

  // The same, then waits until the library holds it.
  void writeNewThought(const QString& text) {
    typeNewThought(text);
    ASSERT_TRUE(waitForSaved([&](const Archive& saved) { return holdsThoughtWith(saved, text); }))
        << where() << describe();
  }

  // The recovery copies kept anywhere in the program's home.
  QStringList recoveryCopies() {
    QStringList found;
    QDirIterator files(home.path(), {QStringLiteral("Unsaved changes *.json")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) found << files.next();
    return found;
  }

  QByteArray libraryDigest() {
    QFile file(libraryFile());
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
  }
};

// Once: the library's opening rebuilt the menus while About, chosen from
// them with the keyboard, ran its own loop inside the menu's key handler; the
// program aborted a few seconds later ("malloc(): unaligned fastbin chunk
// detected"), or Ctrl+N and Ctrl+Q stopped working.
TEST_F(LifeCycle, AboutChosenWhileTheLibraryOpens) {
  useGeneratedLibrary(400000);
  ASSERT_TRUE(step(QStringLiteral("the program starts on a library of 400,000 blocks")));
  launchProgram();

  ASSERT_TRUE(step(QStringLiteral("while it opens: Velmora menu, Down, Return")));
  // At a quick person's pace, while the library is still read.
  listenFromNow();
  ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("alt"),
                       QStringLiteral("Down"), QStringLiteral("Return")}));
  // A machine that opened the library before the keys came does not meet
  // the fault (the keys then reach the writing), and says so.
  const auto chosenFirst = [&] {
    const qsizetype chosen = said().indexOf(QStringLiteral("menu item \"About Velmora\" active"));
    const qsizetype shown = said().indexOf(QStringLiteral("window shows "));
    return chosen >= 0 && (shown < 0 || chosen < shown);
  };
  ASSERT_TRUE(waitUntil([&] { return chosenFirst() || !windowShows().isEmpty(); })) << where() << describe();
  if (!chosenFirst()) {
    skipStep(QStringLiteral("the library opened before About was chosen"));
    quitWithKeys();
    return;
  }
  ASSERT_TRUE(waitForWindowNamed(QStringLiteral("^About Velmora$"))) << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("the library appears behind About")));
  ASSERT_TRUE(showsFirstThought()) << where() << describe();
  EXPECT_TRUE(windowShowsTitled(QStringLiteral("About Velmora"))) << where();

  ASSERT_TRUE(step(QStringLiteral("About closes with Return")));
  ASSERT_TRUE(focusWindowNamed(QStringLiteral("About Velmora")));
  ASSERT_TRUE(key(QStringLiteral("Return")));
  ASSERT_TRUE(waitUntil([&] { return !windowShowsTitled(QStringLiteral("About Velmora")); })) << where() << describe();
  ASSERT_TRUE(xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                       QStringLiteral("--name"), QStringLiteral("^Velmora$"), QStringLiteral("windowfocus"),
                       QStringLiteral("--sync")}));

  ASSERT_TRUE(step(QStringLiteral("the menus still open and close")));
  listenFromNow();
  ASSERT_TRUE(key(QStringLiteral("alt")));
  ASSERT_TRUE(waitForLog(QStringLiteral("menu bar item \"Velmora\" active"), slowed(5000))) << where() << describe();
  ASSERT_TRUE(key(QStringLiteral("Down")));
  ASSERT_TRUE(waitForLog(QStringLiteral("menu item \"About Velmora\" active"), slowed(5000))) << where() << describe();
  ASSERT_TRUE(keys({QStringLiteral("Escape"), QStringLiteral("Escape")}));

  ASSERT_TRUE(step(QStringLiteral("Ctrl+N, and a line typed into the new thought")));
  writeNewThought(QStringLiteral("Written after About closed"));
  ASSERT_TRUE(step(QStringLiteral("Ctrl+N again, another line")));
  writeNewThought(QStringLiteral("And a second thought"));
  quitWithKeys();
  const std::optional<Archive> saved = savedLibrary();
  ASSERT_TRUE(saved);
  EXPECT_TRUE(holdsThoughtWith(*saved, QStringLiteral("Written after About closed")));
  EXPECT_TRUE(holdsThoughtWith(*saved, QStringLiteral("And a second thought")));
}

// Once: with code highlighted on the page, the display's loss ended the
// program in a crash on its way out (the script engine's thread still ran
// while exit() tore the engine's library down).
TEST_F(LifeCycle, TheDisplayGoesAwayWithCodeOnThePage) {
  useGeneratedLibrary(20000);
  ASSERT_TRUE(step(QStringLiteral("the program opens the generated library; its code is highlighted")));
  launchProgram(QStringLiteral("velmora.scripts.info=true"));
  ASSERT_TRUE(showsFirstThought()) << where() << describe();
  ASSERT_TRUE(waitForLog(QStringLiteral("script engine made \\(usable\\)"))) << where() << describe();
  ASSERT_TRUE(step(QStringLiteral("a new thought with a line")));
  writeNewThought(QStringLiteral("Written before the display went away"));
  endBy(QStringLiteral("the display goes away"), [&] { display.kill(); });
  const std::optional<Archive> saved = savedLibrary();
  ASSERT_TRUE(saved);
  EXPECT_TRUE(holdsThoughtWith(*saved, QStringLiteral("Written before the display went away")));
}

// Once: with the save still pending when the display went away, the
// program crashed on its way out (the save, run from an exit handler, read
// the time zone from a cache of Qt's already destroyed), and the line was
// lost. Each round: a new library, a new thought with a line, and the
// display goes at once.
TEST_F(LifeCycle, TheDisplayGoesRightAfterTyping) {
  constexpr int kRounds = 5;
  int savedAtTheEnd = 0;
  for (int round = 1; round <= kRounds; ++round) {
    const QString line = QStringLiteral("Written in round %1 as the display went").arg(round);
    ASSERT_TRUE(step(QStringLiteral("round %1: the program starts on a new library").arg(round)));
    if (round > 1) {
      ASSERT_TRUE(QDir(libraryFolder()).removeRecursively());
      ASSERT_TRUE(QDir().mkpath(libraryFolder()));
      ASSERT_TRUE(display.start()) << "Xvfb did not start again";
    }
    launchProgram();
    ASSERT_TRUE(waitForEditorKeyboard()) << where() << describe();
    ASSERT_TRUE(step(QStringLiteral("round %1: Ctrl+N, and a line typed into the new thought").arg(round)));
    typeNewThought(line);
    // Alt, which only lights the menu bar: once the program says so, it has
    // taken every key before it (the display hands them over in order).
    listenFromNow();
    ASSERT_TRUE(key(QStringLiteral("alt")));
    ASSERT_TRUE(waitForLog(QStringLiteral("menu bar item \"Velmora\" active"))) << where() << describe();
    endBy(QStringLiteral("round %1: the display goes away at once").arg(round), [&] { display.kill(); });
    if (HasFatalFailure()) return;
    // The program says "flushed" when the save still waiting at the end wrote it.
    if (said().contains(QStringLiteral(" flushed at "))) ++savedAtTheEnd;
    const std::optional<Archive> saved = savedLibrary();
    ASSERT_TRUE(saved) << where();
    EXPECT_TRUE(holdsThoughtWith(*saved, line)) << where() << describe();
  }
  std::printf("[ journey  ] %d of %d rounds had the save still to write when the display went\n", savedAtTheEnd,
              kRounds);
}

// Once: SIGTERM (or a logout) while "Keep this workspace?" was open refused
// the quit: a recovery copy of the whole library was written, the program
// said the library couldn't be saved, and the next start offered the copy.
// The question closes unanswered, the gathered workspace stays as it was,
// and the library is saved as for any quit.
TEST_F(LifeCycle, SigtermWhileKeepThisWorkspaceIsOpen) {
  writeCanvasLibrary(QStringLiteral("W"), false);
  QString thoughtID;
  editLibrary([&](Archive& archive, Timestamp) {
    Workspace workspace = *archive.collection.workspaces.find(QStringLiteral("W"));
    workspace.curated = true;
    archive.collection.workspaces.set(workspace.id, workspace);
    // The window opens on the first card's thought, with the workspace open.
    archive.session = AppSession{workspace.cards.at(0).ref, workspace.id, false};
    thoughtID = workspace.cards.at(0).ref.id();
  });
  const QString line = QStringLiteral("Typed before the signal came");

  ASSERT_TRUE(step(QStringLiteral("the program opens on a thought of the gathered workspace \"Coast\"")));
  launchProgram();
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Thought %1 \"Harbour notes\"").arg(QRegularExpression::escape(thoughtID))))
      << where() << describe();
  ASSERT_TRUE(focusProgramWindow());

  ASSERT_TRUE(step(QStringLiteral("a line typed into the thought")));
  ASSERT_TRUE(waitForEditorKeyboard()) << where() << describe();
  ASSERT_TRUE(keys({QStringLiteral("ctrl+End"), QStringLiteral("Return")}));
  ASSERT_TRUE(type(line));

  ASSERT_TRUE(step(QStringLiteral("Ctrl+N asks \"Keep this workspace?\", and nobody answers")));
  listenFromNow();
  ASSERT_TRUE(key(QStringLiteral("ctrl+n")));
  ASSERT_TRUE(waitForKeepWorkspaceQuestion()) << where() << describe();

  quitWithSigterm();
  if (HasFatalFailure()) return;
  EXPECT_FALSE(said().contains(QStringLiteral("couldn’t be saved"))) << describe();
  EXPECT_EQ(recoveryCopies(), QStringList());
  std::optional<Archive> saved = savedLibrary();
  ASSERT_TRUE(saved);
  EXPECT_TRUE(holdsThoughtWith(*saved, line, true)) << describe();
  const Workspace* kept = saved->collection.workspaces.find(QStringLiteral("W"));
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept->curated);
  EXPECT_FALSE(kept->saved);

  ASSERT_TRUE(step(QStringLiteral("the program starts again: nothing to restore")));
  launchProgram(QStringLiteral("velmora.startup.info=true"));
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Thought %1 \"Harbour notes\"").arg(QRegularExpression::escape(thoughtID))))
      << where() << describe();
  ASSERT_TRUE(waitForLog(QStringLiteral("root view painted"))) << where() << describe();
  quitWithKeys();
  EXPECT_FALSE(said().contains(QStringLiteral("recovery copies told"))) << describe();
  saved = savedLibrary();
  ASSERT_TRUE(saved);
  EXPECT_TRUE(holdsThoughtWith(*saved, line, true));
}

// Once: Ctrl+Q while the library opened hid the window at once, but the
// process read on for seconds, and a launch meanwhile handed over to it and
// ended without ever showing a window.
TEST_F(LifeCycle, CtrlQWhileTheLibraryOpensThenALaunchAtOnce) {
  useGeneratedLibrary(400000);
  ASSERT_TRUE(step(QStringLiteral("the program starts on a library of 400,000 blocks; Ctrl+Q while it opens")));
  launchProgram();
  ASSERT_TRUE(key(QStringLiteral("ctrl+q")));
  // Started again at once: its window shows (a hand-over to the copy that
  // is ending would end this one without a window).
  auto first = std::move(program);
  launchProgram();
  ASSERT_TRUE(step(QStringLiteral("the program started again at once shows the library")));
  ASSERT_TRUE(showsFirstThought()) << where() << describe();
  EXPECT_TRUE(first->waitForEnd(journeyPatience())) << "the first copy never ended: " << first->report();
  EXPECT_EQ(first->exitStatus(), QProcess::NormalExit) << first->report();
  EXPECT_EQ(first->exitCode(), 0) << first->report();
  if (first->said().contains(QStringLiteral("window shows ")))
    skipStep(QStringLiteral("the first copy opened the library before Ctrl+Q reached it"));

  ASSERT_TRUE(step(QStringLiteral("a new thought with a line")));
  writeNewThought(QStringLiteral("Written in the second launch"));
  quitWithKeys();
  const std::optional<Archive> saved = savedLibrary();
  ASSERT_TRUE(saved);
  EXPECT_TRUE(holdsThoughtWith(*saved, QStringLiteral("Written in the second launch")));
}

// Once: SIGTERM while a large library opened waited for the whole reading,
// many seconds on a busy machine. The reading stops, nothing of the file is
// written, and the program ends with status 0.
TEST_F(LifeCycle, SigtermWhileTheLibraryOpens) {
  useGeneratedLibrary(400000);
  const QByteArray before = libraryDigest();
  ASSERT_FALSE(before.isEmpty());
  ASSERT_TRUE(step(QStringLiteral("the program starts on a library of 400,000 blocks")));
  launchProgram(QStringLiteral("velmora.startup.info=true"));
  endBy(QStringLiteral("SIGTERM while it opens"), [&] { program->terminate(); });
  // A machine that read the whole library before the signal came has no
  // reading to stop (and saves what the opening repaired), and says so.
  if (said().contains(QStringLiteral("window shows "))) {
    skipStep(QStringLiteral("the library opened before the signal came"));
    return;
  }
  EXPECT_TRUE(said().contains(QStringLiteral("the library's reading was given up before its end"))) << describe();
  EXPECT_EQ(libraryDigest(), before) << "the library file changed";
  for (const char* side : {"-journal", "-wal"})
    EXPECT_FALSE(QFile::exists(libraryFile() + QString::fromLatin1(side))) << side;
}

} // namespace
} // namespace velmora::testing
