// A thought's life in the real program on a new library: new thoughts by
// Ctrl+N, by the sidebar's "New thought" and on a workspace's canvas; one
// renamed from its sidebar row's menu; one moved to the Trash from the File
// menu and brought back with its row's Restore on the Trash page. The saved
// library follows each step.
#include "JourneyFixture.h"

namespace velmora::testing {
namespace {

const Thought* savedThought(const Archive& saved, const QString& id) {
  return saved.collection.thoughts.find(id);
}

bool firstLineIs(const Archive& saved, const QString& id, const QString& text) {
  const Thought* thought = savedThought(saved, id);
  if (!thought || thought->blocks.empty()) return false;
  const Block* first = saved.collection.blocks.find(thought->blocks.front());
  return first && first->text == text;
}

class ThoughtLifeJourney : public Journey {
protected:
  // Waits until a new thought shows (one the window did not show before)
  // and its editor took the keyboard since the mark, and types its first
  // line; its id.
  std::optional<QString> newThoughtTyping(const QString& line, const QStringList& before) {
    if (!waitUntilShows(QStringLiteral("Thought t:(?!%1 )\\S+ \"Untitled thought\"").arg(before.join(u'|'))))
      return std::nullopt;
    const std::optional<QString> shown = shownThought();
    if (!shown || !waitForEditorKeyboard() || !type(line)) return std::nullopt;
    if (!waitForSaved([&](const Archive& saved) { return firstLineIs(saved, *shown, line); })) return std::nullopt;
    return shown;
  }
};

TEST_F(ThoughtLifeJourney, NewRenamedTrashedAndRestored) {
  ASSERT_TRUE(step(QStringLiteral("the program opens a new library; the first thought gets a line")));
  launchProgram();
  const std::optional<QString> alpha = newThoughtTyping(QStringLiteral("Alpha notes"), {QStringLiteral("none")});
  ASSERT_TRUE(alpha) << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("Ctrl+N, a second thought")));
  listenFromNow();
  ASSERT_TRUE(key(QStringLiteral("ctrl+n")));
  const std::optional<QString> beta = newThoughtTyping(QStringLiteral("Beta notes"), {*alpha});
  ASSERT_TRUE(beta) << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("the sidebar's \"New thought\", a third")));
  const std::optional<QPoint> newRow = sidebarRow(QStringLiteral("New thought"));
  ASSERT_TRUE(newRow) << where() << describe();
  listenFromNow();
  ASSERT_TRUE(click(*newRow));
  const std::optional<QString> gamma = newThoughtTyping(QStringLiteral("Gamma notes"), {*alpha, *beta});
  ASSERT_TRUE(gamma) << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("\"Rename…\" on the second thought's sidebar row")));
  const std::optional<QPoint> betaRow = sidebarRow(QStringLiteral("thought-") + *beta);
  ASSERT_TRUE(betaRow) << where() << describe();
  ASSERT_TRUE(click(*betaRow, 3));
  ASSERT_TRUE(chooseInMenu(QStringLiteral("Rename…"))) << where() << describe();
  ASSERT_TRUE(focusWindowNamed(QStringLiteral("Rename thought"))) << where() << describe();
  ASSERT_TRUE(key(QStringLiteral("ctrl+a")));
  ASSERT_TRUE(type(QStringLiteral("Renamed beta")));
  ASSERT_TRUE(key(QStringLiteral("Return")));
  ASSERT_TRUE(waitForSaved([&](const Archive& saved) {
    const Thought* thought = savedThought(saved, *beta);
    return thought && thought->title == u"Renamed beta";
  })) << where()
      << describe();

  ASSERT_TRUE(step(QStringLiteral("File > Move Thought to Trash… on the third thought, confirmed")));
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Thought t:%1 .*").arg(*gamma))) << where() << describe();
  listenFromNow();
  ASSERT_TRUE(chooseMenuItem(1, QStringLiteral("Move Thought to Trash…"))) << where() << describe();
  ASSERT_TRUE(waitForLog(QStringLiteral("removal question shows"))) << where() << describe();
  // The question's default button moves the thought.
  ASSERT_TRUE(key(QStringLiteral("Return")));
  ASSERT_TRUE(waitForSaved([&](const Archive& saved) {
    const Thought* thought = savedThought(saved, *gamma);
    return thought && thought->trashed;
  })) << where()
      << describe();

  ASSERT_TRUE(step(QStringLiteral("the Trash page, the row's Restore")));
  const std::optional<QPoint> trashRow = sidebarRow(QStringLiteral("Trash"));
  ASSERT_TRUE(trashRow) << where() << describe();
  listenFromNow();
  ASSERT_TRUE(click(*trashRow));
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Trash"))) << where() << describe();
  const std::optional<QPoint> restore =
      waitForPlace(QStringLiteral("trash row thought:%1: restore at (\\d+),(\\d+)").arg(*gamma));
  ASSERT_TRUE(restore) << where() << describe();
  ASSERT_TRUE(click(*restore));
  ASSERT_TRUE(waitForSaved([&](const Archive& saved) {
    const Thought* thought = savedThought(saved, *gamma);
    return thought && !thought->trashed && firstLineIs(saved, *gamma, QStringLiteral("Gamma notes"));
  })) << where()
      << describe();

  ASSERT_TRUE(step(QStringLiteral("a workspace from the first thought's row, and a new thought on its canvas")));
  const std::optional<QPoint> alphaRow = sidebarRow(QStringLiteral("thought-") + *alpha);
  ASSERT_TRUE(alphaRow) << where() << describe();
  ASSERT_TRUE(click(*alphaRow, 3));
  ASSERT_TRUE(chooseInMenu(QStringLiteral("New workspace from thought"))) << where() << describe();
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Canvas \\S+ \".*\""))) << where() << describe();
  const QString workspace = windowShows().section(u' ', 1, 1);
  // Its camera fitted to its cards: the empty corner stays empty.
  ASSERT_TRUE(waitForLog(QStringLiteral("canvas shows \\d+ cards"))) << where() << describe();
  // Empty canvas far from the first card, at the window's lower right.
  const std::optional<QPoint> origin = windowOrigin();
  ASSERT_TRUE(origin);
  ASSERT_TRUE(click(*origin + QPoint(1000, 700), 3));
  ASSERT_TRUE(chooseInMenu(QStringLiteral("New thought here"))) << where() << describe();
  const std::optional<QString> delta = newThoughtTyping(QStringLiteral("Delta notes"), {*alpha, *beta, *gamma});
  ASSERT_TRUE(delta) << where() << describe();

  quitWithKeys();
  const std::optional<Archive> saved = savedLibrary();
  ASSERT_TRUE(saved);
  for (const QString& id : {*alpha, *beta, *gamma, *delta}) {
    const Thought* thought = savedThought(*saved, id);
    ASSERT_TRUE(thought) << id.toStdString();
    EXPECT_FALSE(thought->trashed) << id.toStdString();
  }
  const Workspace* made = saved->collection.workspaces.find(workspace);
  ASSERT_TRUE(made) << workspace.toStdString();
  EXPECT_TRUE(
      std::ranges::any_of(made->cards, [&](const Card& card) { return card.ref == ContentRef::thought(*delta); }));
}

} // namespace
} // namespace velmora::testing
