// The questions asked before something is replaced, removed or deleted, run
// as the program runs them (the real message boxes) and answered with Return
// as a person who presses it without reading answers them: each offers the
// button its question names as the default, and Return does what that button
// does. Where the loss cannot be undone (replacing the library, deleting for
// good, clearing the history) Return is "Cancel". Each opens over the window
// and returns before it is answered: none runs an event loop of its own.
#include "StoreTestSupport.h"
#include "tests/support/ShownAlert.h"

#include "Velmora/store/BackupRestore.h"
#include "Velmora/store/CanvasCards.h"
#include "Velmora/store/ManualConnections.h"
#include "Velmora/store/WritingRemovalAlerts.h"
#include "Velmora/store/views/StoreDialogs.h"

#include "core/model/ContentSize.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace velmora::testing {
namespace {

using Answered = std::function<void(bool)>;

// One question with what its box must show and what Return must do. The rows are filled by
// position, so the order of the fields matters.
struct AlertCase {
  const char* name;
  // Asks the question; `answered` is told whether its confirming answer was
  // given.
  std::function<void(Answered)> ask;
  QString text;
  // In the order the box reports them. In each row the default button comes first, whether it
  // confirms or cancels.
  QStringList buttons;
  QString defaultButton;
  // What `answered` must receive after Return: true where the default button carries out the
  // action, false where it is "Cancel".
  bool returnConfirms;
};

TEST(DestructiveAlerts, EachQuestionOffersItsDefaultAndReturnAnswersWithIt) {
  TemporaryLibrary library;
  Archive stored;
  stored.collection = libraryWithThoughts({"Harbour notes", "Tides"}, library.clock.now());
  const ContentRef notes = ContentRef::thought(thoughtTitled(stored.collection, "Harbour notes"));
  const ContentRef tides = ContentRef::thought(thoughtTitled(stored.collection, "Tides"));
  Workspace workspace = Workspace::make("w1", "Voyage", std::nullopt, {Card{notes}}, library.clock);
  stored.collection.workspaces.set(workspace.id, workspace);
  // A second library with "Tides" in the Trash, for the question about deleting for good. The
  // first stays as it was for the questions about live writing.
  Collection trashed = stored.collection;
  Thought old = *trashed.thoughts.find(tides.rawID);
  old.trashed = library.clock.now();
  trashed.thoughts.set(old.id, old);

  // Each scope is taken from the library and with the flag that suit its question: live notes to
  // be moved, trashed tides to be deleted.
  const std::optional<WritingRemovalScope> moving = writingRemovalScope(stored.collection, notes, false);
  const std::optional<WritingRemovalScope> deleting = writingRemovalScope(trashed, tides, true);
  // The rows below dereference both scopes, so the test must stop here if either is missing.
  ASSERT_TRUE(moving && deleting);

  // Declared before the presenters, which are given a pointer to it, so it is destroyed after
  // them.
  QWidget window;
  window.show();
  DialogRestorePresenter restore(&window);
  DialogRemovalAlertPresenter removal(&window);
  DialogClearHistoryPresenter clearHistory(&window);
  DialogKeepWorkspacePresenter keepWorkspace(&window);
  // The functions capture the locals above by reference, and nothing is asked until the loop calls
  // them. The texts quote the workspace's title, "Voyage".
  const AlertCase cases[] = {
      {"restore a backup",
       [&](Answered answered) { restore.confirm(QStringLiteral("Velmora-2026-12-10.json"), false, false, answered); },
       QStringLiteral("Replace this library?"),
       {QStringLiteral("Cancel"), QStringLiteral("Restore backup")},
       QStringLiteral("Cancel"),
       false},
      {"move a workspace to the Trash",
       [&](Answered answered) { removal.confirm(workspaceRemovalAlert(workspace, false), answered); },
       QStringLiteral("Move “Voyage” to Trash?"),
       {QStringLiteral("Move workspace to Trash"), QStringLiteral("Cancel")},
       QStringLiteral("Move workspace to Trash"),
       true},
      {"delete a workspace for good",
       [&](Answered answered) { removal.confirm(workspaceRemovalAlert(workspace, true), answered); },
       QStringLiteral("Delete “Voyage” permanently?"),
       {QStringLiteral("Cancel"), QStringLiteral("Delete permanently")},
       QStringLiteral("Cancel"),
       false},
      {"move writing to the Trash",
       [&](Answered answered) { removal.confirm(moveToTrashAlert(stored.collection, *moving), answered); },
       QStringLiteral("Move to Trash?"),
       {QStringLiteral("Move to Trash"), QStringLiteral("Cancel")},
       QStringLiteral("Move to Trash"),
       true},
      {"delete writing for good",
       [&](Answered answered) { removal.confirm(permanentDeletionAlert(trashed, *deleting), answered); },
       QStringLiteral("Delete permanently?"),
       {QStringLiteral("Cancel"), QStringLiteral("Delete permanently")},
       QStringLiteral("Cancel"),
       false},
      {"remove a card from its workspace",
       [&](Answered answered) { removal.confirm(cardRemovalAlert(stored.collection, notes), answered); },
       QStringLiteral("Remove from this workspace?"),
       {QStringLiteral("Remove from workspace"), QStringLiteral("Cancel")},
       QStringLiteral("Remove from workspace"),
       true},
      {"remove a connection everywhere",
       [&](Answered answered) {
         removal.confirm(connectionRemovalAlert(stored.collection, Connection{notes, tides, true, {}}), answered);
       },
       QStringLiteral("Remove this connection everywhere?"),
       {QStringLiteral("Remove connection"), QStringLiteral("Cancel")},
       QStringLiteral("Remove connection"),
       true},
      {"clear the history",
       [&](Answered answered) { clearHistory.confirm(ClearHistoryAlert{}, answered); },
       QStringLiteral("Clear history?"),
       {QStringLiteral("Cancel"), QStringLiteral("Clear history")},
       QStringLiteral("Cancel"),
       false},
      {"leave a gathered workspace",
       [&](Answered answered) {
         // This question has three answers, so only "save" counts as confirming; the other two
         // both become false. `answered` is captured by copy because the answer comes after this
         // function has returned and its parameter is gone.
         keepWorkspace.ask(QStringLiteral("Voyage"), [answered](const KeepWorkspaceAnswer& answer) {
           answered(answer.choice == KeepWorkspaceAnswer::Choice::save);
         });
       },
       QStringLiteral("Keep this workspace?"),
       {QStringLiteral("Save workspace"), QStringLiteral("Don’t save"), QStringLiteral("Cancel")},
       QStringLiteral("Save workspace"),
       true},
  };
  for (const AlertCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Made before the question is asked, so it is ready when the box opens. It can press Return
    // only once events run, which is in waitUntil below.
    AlertAnswer reply(Qt::Key_Return);
    // Empty until the answer comes, which keeps "not answered yet" apart from a "no".
    std::optional<bool> confirmed;
    c.ask([&](bool yes) { confirmed = yes; });
    EXPECT_FALSE(confirmed.has_value()) << "answered inside the call: the question ran a loop of its own";
    EXPECT_FALSE(reply.alert().shown);
    // Looks among the window's children, so a box opened without the window as its parent is not
    // found.
    auto* box = window.findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr) << "not over the window";
    // Blocks the window it belongs to and not the whole application.
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    // Becomes null when the box is deleted. The plain pointer would dangle after the answer, so it
    // is not used past this point.
    QPointer<QMessageBox> shown = box;
    // Runs the event loop, in which the box is shown, Return is pressed and the answer is given.
    ASSERT_TRUE(waitUntil([&] { return confirmed.has_value(); }));
    ASSERT_TRUE(reply.alert().shown);
    EXPECT_EQ(reply.alert().text, c.text);
    EXPECT_EQ(reply.alert().buttons, c.buttons);
    EXPECT_EQ(reply.alert().defaultButton, c.defaultButton);
    // Equal only if an answer was given and it is the expected one.
    EXPECT_EQ(confirmed, c.returnConfirms);
    // The box may be deleted a little after the answer. Waiting for it also keeps the next row's
    // findChild from picking up this one.
    EXPECT_TRUE(waitUntil([&] { return shown.isNull(); })) << "the answered question stays";
  }
}

