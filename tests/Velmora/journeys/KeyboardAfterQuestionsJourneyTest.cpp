// The window as a person on a desktop meets it, with a window manager
// running (openbox): each page's title drawn in the toolbar, through the
// window's resizes; and, after each question, dialog or menu of the bar
// over the window closes, the keyboard back where the person was, without a
// click: the keys typed land in the writing, and the window's shortcuts
// answer.
#include "JourneyFixture.h"

#include "core/foundation/Identifiers.h"
#include "core/tasks/TaskPlanning.h"

namespace velmora::testing {
namespace {

// The window's log when the writing has the keyboard.
const QString kInTheWriting = QStringLiteral("keyboard at (velmora::)?BlockTextView .*");

class DesktopJourney : public WindowManagerJourney {
protected:
  // The page title the toolbar last drew, and where on the screen.
  struct DrawnTitle {
    QString text;
    QRect onScreen;
  };
  std::optional<DrawnTitle> lastDrawnTitle() {
    static const QRegularExpression drawn(
        QStringLiteral("toolbar title \"([^\"]*)\" drawn at (\\d+),(\\d+) (\\d+)x(\\d+) in the window"));
    QRegularExpressionMatch last;
    for (auto it = drawn.globalMatch(said()); it.hasNext();) last = it.next();
    const std::optional<QPoint> origin = windowOrigin();
    if (!last.hasMatch() || !origin) return std::nullopt;
    return DrawnTitle{last.captured(1), QRect(*origin + QPoint(last.captured(2).toInt(), last.captured(3).toInt()),
                                              QSize(last.captured(4).toInt(), last.captured(5).toInt()))};
  }

  // Dark ink in `area` of the screen: letters drawn there.
  static int inkIn(const QImage& screen, const QRect& area) {
    int ink = 0;
    const QRect inside = area & screen.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
      for (int x = inside.left(); x <= inside.right(); ++x)
        if (qGray(screen.pixel(x, y)) < 110) ++ink;
    return ink;
  }

  // Waits until the toolbar drew `title` and its letters are on the screen.
  bool titleOnScreen(const QString& title) {
    return waitUntil([&] {
      const std::optional<DrawnTitle> drawn = lastDrawnTitle();
      return drawn && drawn->text == title && inkIn(display.screenshot(), drawn->onScreen) > 20;
    });
  }

  std::string lastTitleSaid() {
    const std::optional<DrawnTitle> drawn = lastDrawnTitle();
    return drawn ? drawn->text.toStdString() : std::string("(none)");
  }

  // The saved writing's blocks, one "kind: text" a line, for failures.
  std::string savedBlocks() {
    const std::optional<Archive> saved = savedLibrary();
    if (!saved) return "(the library can't be read)";
    QString lines;
    for (const Block& block : focusedBlocks(*saved))
      lines += label(block.kind) + QStringLiteral(": ") + block.text + u'\n';
    return lines.toStdString();
  }

  bool waitForBlocks(const std::function<bool(const std::vector<Block>&)>& holds) {
    return waitForSaved([&](const Archive& saved) { return holds(focusedBlocks(saved)); });
  }

  // The last place the window's log said the keyboard is.
  QString keyboardAt() {
    const qsizetype at = said().lastIndexOf(QStringLiteral("keyboard at "));
    if (at < 0) return {};
    const qsizetype end = said().indexOf(u'\n', at);
    return said().mid(at + 12, end < 0 ? -1 : end - at - 12);
  }

  // Waits until the thought's title in the toolbar was last drawn live.
  bool thoughtTitleDrawnLive() {
    return waitUntil([&] {
      const qsizetype at = said().lastIndexOf(QStringLiteral("toolbar thought title "));
      return at >= 0 && said().indexOf(QStringLiteral("\n"), at) > 0 &&
             said().mid(at, said().indexOf(u'\n', at) - at).endsWith(QStringLiteral(" drawn live"));
    });
  }

