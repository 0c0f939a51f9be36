// Questions asked over the window while a workspace is shaped and left, in
// the real program: a card's menu, "Remove from workspace…" and Return on
// its question take the card off the canvas (the workspace is now
// gathered); Ctrl+N asks "Keep this workspace?": Escape stays on the
// canvas, "Don’t save" drops the workspace and the new thought opens for
// writing, and what is typed next lands in it. A workspace restored from the
// Trash meanwhile opens from its notice once the question is answered by
// mouse, and the notice goes.
#include "JourneyFixture.h"

namespace velmora::testing {
namespace {

class LeavingAWorkspace : public Journey {
protected:
  // The program's one visible window, once the question over it has gone,
  // takes the keyboard back (no window manager gives it).
  bool focusTheWindowAlone() {
    QString window;
    const bool alone = waitUntil([&] {
      const std::optional<QByteArray> found =
          display.run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                  QStringLiteral("--name"), QStringLiteral("^Velmora$")});
      const QList<QByteArray> windows = found ? found->trimmed().split('\n') : QList<QByteArray>();
      if (windows.size() != 1) return false;
      window = QString::fromLatin1(windows.front());
      return true;
    });
    return alone && xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
  }

  // Where the question's name field and buttons are, once it shows.
  struct Question {
    QPoint name, save, discard, cancel;
  };
  std::optional<Question> newThoughtAsks() {
    listenFromNow();
    if (!key(QStringLiteral("ctrl+n"))) return std::nullopt;
    return questionShows();
  }
  std::optional<Question> questionShows() {
    const std::optional<QRegularExpressionMatch> asked = waitForLog(
        QStringLiteral("keep-workspace question: name at (-?\\d+),(-?\\d+), save at (-?\\d+),(-?\\d+), don't save "
                       "at (-?\\d+),(-?\\d+), cancel at (-?\\d+),(-?\\d+)"));
    if (!asked) return std::nullopt;
    const auto point = [&](int at) { return QPoint(asked->captured(at).toInt(), asked->captured(at + 1).toInt()); };
    return Question{point(1), point(3), point(5), point(7)};
  }

  // A card's menu, "Remove from workspace…" and Return on its question: the
  // exploring workspace is gathered.
  void gatherByRemovingACard() {
    const std::optional<QPoint> card = waitForSight(widestCard);
    ASSERT_TRUE(card) << where() << describe();
    listenFromNow();
    ASSERT_TRUE(click(*card, 3));
    ASSERT_TRUE(chooseInMenu(QStringLiteral("Remove from workspace…"))) << where() << describe();
    ASSERT_TRUE(waitForLog(QStringLiteral("removal question shows"))) << where() << describe();
    // The question's default button removes the card.
    ASSERT_TRUE(key(QStringLiteral("Return")));
    ASSERT_TRUE(waitForSaved([&](const Archive& saved) {
      const Workspace* workspace = saved.collection.workspaces.find(QStringLiteral("W"));
      return workspace && workspace->curated && cardsOf(saved, QStringLiteral("W")) == 2;
    })) << where()
        << describe();
    ASSERT_TRUE(focusTheWindowAlone()) << where() << describe();
  }

  // A saved workspace in the Trash beside the canvas library's, holding its
  // first thought.
  void addTrashedWorkspace(const QString& id, const QString& title) {
    LibraryDisk disk;
    SystemClock clock;
    LibraryOpening opening = LibraryOpening::read(libraryFolder(), disk, clock);
    Collection& library = opening.archive.collection;
    const Workspace* coast = library.workspaces.find(QStringLiteral("W"));
    ASSERT_TRUE(coast && !coast->cards.empty());
    Workspace trashed = Workspace::make(id, title, std::nullopt, {coast->cards.front()}, clock);
    trashed.saved = true;
    trashed.manualTitle = true;
    trashed.trashed = clock.now();
    library.workspaces.set(trashed.id, trashed);
    ASSERT_TRUE(disk.write(opening.archive, opening.file).has_value());
  }

  static int cardsOf(const Archive& saved, const QString& workspaceID) {
    const Workspace* workspace = saved.collection.workspaces.find(workspaceID);
    return workspace ? static_cast<int>(workspace->cards.size()) : -1;
  }
};

