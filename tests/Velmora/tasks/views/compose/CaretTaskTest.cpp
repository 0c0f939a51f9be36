// The keys that reach a task from the writing act on the to-do under the
// caret of the writing that has the keyboard, and on nothing else.
#include "tests/Velmora/editor/LiveEditorTestSupport.h"

#include "Velmora/tasks/views/compose/CaretTask.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

TEST(TaskComposeKeys, TheCaretsToDoIsTheTask) {
  LiveEditor live({Block::make("T", BlockKind::todo, "call"), Block::make("P", BlockKind::paragraph, "notes")});
  live.open();
  live.caretAt(1);
  EXPECT_EQ(caretTask(live.view()), QString("T"));
  live.caretAt(7);
  EXPECT_EQ(caretTask(live.view()), std::nullopt) << "a paragraph";
  QLineEdit other;
  EXPECT_EQ(caretTask(&other), std::nullopt);
  EXPECT_EQ(caretTask(nullptr), std::nullopt);
}

} // namespace
} // namespace velmora::testing
