/*
 * Checks that task rows built in the background reach the session once per library revision:
 * requests start builds, the event loop delivers the rows, and rows of an outdated revision are
 * not kept.
 */
#include "Velmora/tasks/TaskRowPreparation.h"
#include "Velmora/store/TaskOperations.h"
#include "tests/Velmora/tasks/TaskStoreFixture.h"

#include "core/model/ContentReplacement.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::testing;

namespace task_row_preparation_test {

QString q(const char* text) {
  return QString::fromUtf8(text);
}

// Keeps the event loop running while it waits, because the rows arrive through it; it gives up
// after ten seconds.
bool waitFor(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}

TEST(TaskRowPreparation, HandsOverCurrentRowsOnceAndDropsStaleOnes) {
  TaskLibrary library;
  Archive archive;
  addThought(archive.collection, q("Errands"), {Block::make(q("A"), BlockKind::todo, q("a"))}, Timestamp{1});
  library.write(archive);
  AppStore& store = library.open();
  TaskListSession& session = library.session();
  TaskRowPreparation preparation(store, session);

  preparation.request();
  preparation.request();
  // A change while the first build runs: its rows are stale when they come.
  session.setPage(TaskListPage::all);
  session.setDraft(q("b"));
  createTask(store);
  preparation.request();
  ASSERT_TRUE(waitFor([&] { return session.preparedRevision() == store.revisions().collection; }));
  EXPECT_EQ(session.records().size(), 2u);
  drain();
  const int builds = preparation.builds();
  // Three requests cost at most two builds: the repeated one shares the first build, and the
  // change needs one more.
  EXPECT_LE(builds, 2);

  preparation.request();
  drain();
  EXPECT_EQ(preparation.builds(), builds) << "rows of this revision and day are already there";
}

} // namespace task_row_preparation_test