TEST_F(LeavingAWorkspace, ACardRemovedThenCtrlNAsksEscapeStaysAndDontSaveOpensTheNewThought) {
  writeCanvasLibrary(QStringLiteral("W"), false);
  ASSERT_TRUE(step(QStringLiteral("the program opens on the exploring workspace \"Coast\"")));
  launchProgram();
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Canvas W \"Coast\""))) << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("a card's menu, \"Remove from workspace…\", Return on its question")));
  gatherByRemovingACard();
  if (HasFatalFailure()) return;

  ASSERT_TRUE(step(QStringLiteral("Ctrl+N asks to keep the gathered workspace; Escape stays on its canvas")));
  std::optional<Question> question = newThoughtAsks();
  ASSERT_TRUE(question) << where() << describe();
  // Clicked, the question has the keyboard (no window manager gives it).
  ASSERT_TRUE(click(question->name));
  ASSERT_TRUE(key(QStringLiteral("Escape")));
  ASSERT_TRUE(focusTheWindowAlone()) << where() << describe();
  EXPECT_TRUE(waitUntilShows(QStringLiteral("Canvas W \"Coast\""))) << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("Ctrl+N again, \"Don’t save\": the new thought opens, and typing lands in it")));
  question = newThoughtAsks();
  ASSERT_TRUE(question) << where() << describe();
  listenFromNow();
  ASSERT_TRUE(click(question->discard));
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Thought t:\\S+ .*"))) << where() << describe();
  ASSERT_TRUE(focusTheWindowAlone()) << where() << describe();
  ASSERT_TRUE(waitForEditorKeyboard()) << where() << describe();
  ASSERT_TRUE(type(QStringLiteral("Fresh start")));
  ASSERT_TRUE(waitForSaved([](const Archive& saved) {
    const std::vector<Block> blocks = focusedBlocks(saved);
    return !saved.collection.workspaces.find(QStringLiteral("W")) && !blocks.empty() &&
           blocks.front().text == u"Fresh start";
  })) << where()
      << describe();

  quitWithKeys();
}

// With the gathered workspace open, a workspace restored from the Trash,
// its notice's Open clicked: "Keep this workspace?" asks, "Save workspace"
// is clicked, and the restored workspace shows with the notice gone (it
// stayed, with its Open, on every later page).
TEST_F(LeavingAWorkspace, TheRestoredWorkspacesOpenAsksAndItsNoticeGoesOnceTheWorkspaceShows) {
  writeCanvasLibrary(QStringLiteral("W"), false);
  addTrashedWorkspace(QStringLiteral("T"), QStringLiteral("Old harbour"));
  ASSERT_TRUE(step(QStringLiteral("the program opens on the exploring workspace \"Coast\"")));
  launchProgram();
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Canvas W \"Coast\""))) << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("a card's menu, \"Remove from workspace…\", Return on its question")));
  gatherByRemovingACard();
  if (HasFatalFailure()) return;

  ASSERT_TRUE(step(QStringLiteral("the Trash page, the workspace row's Restore")));
  const std::optional<QPoint> trashRow = sidebarRow(QStringLiteral("Trash"));
  ASSERT_TRUE(trashRow) << where() << describe();
  listenFromNow();
  ASSERT_TRUE(click(*trashRow));
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Trash"))) << where() << describe();
  const std::optional<QPoint> restore = waitForPlace(QStringLiteral("trash row workspace:T: restore at (\\d+),(\\d+)"));
  ASSERT_TRUE(restore) << where() << describe();
  ASSERT_TRUE(click(*restore));
  const std::optional<QPoint> open =
      waitForPlace(QStringLiteral("notice \"Workspace restored\\.\": open at (\\d+),(\\d+)"));
  ASSERT_TRUE(open) << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("the notice's Open asks; \"Save workspace\" clicked")));
  listenFromNow();
  ASSERT_TRUE(click(*open));
  const std::optional<Question> question = questionShows();
  ASSERT_TRUE(question) << where() << describe();
  ASSERT_TRUE(click(question->save));
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Canvas T \"Old harbour\""))) << where() << describe();
  EXPECT_TRUE(waitForLog(QStringLiteral("notice hidden"))) << where() << describe();
  ASSERT_TRUE(waitForSaved([](const Archive& saved) {
    const Workspace* kept = saved.collection.workspaces.find(QStringLiteral("W"));
    const Workspace* restored = saved.collection.workspaces.find(QStringLiteral("T"));
    return kept && kept->saved && restored && !restored->trashed && saved.session.workspaceID == u"T";
  })) << where()
      << describe();
  // The question had the keyboard once clicked; the window takes it back.
  ASSERT_TRUE(focusTheWindowAlone()) << where() << describe();

  quitWithKeys();
}

} // namespace
} // namespace velmora::testing
