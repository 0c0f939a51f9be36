#pragma once
// A store with its real task list over a small library, and a shown window
// to put the composer, the sheet or the picker in.
//
// "Errands": to-do A ("buy milk") then paragraph P. "Home": paragraph H.
// "Garden": paragraph G ("roses"). "Loose": an empty to-do E. Workspace W
// keeps a card of "Home".
#include "tests/Velmora/tasks/TaskStoreFixture.h"

#include "Velmora/store/Transactions.h"

#include "core/model/ContentReplacement.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace velmora::testing {

inline QString composeText(const char* text) {
  return QString::fromUtf8(text);
}

inline Archive composeLibrary() {
  Archive archive;
  Collection& library = archive.collection;
  Block a = Block::make(composeText("A"), BlockKind::todo, composeText("buy milk"));
  a.task = TaskPlanning::make(false, Timestamp{1});
  addThought(library, composeText("Errands"),
             {a, Block::make(composeText("P"), BlockKind::paragraph, composeText("p"))}, Timestamp{1});
  const ContentRef home =
      addThought(library, composeText("Home"),
                 {Block::make(composeText("H"), BlockKind::paragraph, composeText("home"))}, Timestamp{1});
  addThought(library, composeText("Garden"),
             {Block::make(composeText("G"), BlockKind::paragraph, composeText("roses"))}, Timestamp{1});
  Block empty = Block::make(composeText("E"), BlockKind::todo, QString());
  empty.task = TaskPlanning::make(false, Timestamp{1});
  addThought(library, composeText("Loose"), {empty}, Timestamp{1});
  Card card;
  card.ref = home;
  card.kept = true;
  ManualClock clock(Timestamp{1});
  library.workspaces.set(composeText("W"),
                         Workspace::make(composeText("W"), composeText("Plan"), std::nullopt, {card}, clock));
  return archive;
}

class ComposeTest : public ::testing::Test {
protected:
  void SetUp() override {
    library.write(composeLibrary());
    library.open();
    ASSERT_FALSE(library.store().readOnly());
    window = std::make_unique<QWidget>();
    window->resize(900, 700);
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
  }
  void TearDown() override {
    window.reset();
    drain();
  }

  AppStore& store() { return library.store(); }
  TaskListSession& session() { return library.session(); }
  const Collection& collection() { return store().archive().collection; }
  QString thoughtNamed(const char* title) {
    for (const auto& [id, thought] : collection().thoughts)
      if (thought.title == composeText(title)) return id;
    return {};
  }
  QString lastTaskLabel() {
    const History* history = store().archive().history.find(undoScopes::tasks);
    return history && !history->undo.empty() ? history->undo.back().label : QString();
  }
  // Runs queued calls a few times over (deferred focus and heights).
  static void settle() {
    for (int i = 0; i < 5; ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  // Waits for a condition that another thread's answer makes true.
  template <typename Condition>
  static bool waitFor(Condition condition) {
    return QTest::qWaitFor(condition, 5000);
  }

  TaskLibrary library;
  std::unique_ptr<QWidget> window;
};

} // namespace velmora::testing