  std::string lastThoughtTitleSaid() {
    const qsizetype at = said().lastIndexOf(QStringLiteral("toolbar thought title "));
    return at < 0 ? std::string("(none)") : said().mid(at, said().indexOf(u'\n', at) - at).toStdString();
  }

  // Ctrl+/, the kind's name typed into the palette, Return: what a person
  // does to turn the block they are in.
  bool turnInto(const QString& kind) {
    return key(QStringLiteral("ctrl+slash")) && waitForPaletteField() && type(kind) && key(QStringLiteral("Return"));
  }

  // The question shows and has the keyboard (the window manager gave it),
  // as a person sees it before answering.
  bool waitForQuestion() {
    return waitForLog(QStringLiteral("removal question shows")) &&
           waitUntil([&] { return keyboardAt().startsWith(QStringLiteral("QPushButton ")); });
  }

  // "Move 2 blocks to Trash?" asked from the editor commands for the last
  // two lines; true once it shows with the keyboard.
  bool askToTrashTheLastTwoLines() {
    if (!keys({QStringLiteral("ctrl+End"), QStringLiteral("shift+Up")})) return false;
    listenFromNow();
    return key(QStringLiteral("ctrl+shift+p")) && waitForPaletteField() && type(QStringLiteral("trash")) &&
           key(QStringLiteral("Return")) && waitForQuestion();
  }

  // The palette's field took the keyboard.
  bool waitForPaletteField() {
    return waitUntil([&] { return keyboardAt().contains(QStringLiteral("\"editor-commands-search\"")); });
  }

  // Where the program last said the toolbar's button `name` is, on the
  // screen, once it said it.
  std::optional<QPoint> toolbarButton(const QString& name) {
    const QString place = QStringLiteral("toolbar button %1 at (\\d+),(\\d+) in the window").arg(name);
    std::optional<QPoint> found;
    waitUntil([&] { return (found = lastPlaceSaid(place)).has_value(); });
    return found;
  }

  // A click at `at`, where the pointer may already be (xdotool's synced
  // move waits for a motion that never comes when it is).
  bool clickAt(QPoint at, int button = 1) {
    const std::optional<QByteArray> where =
        display.run(QStringLiteral("xdotool"), {QStringLiteral("getmouselocation"), QStringLiteral("--shell")});
    if (where && where->contains("X=" + QByteArray::number(at.x()) + '\n') &&
        where->contains("Y=" + QByteArray::number(at.y()) + '\n'))
      return xdotool({QStringLiteral("click"), QString::number(button)});
    return click(at, button);
  }

  // A click on the main window beside the question over it, low on the
  // writing, where no question reaches (they are centred over the window).
  bool clickBehindTheQuestion() {
    const std::optional<QPoint> origin = windowOrigin();
    return origin && clickAt(*origin + QPoint(700, 760));
  }

  // The workspace's title clicked once the window settled (a title just
  // changed is said again where it moved): its menu opens, to be walked
  // with Down.
  bool openTheTitleMenu() {
    stillScreen();
    const std::optional<QPoint> title = toolbarButton(QStringLiteral("workspace-title"));
    return title && clickAt(*title);
  }

  // The question has the keyboard again and keeps it: its log said so
  // last once the screen stopped changing.
  bool questionKeepsTheKeyboard(const QString& where) {
    const QRegularExpression at(where);
    if (!waitUntil([&] { return at.match(keyboardAt()).hasMatch(); })) return false;
    stillScreen();
    return at.match(keyboardAt()).hasMatch();
  }

  // In a menu just opened, Down until an item matching `item` is active:
  // its text, or none when the menu has no such item.
  std::optional<QString> activeItemMatching(const QString& item) {
    const QRegularExpression wanted(QStringLiteral("^(%1)$").arg(item));
    QStringList seen;
    for (int tries = 0; tries < 40; ++tries) {
      listenFromNow();
      if (!key(QStringLiteral("Down"))) return std::nullopt;
      const std::optional<QRegularExpressionMatch> active =
          waitForLog(QStringLiteral("menu item \"(.*)\" active"), slowed(2500));
      if (active && wanted.match(active->captured(1)).hasMatch()) return active->captured(1);
      if (active && seen.count(active->captured(1)) >= 2) return std::nullopt;
      if (active) seen << active->captured(1);
    }
    return std::nullopt;
  }

