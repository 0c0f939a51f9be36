#pragma once
// The tasks screen over a store on a temporary library (Berlin, British
// English, 15 October 2025 at noon on a manual clock), in an offscreen
// window of 900 × 700 with the store browsing tasks.

#include "Velmora/store/PreferenceKeys.h"
#include "Velmora/tasks/TaskListSavedState.h"
#include "Velmora/tasks/views/TaskTable.h"
#include "Velmora/tasks/views/TasksScreen.h"
#include "tests/Velmora/tasks/TaskStoreFixture.h"

#include "core/model/ContentReplacement.h"
#include "core/tasks/TaskCalendar.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace velmora::testing {

inline QString text(const char* utf8) {
  return QString::fromUtf8(utf8);
}

// A to-do "id" with its task data; planned on `planned` when given.
inline Block todo(const QString& id, const QString& title, std::optional<TaskDay> planned = std::nullopt) {
  Block block = Block::make(id, BlockKind::todo, title);
  block.task = TaskPlanning::make(false, Timestamp{1});
  block.task->planned = planned;
  return block;
}

// One thought "Errands" with `count` to-dos "T0", "T1", …
inline Archive errands(int count, std::optional<TaskDay> planned = std::nullopt) {
  Archive archive;
  std::vector<Block> blocks;
  for (int i = 0; i < count; ++i)
    blocks.push_back(todo(QStringLiteral("T%1").arg(i), QStringLiteral("Task number %1").arg(i), planned));
  addThought(archive.collection, text("Errands"), std::move(blocks), Timestamp{1});
  return archive;
}

class TaskScreenTest : public ::testing::Test {
protected:
  TaskLibrary library;
  std::unique_ptr<QWidget> window;
  TasksScreen* screen = nullptr;
  std::vector<QString> opened;
  TaskScreenExtensions extensions;

  AppStore& store() { return library.store(); }
  TaskListSession& session() { return library.session(); }

  void openLibrary(const Archive& archive) {
    library.write(archive);
    library.open();
    store().updateInterface([](InterfaceState& ui) { ui.browsingTasks = true; });
  }

  TasksScreen& showScreen() {
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    screen = new TasksScreen(
        store(), session(), Appearance::light, [this](const QString& id) { opened.push_back(id); }, extensions,
        window.get());
    layout->addWidget(screen);
    window->resize(900, 700);
    window->show();
    QApplication::setActiveWindow(window.get());
    waitForRows();
    return *screen;
  }

  void closeScreen() {
    delete screen;
    screen = nullptr;
    window.reset();
    drain();
  }

  // The rows are prepared on a worker thread; waits until they are current.
  void waitForRows() {
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return session().preparedRevision() == store().revisions().collection &&
                 session().preparedDay() == today(session().dates());
        },
        60'000))
        << "rows never arrived";
    drain();
  }

  std::vector<QString> shownIDs() const {
    std::vector<QString> ids;
    if (screen && screen->table())
      for (const TaskRecord& row : screen->table()->items()) ids.push_back(row.id());
    return ids;
  }

  std::optional<TaskListSnapshot> storedState() {
    const QVariant stored = library.preferences().value(velmora::preferenceKeys::taskListState);
    if (!stored.isValid()) return std::nullopt;
    return decodeTaskListState(stored.toByteArray());
  }
};

} // namespace velmora::testing