// A presenter that goes while its question is open (the editor or page that
// asked was made again) closes it, and the answer is never given.
TEST(DestructiveAlerts, AQuestionWhosePresenterWentClosesUnanswered) {
  QWidget window;
  window.show();
  bool answered = false;
  // Held by pointer so that it can be destroyed while its question is still open.
  auto presenter = std::make_unique<DialogRemovalAlertPresenter>(&window);
  // Filled by hand with just a message and two buttons: what matters here is how long the box
  // lives, not what it says.
  RemovalAlert alert;
  alert.message = QStringLiteral("Move to Trash?");
  alert.buttons[0] = QStringLiteral("Move to Trash");
  alert.buttons[1] = QStringLiteral("Cancel");
  presenter->confirm(alert, [&](bool) { answered = true; });
  QPointer<QMessageBox> box = window.findChild<QMessageBox*>();
  ASSERT_TRUE(box);
  // The box must really be on screen first, or its closing would prove nothing.
  ASSERT_TRUE(waitUntil([&] { return box->isVisible(); }));
  // Gone from within the event loop, as in the program.
  QTimer::singleShot(0, [&] { presenter.reset(); });
  // Runs the event loop until the timer's function has destroyed the presenter.
  ASSERT_TRUE(waitUntil([&] { return !presenter; }));
  // The box may be deleted already or only hidden at this point; both will do. The next check then
  // waits for the deletion.
  EXPECT_FALSE(box && box->isVisible()) << "the question stays open";
  EXPECT_TRUE(waitUntil([&] { return box.isNull(); })) << "the question stays";
  // Checked last, so that an answer given while the box closes or is deleted would be noticed too.
  EXPECT_FALSE(answered);
}