  // The workspace's title menu opened with the pointer: whether it offers
  // to pin (not unpin) the workspace, then closed with Escape.
  std::optional<QString> pinItemOfTheTitleMenu() {
    if (!openTheTitleMenu()) return std::nullopt;
    const std::optional<QString> item = activeItemMatching(QStringLiteral("(Pin|Unpin) workspace"));
    key(QStringLiteral("Escape"));
    return item;
  }

  bool resizeWindow(int width, int height) {
    return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                    QStringLiteral("^Velmora$"), QStringLiteral("windowsize"), QString::number(width),
                    QString::number(height)});
  }
};

TEST_F(DesktopJourney, EachPagesTitleShowsInTheToolbar) {
  ASSERT_TRUE(step(QStringLiteral("the program opens a new library")));
  launchProgram();
  ASSERT_TRUE(waitForEditorKeyboard()) << where() << describe();

  // A thought not yet titled goes by the start of its writing in its
  // sidebar row, while the toolbar's title button reads "Untitled thought".
  ASSERT_TRUE(step(QStringLiteral("a line typed into the new thought names its sidebar row, not the toolbar")));
  ASSERT_TRUE(type(QStringLiteral("Groceries for the weekend")));
  static const QRegularExpression named(QStringLiteral("sidebar row thought-\\S+ \"Groceries for the weekend\" at "));
  EXPECT_TRUE(waitUntil([&] { return said().contains(named); })) << where() << describe();
  EXPECT_TRUE(waitForLog(QStringLiteral("toolbar thought title \"Untitled thought\" drawn live")))
      << where() << ": " << lastThoughtTitleSaid();
  EXPECT_FALSE(said().contains(QStringLiteral("toolbar thought title \"Groceries for the weekend\"")))
      << where() << ": " << lastThoughtTitleSaid();

  const struct {
    QString row;
    QString title;
  } pages[] = {
      {QStringLiteral("Settings"), QStringLiteral("Settings")},
      {QStringLiteral("sidebar-library"), QStringLiteral("Library")},
      {QStringLiteral("sidebar-tasks"), QStringLiteral("Tasks")},
      {QStringLiteral("sidebar-history"), QStringLiteral("History")},
      {QStringLiteral("Trash"), QStringLiteral("Trash")},
  };
  int width = 1120;
  for (const auto& page : pages) {
    ASSERT_TRUE(step(QStringLiteral("the sidebar's %1, then the window resized").arg(page.title)));
    const std::optional<QPoint> row = sidebarRow(page.row);
    ASSERT_TRUE(row) << where() << describe();
    ASSERT_TRUE(click(*row));
    EXPECT_TRUE(titleOnScreen(page.title)) << where() << ": the toolbar drew \"" << lastTitleSaid() << "\"";
    width += 40;
    ASSERT_TRUE(resizeWindow(width, 820));
    stillScreen();
    EXPECT_TRUE(titleOnScreen(page.title))
        << where() << ": once resized, the toolbar drew \"" << lastTitleSaid() << "\"";
  }

  quitWithKeys();
}

