// Renaming a thought from the menu, a sidebar row or the toolbar's title: the
// dialog opens over the window and the request returns at once, so nothing of
// the widget that asked is still running while the dialog waits; the rename
// lands when "Rename" answers it, and Cancel leaves the name.
#include "ShellStoreFixture.h"

#include "Velmora/shell/ThoughtRenameDialog.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace velmora {
namespace {

class ThoughtRenameRequest : public testing::ShellStoreFixture {
protected:
  // Asks to rename the thought; a dialog that ran a loop of its own is
  // closed from inside it, and the test says so.
  QPointer<ThoughtRenameDialog> request(const QString& thoughtID) {
    bool closedInside = false;
    QObject watch;
    QTimer watchdog;
    watchdog.setInterval(20);
    QObject::connect(&watchdog, &QTimer::timeout, &watch, [&] {
      if (auto* dialog = qobject_cast<ThoughtRenameDialog*>(QApplication::activeModalWidget())) {
        closedInside = true;
        dialog->reject();
      }
    });
    watchdog.start();
    requestRenameThought(*store, window.get(), thoughtID);
    watchdog.stop();
    EXPECT_FALSE(closedInside) << "the dialog ran a loop of its own inside the request";
    return window->findChild<ThoughtRenameDialog*>();
  }

  void TearDown() override {
    window.reset();
    ShellStoreFixture::TearDown();
  }

  std::unique_ptr<QMainWindow> window;
};

TEST_F(ThoughtRenameRequest, OpensOverTheWindowAndRenamesWhenAnswered) {
  makeStore(libraryOf({QStringLiteral("First")}));
  window = std::make_unique<QMainWindow>();
  window->show();
  const QString id = thoughtTitled(QStringLiteral("First"));

  QPointer<ThoughtRenameDialog> dialog = request(id);
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
  EXPECT_EQ(dialog->field()->text(), QStringLiteral("First"));
  dialog->field()->setText(QStringLiteral("Harbour notes"));
  dialog->renameButton()->click();
  EXPECT_EQ(store->archive().collection.thoughts.find(id)->title, QStringLiteral("Harbour notes"));
  ASSERT_TRUE(testing::spinUntil([&] { return dialog.isNull(); })) << "the answered dialog stays";

  dialog = request(id);
  ASSERT_TRUE(dialog);
  dialog->field()->setText(QStringLiteral("Tide tables"));
  dialog->reject();
  EXPECT_EQ(store->archive().collection.thoughts.find(id)->title, QStringLiteral("Harbour notes"));
}

} // namespace
} // namespace velmora