// A name pasted into "Keep this workspace?" is cut to a paragraph's length,
// as the rename dialog cuts it: a 300,000-character paste is not saved whole.
TEST(DestructiveAlerts, TheKeptWorkspacesNameTakesAtMostAParagraph) {
  QWidget window;
  window.show();
  DialogKeepWorkspacePresenter presenter(&window);
  std::optional<KeepWorkspaceAnswer> answer;
  presenter.ask(QStringLiteral("Voyage"), [&](const KeepWorkspaceAnswer& given) { answer = given; });
  QPointer<QMessageBox> box = window.findChild<QMessageBox*>();
  ASSERT_TRUE(box);
  // The name field is found by its type inside the box.
  auto* field = box->findChild<QLineEdit*>();
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(waitUntil([&] { return box->isVisible(); }));
  // The paste goes through the application's real clipboard and replaces what it held. One
  // repeated letter makes the expected result easy to build at any length.
  QApplication::clipboard()->setText(QString(300'000, u'n'));
  // The paste then replaces whatever the field holds. Otherwise the name would mix the old text
  // with the pasted letters.
  field->selectAll();
  field->paste();
  EXPECT_EQ(field->text().size(), contentSize::kLongestParagraph);
  // Return typed in the field answers with the default button, "Save workspace", so no AlertAnswer
  // is needed here.
  QTest::keyClick(field, Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
  EXPECT_EQ(answer->choice, KeepWorkspaceAnswer::Choice::save);
  // The answer must carry the shortened name and not just show it in the field.
  EXPECT_EQ(answer->title, QString(contentSize::kLongestParagraph, u'n'));
}

// Compares whole titles exactly, case included. An empty library holds none.
bool holdsThought(const Collection& library, const QString& title) {
  for (const auto& [id, thought] : library.thoughts)
    if (thought.title == title) return true;
  return false;
}

// The restore's whole dialogue with the real question: Return on it keeps
// the library, on disk and in memory, and writes no safety copy.
class ChosenFileRestore final : public RestorePresenter {
public:
  // Stands in for the file dialog only; the question itself is asked by the real presenter.
  explicit ChosenFileRestore(QString file) : file_(std::move(file)) {}
  // Hands over the file at once, before returning, so no dialog has to be answered.
  void chooseFile(std::function<void(std::optional<QString>)> chosen) override { chosen(file_); }
  // Passes everything on unchanged, the callback included, so Return in the real box decides what
  // the controller is told.
  void confirm(const QString& filename, bool synced, bool recovery, std::function<void(bool)> answered) override {
    alert_.confirm(filename, synced, recovery, std::move(answered));
  }

private:
  QString file_;
  DialogRestorePresenter alert_;
};

TEST(DestructiveAlerts, ReturnInTheRestoreQuestionKeepsTheLibrary) {
  TemporaryLibrary library;
  // Kept apart from the library's folder, so that the listing at the end sees only what was
  // written beside the library.
  QTemporaryDir backups;
  ASSERT_TRUE(backups.isValid());
  Archive current;
  current.collection = libraryWithThoughts({"Current"}, library.clock.now());
  // Written before the store opens, so the store starts with "Current" both in memory and on disk.
  library.writeLibrary(current);
  AppStore& store = library.open();
  Archive backup;
  backup.collection = libraryWithThoughts({"Restored"}, library.clock.now());
  const QString file = QDir(backups.path()).filePath(QStringLiteral("Velmora-2026-12-10.json"));
  // A real archive, so that the restore gets as far as asking.
  ASSERT_TRUE(LibraryDisk::writeJSON(backup, file).has_value());
  ChosenFileRestore presenter(file);
  // Declared after the store and the presenter it is given, so it is destroyed before them.
  BackupRestoreController controller(store, library.disk(), presenter);

  AlertAnswer reply(Qt::Key_Return);
  controller.choose();
  ASSERT_TRUE(waitUntil([&] { return controller.phase() == BackupRestoreController::Phase::idle; }));
  // An idle controller alone could also mean that the question never came up; this rules that out.
  ASSERT_TRUE(reply.alert().shown);
  EXPECT_EQ(reply.alert().defaultButton, QStringLiteral("Cancel"));
  // Cancelling ends the restore without counting as a failure.
  EXPECT_FALSE(controller.error().has_value());
  EXPECT_TRUE(holdsThought(store.archive().collection, "Current"));
  EXPECT_FALSE(holdsThought(store.archive().collection, "Restored"));
  // Read again from disk, since the store's own archive says nothing about the file.
  EXPECT_TRUE(holdsThought(library.readBack().collection, "Current"));
  EXPECT_FALSE(holdsThought(library.readBack().collection, "Restored"));
  EXPECT_TRUE(QDir(library.folder()).entryList({QStringLiteral("before-restore-*.json")}, QDir::Files).isEmpty());
}

} // namespace
} // namespace velmora::testing