// Each question answered by keys alone, then the next keys typed at once:
// they land in the writing, and Ctrl+/ opens its palette (its Return then
// chooses there, instead of splitting the block).
TEST_F(DesktopJourney, AfterEachQuestionTheKeyboardIsBackInTheWriting) {
  Block task = Block::make(newIdentifier(), BlockKind::todo, QStringLiteral("Buy rope"));
  task.task = TaskPlanning::make(false, std::nullopt);
  task.task->planned = TaskDay{2026, 12, 20};
  writeFocusedThought({task, Block::make(newIdentifier(), BlockKind::paragraph, QStringLiteral("Second line")),
                       Block::make(newIdentifier(), BlockKind::paragraph, QStringLiteral("Third line"))});
  ASSERT_TRUE(step(QStringLiteral("the program opens the thought, its first line a planned task")));
  launchProgram();
  ASSERT_TRUE(waitForEditorKeyboard()) << where() << describe();
  ASSERT_TRUE(keys({QStringLiteral("ctrl+Home"), QStringLiteral("End")}));

  ASSERT_TRUE(step(QStringLiteral("\"Turn this task into text?\" answered with Escape, then Ctrl+/ at once")));
  listenFromNow();
  ASSERT_TRUE(turnInto(QStringLiteral("text"))) << where() << describe();
  ASSERT_TRUE(waitForQuestion()) << where() << describe();
  ASSERT_TRUE(key(QStringLiteral("Escape")));
  ASSERT_TRUE(waitForLog(kInTheWriting)) << where() << ": " << keyboardAt().toStdString();
  // The window is drawn live again once the question has gone (checked
  // before the next question takes the activation away again).
  EXPECT_TRUE(thoughtTitleDrawnLive()) << where() << ": " << lastThoughtTitleSaid();
  // The caret to the end of the task's line (the question left the writing
  // for editing), then the same again: the palette opens and its Return
  // asks again.
  ASSERT_TRUE(key(QStringLiteral("End")));
  ASSERT_TRUE(turnInto(QStringLiteral("text"))) << where() << ": keyboard at " << keyboardAt().toStdString();
  ASSERT_TRUE(waitForQuestion()) << where() << savedBlocks() << describe();
  ASSERT_TRUE(key(QStringLiteral("Return")));
  ASSERT_TRUE(waitForLog(kInTheWriting)) << where() << ": " << keyboardAt().toStdString();
  ASSERT_TRUE(type(QStringLiteral(" now")));
  ASSERT_TRUE(waitForBlocks([](const std::vector<Block>& blocks) {
    return blocks.size() == 3 && blocks[0].kind == BlockKind::paragraph && blocks[0].text.contains(u"Buy rope") &&
           blocks[0].text.contains(u" now");
  })) << where()
      << savedBlocks() << describe();
  // The caret stayed where it was, at the end of the line.
  EXPECT_TRUE(waitForBlocks([](const std::vector<Block>& blocks) {
    return !blocks.empty() && blocks[0].text == u"Buy rope now";
  })) << where()
      << savedBlocks();
  EXPECT_TRUE(thoughtTitleDrawnLive()) << where() << ": " << lastThoughtTitleSaid();

  ASSERT_TRUE(step(QStringLiteral("Ctrl+Z, then Ctrl+/ at once")));
  ASSERT_TRUE(key(QStringLiteral("ctrl+z")));
  // The typing goes first; the turn with it when they were one step.
  ASSERT_TRUE(waitForBlocks([](const std::vector<Block>& blocks) {
    return !blocks.empty() && blocks[0].text.trimmed() == u"Buy rope";
  })) << where()
      << savedBlocks() << describe();
  const std::optional<Archive> undone = savedLibrary();
  ASSERT_TRUE(undone);
  const bool taskAgain = focusedBlocks(*undone).at(0).kind == BlockKind::todo;
  listenFromNow();
  ASSERT_TRUE(turnInto(QStringLiteral("heading 1"))) << where() << ": keyboard at " << keyboardAt().toStdString();
  if (taskAgain) {
    ASSERT_TRUE(waitForQuestion()) << where() << savedBlocks() << describe();
    ASSERT_TRUE(key(QStringLiteral("Return")));
  }
  ASSERT_TRUE(waitForBlocks([](const std::vector<Block>& blocks) {
    return blocks.size() == 3 && blocks[0].kind == BlockKind::heading1 && blocks[0].text.trimmed() == u"Buy rope";
  })) << where()
      << savedBlocks() << describe();

  ASSERT_TRUE(step(QStringLiteral("\"Move 2 blocks to Trash\" from the editor commands, confirmed with Return")));
  ASSERT_TRUE(askToTrashTheLastTwoLines())
      << where() << ": keyboard at " << keyboardAt().toStdString() << savedBlocks() << describe();
  ASSERT_TRUE(key(QStringLiteral("Return")));
  ASSERT_TRUE(waitForBlocks([](const std::vector<Block>& blocks) { return blocks.size() == 1; }))
      << where() << savedBlocks() << describe();
  ASSERT_TRUE(waitForLog(kInTheWriting)) << where() << ": " << keyboardAt().toStdString();
  ASSERT_TRUE(type(QStringLiteral(" after")));
  ASSERT_TRUE(waitForBlocks([](const std::vector<Block>& blocks) {
    return blocks.size() == 1 && blocks[0].text.contains(QStringLiteral("after"));
  })) << where()
      << savedBlocks() << describe();

  ASSERT_TRUE(step(QStringLiteral("\"Rename…\" from the thought's sidebar row, then typing at once")));
  const std::optional<Archive> saved = savedLibrary();
  ASSERT_TRUE(saved && saved->session.focused);
  const QString thought = saved->session.focused->rawID;
  const std::optional<QPoint> row = sidebarRow(QStringLiteral("thought-") + thought);
  ASSERT_TRUE(row) << where() << describe();
  ASSERT_TRUE(click(*row, 3));
  ASSERT_TRUE(chooseInMenu(QStringLiteral("Rename…"))) << where() << describe();
  // The window manager gives the dialog the keyboard.
  ASSERT_TRUE(waitForLog(QStringLiteral("keyboard at velmora::NameField .* in Rename thought")))
      << where() << describe();
  ASSERT_TRUE(key(QStringLiteral("ctrl+a")) && type(QStringLiteral("Rope")) && key(QStringLiteral("Return")));
  ASSERT_TRUE(waitForSaved([&](const Archive& now) {
    const Thought* renamed = now.collection.thoughts.find(thought);
    return renamed && renamed->title == u"Rope";
  })) << where()
      << describe();
  ASSERT_TRUE(waitForLog(kInTheWriting)) << where() << ": " << keyboardAt().toStdString();
  ASSERT_TRUE(type(QStringLiteral(" words")));
  ASSERT_TRUE(waitForBlocks([](const std::vector<Block>& blocks) {
    return blocks.size() == 1 && blocks[0].text.contains(QStringLiteral("words"));
  })) << where()
      << savedBlocks() << describe();
  EXPECT_TRUE(thoughtTitleDrawnLive()) << where() << ": " << lastThoughtTitleSaid();
  ASSERT_TRUE(turnInto(QStringLiteral("quote"))) << where() << ": keyboard at " << keyboardAt().toStdString();
  ASSERT_TRUE(waitForBlocks([](const std::vector<Block>& blocks) {
    return blocks.size() == 1 && blocks[0].kind == BlockKind::quote;
  })) << where()
      << savedBlocks() << describe();

  ASSERT_TRUE(step(QStringLiteral("the bar's first menu opened with the pointer, closed with Escape, then typing")));
  const std::optional<QPoint> origin = windowOrigin();
  ASSERT_TRUE(origin) << where() << describe();
  listenFromNow();
  // The bar's first title starts at the window's leading edge.
  ASSERT_TRUE(click(*origin + QPoint(20, 8)));
  ASSERT_TRUE(waitForLog(QStringLiteral("menu bar item \"Velmora\" active"))) << where() << describe();
  // The writing may keep the keyboard while the menu shows: the letters
  // typed after Escape, at a person's pace, say where it is. (Keys sent
  // in the same instant may still reach the menu as it closes.)
  ASSERT_TRUE(key(QStringLiteral("Escape")));
  settle(300);
  ASSERT_TRUE(type(QStringLiteral(" menus")));
  ASSERT_TRUE(waitForBlocks([](const std::vector<Block>& blocks) {
    return blocks.size() == 1 && blocks[0].text.contains(QStringLiteral("menus"));
  })) << where()
      << savedBlocks() << describe();

  ASSERT_TRUE(step(QStringLiteral("the bar reached with Alt, its first menu opened with Down, closed with Escape, "
                                  "then typing")));
  listenFromNow();
  ASSERT_TRUE(key(QStringLiteral("alt")));
  ASSERT_TRUE(waitForLog(QStringLiteral("menu bar item \"[^\"]*\" active"))) << where() << describe();
  listenFromNow();
  ASSERT_TRUE(key(QStringLiteral("Down")));
  ASSERT_TRUE(waitForLog(QStringLiteral("menu item \"[^\"]*\" active"))) << where() << describe();
  listenFromNow();
  ASSERT_TRUE(key(QStringLiteral("Escape")));
  ASSERT_TRUE(waitForLog(kInTheWriting)) << where() << ": " << keyboardAt().toStdString();
  ASSERT_TRUE(type(QStringLiteral(" again")));
  ASSERT_TRUE(waitForBlocks([](const std::vector<Block>& blocks) {
    return blocks.size() == 1 && blocks[0].text.contains(QStringLiteral("menus again"));
  })) << where()
      << savedBlocks() << describe();

  quitWithKeys();
}

// A click on the window behind an open question gives the keyboard back to
// the question, whose answer the person then gives by keys: Escape and
// Return answer it, and a name typed after a double-click on the thought's
// title, whose second click lands behind the "Rename thought" the first one
// opened, goes into that question's field.
TEST_F(DesktopJourney, AClickBehindAnOpenQuestionLeavesItTheKeyboard) {
  ASSERT_TRUE(step(QStringLiteral("the program opens a new library, three lines typed into its new thought")));
  launchProgram();
  ASSERT_TRUE(waitForEditorKeyboard()) << where() << describe();
  ASSERT_TRUE(type(QStringLiteral("First line")) && key(QStringLiteral("Return")) &&
              type(QStringLiteral("Second line")) && key(QStringLiteral("Return")) &&
              type(QStringLiteral("Third line")));
  ASSERT_TRUE(waitForBlocks([](const std::vector<Block>& blocks) {
    return blocks.size() == 3 && blocks.back().text == u"Third line";
  })) << where()
      << savedBlocks() << describe();
  const QString inTheQuestion = QStringLiteral("^QPushButton ");

  for (const QString& answer : {QStringLiteral("Escape"), QStringLiteral("Return")}) {
    ASSERT_TRUE(step(
        QStringLiteral("\"Move 2 blocks to Trash?\" left open, the window behind it clicked, then %1").arg(answer)));
    ASSERT_TRUE(askToTrashTheLastTwoLines())
        << where() << ": keyboard at " << keyboardAt().toStdString() << savedBlocks() << describe();
    listenFromNow();
    ASSERT_TRUE(clickBehindTheQuestion());
    EXPECT_TRUE(questionKeepsTheKeyboard(inTheQuestion)) << where() << ": keyboard at " << keyboardAt().toStdString();
    listenFromNow();
    ASSERT_TRUE(key(answer));
    ASSERT_TRUE(waitForLog(kInTheWriting)) << where() << ": keyboard at " << keyboardAt().toStdString();
    ASSERT_TRUE(key(QStringLiteral("ctrl+End")) && type(QStringLiteral(" typed")));
    const std::size_t left = answer == u"Escape" ? 3 : 1;
    ASSERT_TRUE(waitForBlocks([left](const std::vector<Block>& blocks) {
      return blocks.size() == left && blocks.back().text.endsWith(QStringLiteral(" typed"));
    })) << where()
        << savedBlocks() << describe();
  }

  ASSERT_TRUE(step(QStringLiteral("the thought's title double-clicked: the second click behind \"Rename thought\", "
                                  "then a name typed and Return")));
  const std::optional<Archive> saved = savedLibrary();
  ASSERT_TRUE(saved && saved->session.focused);
  const QString thought = saved->session.focused->rawID;
  const std::optional<QPoint> title = toolbarButton(QStringLiteral("thought-title"));
  ASSERT_TRUE(title) << where() << describe();
  listenFromNow();
  ASSERT_TRUE(click(*title));
  ASSERT_TRUE(waitForLog(QStringLiteral("keyboard at velmora::NameField .* in Rename thought")))
      << where() << describe();
  // The double-click's second click, once the dialog shows over the title.
  ASSERT_TRUE(clickAt(*title));
  EXPECT_TRUE(questionKeepsTheKeyboard(QStringLiteral("^velmora::NameField .* in Rename thought$")))
      << where() << ": keyboard at " << keyboardAt().toStdString();
  listenFromNow();
  ASSERT_TRUE(key(QStringLiteral("ctrl+a")) && type(QStringLiteral("Rope")) && key(QStringLiteral("Return")));
  ASSERT_TRUE(waitForSaved([&](const Archive& now) {
    const Thought* renamed = now.collection.thoughts.find(thought);
    return renamed && renamed->title == u"Rope";
  })) << where()
      << ": keyboard at " << keyboardAt().toStdString() << describe();
  ASSERT_TRUE(waitForLog(kInTheWriting)) << where() << ": keyboard at " << keyboardAt().toStdString();

  quitWithKeys();
}

// Renaming a workspace in its title, ended by Return or Escape, leaves the
// keyboard on the canvas: a Space typed next presses nothing (on the pin
// button beside the title it would pin the workspace, which no undo takes
// back). So does a new workspace made from a thought, whose Space would
// otherwise press "New thought in workspace".
TEST_F(DesktopJourney, AfterAWorkspaceRenameTheKeysAreOnTheCanvas) {
  writeCanvasLibrary();
  const QString onTheCanvas = QStringLiteral("keyboard at (velmora::)?WorkspaceCanvas .*");
  ASSERT_TRUE(step(QStringLiteral("the program opens the saved workspace's canvas")));
  launchProgram();
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Canvas W \"Coast\""))) << where() << describe();

  const struct {
    QString end;
    QString title;
  } renames[] = {{QStringLiteral("Return"), QStringLiteral("Shore")},
                 {QStringLiteral("Escape"), QStringLiteral("Shore")}};
  for (const auto& rename : renames) {
    ASSERT_TRUE(step(
        QStringLiteral("\"Rename workspace…\" from the title's menu, a name typed, %1, then Space").arg(rename.end)));
    ASSERT_TRUE(openTheTitleMenu()) << where() << describe();
    ASSERT_TRUE(chooseInMenu(QStringLiteral("Rename workspace…"))) << where() << describe();
    ASSERT_TRUE(waitForLog(QStringLiteral("keyboard at velmora::NameField \"workspace-title-field\" .*")))
        << where() << ": keyboard at " << keyboardAt().toStdString();
    ASSERT_TRUE(key(QStringLiteral("ctrl+a")) && type(QStringLiteral("Shore")) && key(rename.end));
    ASSERT_TRUE(waitForLog(onTheCanvas)) << where() << ": keyboard at " << keyboardAt().toStdString();
    ASSERT_TRUE(key(QStringLiteral("space")));
    // The menu opened after the Space still offers to pin: it pinned nothing.
    EXPECT_EQ(pinItemOfTheTitleMenu(), std::optional<QString>(QStringLiteral("Pin workspace"))) << where();
    ASSERT_TRUE(waitForSaved([&](const Archive& now) {
      const Workspace* workspace = now.collection.workspaces.find(QStringLiteral("W"));
      return workspace && workspace->title == rename.title;
    })) << where()
        << describe();
  }

  ASSERT_TRUE(step(QStringLiteral("a thought opened from the sidebar, \"New workspace from thought\" from its row's "
                                  "menu, then Space")));
  const std::optional<QPoint> row = sidebarRow(QStringLiteral("Harbour notes"));
  ASSERT_TRUE(row) << where() << describe();
  ASSERT_TRUE(clickAt(*row));
  ASSERT_TRUE(waitForEditorKeyboard()) << where() << describe();
  listenFromNow();
  ASSERT_TRUE(clickAt(*row, 3));
  ASSERT_TRUE(chooseInMenu(QStringLiteral("New workspace from thought"))) << where() << describe();
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Canvas (?!W ).*"))) << where() << ": " << windowShows().toStdString();
  const QString made = windowShows();
  ASSERT_TRUE(waitForLog(onTheCanvas)) << where() << ": keyboard at " << keyboardAt().toStdString();
  ASSERT_TRUE(key(QStringLiteral("space")));
  // The menu opened after the Space: the window still shows the new
  // workspace, no thought was made in it and opened.
  ASSERT_TRUE(openTheTitleMenu()) << where() << describe();
  EXPECT_TRUE(activeItemMatching(QStringLiteral("Rename workspace…"))) << where() << describe();
  ASSERT_TRUE(key(QStringLiteral("Escape")));
  EXPECT_EQ(windowShows(), made) << where();

  quitWithKeys();
}

// Ctrl+W hides the window and the program stays; a second launch shows it
// again: the keyboard is where it was when the window hid, in the writing
// and on a canvas, never on a toolbar button.
TEST_F(DesktopJourney, AfterCtrlWAndASecondLaunchTheKeyboardIsWhereItWas) {
  writeCanvasLibrary();
  ASSERT_TRUE(step(QStringLiteral("the program opens the saved workspace's canvas")));
  launchProgram();
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Canvas W \"Coast\""))) << where() << describe();
  const QString onTheCanvas = QStringLiteral("keyboard at (velmora::)?WorkspaceCanvas .*");
  // A click on the canvas clear of its cards gives it the keyboard.
  const std::optional<QPoint> origin = windowOrigin();
  ASSERT_TRUE(origin) << where();
  ASSERT_TRUE(clickAt(*origin + QPoint(1000, 150)));
  ASSERT_TRUE(waitForLog(onTheCanvas)) << where() << ": keyboard at " << keyboardAt().toStdString();

  const auto hideAndShowAgain = [&] {
    listenFromNow();
    if (!key(QStringLiteral("ctrl+w")) || !waitUntil([&] { return !windowOrigin(); })) return false;
    listenFromNow();
    QProcess second;
    second.setProcessEnvironment(program->processEnvironment());
    second.start(program->program(), program->arguments());
    return second.waitForFinished(journeyPatience()) && second.exitCode() == 0 &&
           waitUntil([&] { return windowOrigin().has_value(); });
  };
  ASSERT_TRUE(step(QStringLiteral("Ctrl+W, a second launch: the keyboard on the canvas")));
  ASSERT_TRUE(hideAndShowAgain()) << where() << describe();
  ASSERT_TRUE(waitForLog(onTheCanvas)) << where() << ": keyboard at " << keyboardAt().toStdString();

  ASSERT_TRUE(step(QStringLiteral("Ctrl+N, \"abc\"; Ctrl+W, a second launch; \"def\"")));
  listenFromNow();
  ASSERT_TRUE(key(QStringLiteral("ctrl+n")));
  ASSERT_TRUE(waitForEditorKeyboard()) << where() << describe();
  const std::optional<QString> thought = shownThought();
  ASSERT_TRUE(thought && type(QStringLiteral("abc")));
  const auto typed = [&](const QString& text) {
    return waitForSaved([&](const Archive& saved) {
      const std::vector<Block> blocks = content(saved.collection, ContentRef::thought(*thought));
      return !blocks.empty() && blocks.front().text == text;
    });
  };
  ASSERT_TRUE(typed(QStringLiteral("abc"))) << where() << savedBlocks() << describe();
  ASSERT_TRUE(hideAndShowAgain()) << where() << describe();
  ASSERT_TRUE(waitForLog(kInTheWriting)) << where() << ": keyboard at " << keyboardAt().toStdString();
  ASSERT_TRUE(type(QStringLiteral("def")));
  ASSERT_TRUE(typed(QStringLiteral("abcdef"))) << where() << savedBlocks() << describe();
  EXPECT_FALSE(keyboardAt().contains(QStringLiteral("ControlButton"))) << where();
  EXPECT_TRUE(running()) << describe();
  quitWithKeys();
}

} // namespace
} // namespace velmora::testing
