#include "ShellTestSupport.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/PageChrome.h"
#include "Velmora/dates/ReminderScheduler.h"
#include "Velmora/shell/AppearanceWatcher.h"
#include "Velmora/shell/MainWindow.h"
#include "Velmora/shell/OpeningPlaceholder.h"
#include "Velmora/shell/RootView.h"
#include "Velmora/shell/ShellApplication.h"
#include "Velmora/shell/WindowToolbar.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/StoreNeighbours.h"

#include "core/model/ContentReplacement.h"
#include "core/storage/LibraryDisk.h"
#include "tests/support/FullDiskVfs.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace velmora {
namespace {

class ShellApplicationTest : public ::testing::Test {
protected:
  void SetUp() override {
    testing::widgetApplication();
    ASSERT_TRUE(home.isValid());
    QCoreApplication::setOrganizationName(QStringLiteral("VelmoraShellTest"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.filePath(QStringLiteral("config")));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.filePath(QStringLiteral("config")));
  }

  QString library() const { return home.filePath(QStringLiteral("library")); }
  QString databaseFile() const { return library() + QStringLiteral("/collection.sqlite"); }

  // A library left on the canvas of "W", an exploring workspace the user
  // gathered (unsaved, curated) around one thought.
  void writeGatheredWorkspace() {
    Archive stored;
    Card card{addThought(stored.collection, QStringLiteral("Harbour notes"), Timestamp{1}), 0, 0, true};
    Workspace workspace =
        Workspace::make(QStringLiteral("W"), QStringLiteral("Harbour notes"), card.ref, {card}, time.clock);
    workspace.curated = true;
    stored.collection.workspaces.set(workspace.id, workspace);
    stored.session = AppSession{std::nullopt, QStringLiteral("W"), true};
    ASSERT_TRUE(QDir().mkpath(library()));
    LibraryDisk writer;
    ASSERT_TRUE(writer.write(stored, databaseFile()).has_value());
  }

  // Answers the next "Keep this workspace?" with `button`, after typing
  // `name` into its field when given; counts the questions asked.
  void answerKeepQuestion(const QString& button, const QString& name = {}) {
    auto* poll = new QTimer(&home_);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [this, poll, button, name] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || box->text() != QStringLiteral("Keep this workspace?")) return;
      poll->deleteLater();
      ++questions;
      if (!name.isEmpty())
        if (auto* field = box->findChild<QLineEdit*>()) field->setText(name);
      for (QAbstractButton* choice : box->buttons())
        if (choice->text() == button) choice->click();
    });
    poll->start();
  }

  // A library with one thought, written before the program opens it.
  void writeLibrary() {
    Archive stored;
    addThought(stored.collection, QStringLiteral("Harbour notes"), Timestamp{1});
    ASSERT_TRUE(QDir().mkpath(library()));
    LibraryDisk writer;
    ASSERT_TRUE(writer.write(stored, databaseFile()).has_value());
  }

  // The user gathers an exploring workspace in the open library (unsaved,
  // curated) and it shows.
  void gatherWorkspace(AppStore& store) {
    Archive next = store.archive();
    Card card{addThought(next.collection, QStringLiteral("Lighthouse"), Timestamp{2}), 0, 0, true};
    Workspace workspace =
        Workspace::make(QStringLiteral("W"), QStringLiteral("Lighthouse"), card.ref, {card}, time.clock);
    workspace.curated = true;
    next.collection.workspaces.set(workspace.id, workspace);
    next.session.workspaceID = workspace.id;
    store.setArchive(std::move(next));
  }

  // Opened, and everything saved: nothing is left for a close to wait for.
  static bool openedAndSaved(ShellApplication& shell) {
    if (!testing::spinUntil([&] { return shell.store() != nullptr; })) return false;
    const Pending<bool> saved = shell.store()->saving().finishPendingSave();
    return testing::spinUntil([&] { return saved.isFinished(); }) && !saved.isCanceled() && saved.result() &&
           !shell.store()->saving().needsSave();
  }

  std::optional<Workspace> storedWorkspace(const QString& id) {
    LibraryDisk reader;
    auto stored = reader.read(databaseFile());
    if (!stored) return std::nullopt;
    const Workspace* workspace = stored->collection.workspaces.find(id);
    return workspace ? std::optional<Workspace>(*workspace) : std::nullopt;
  }

  int questions = 0;
  QObject home_;

  QTemporaryDir home;
  testing::ManualTime time;
};

TEST_F(ShellApplicationTest, OpensBehindThePlaceholderThenShowsTheRootView) {
  ShellApplication shell(time.environment(), library());
  shell.start();
  ASSERT_NE(shell.window(), nullptr);
  EXPECT_EQ(shell.window()->windowTitle(), QStringLiteral("Velmora"));
  EXPECT_EQ(shell.window()->minimumSize(), QSize(760, 560));
  EXPECT_NE(qobject_cast<OpeningPlaceholder*>(shell.window()->centralWidget()), nullptr);
  ASSERT_TRUE(testing::spinUntil([&] { return shell.store() != nullptr; }));
  EXPECT_EQ(shell.window()->centralWidget(), shell.rootView());
  EXPECT_FALSE(shell.store()->readOnly());
  // The reminder scheduler is the store's from the start.
  ASSERT_NE(shell.reminders(), nullptr);
  EXPECT_EQ(shell.store()->reminders(), static_cast<ReminderSeam*>(shell.reminders()));
}

// Counts the repaints a window is asked for (each paints and flushes what
// changed in it).
class RepaintCounter final : public QObject {
public:
  RepaintCounter(QWidget* window, int& repaints) : QObject(window), repaints_(repaints) {
    window->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::UpdateRequest) ++repaints_;
    return false;
  }

private:
  int& repaints_;
};

// Work held for after the first picture (the program's icon among it) comes
// once, after the window has repainted with the root view in it, never before.
TEST_F(ShellApplicationTest, SaysTheRootViewIsPaintedOnceItHasBeen) {
  ShellApplication shell(time.environment(), library());
  int repaintsBefore = -1;
  int said = 0;
  int repaints = 0;
  // Only the repaints from the root view's making on count.
  QObject::connect(&shell, &ShellApplication::rootViewMade, &shell, [&] { repaints = 0; });
  QObject::connect(&shell, &ShellApplication::rootViewPainted, &shell, [&] {
    ++said;
    repaintsBefore = repaints;
  });
  shell.start();
  ASSERT_NE(shell.window(), nullptr);
  new RepaintCounter(shell.window(), repaints);
  ASSERT_TRUE(testing::spinUntil([&] { return said > 0; }));
  EXPECT_GT(repaintsBefore, 0);
  // A later repaint says nothing again.
  shell.rootView()->update();
  ASSERT_TRUE(testing::spinUntil([&] { return repaints > repaintsBefore; }));
  EXPECT_EQ(said, 1);
}

// The desktop's settings portal may answer at any point: before the library
// is read, right after the window shows the opened library, or while the
// program runs. Whenever it says "higher contrast, no animations", the
// controls follow: the Library page's filter field is drawn outlined, and a
// control's hover comes at once.
TEST_F(ShellApplicationTest, TheDesktopsContrastAndMotionReachTheControlsWheneverTheyCome) {
  writeLibrary();
  enum class When { never, beforeTheLibraryIsRead, onceTheOpenedLibraryShows, whileRunning };
  const std::pair<When, const char*> cases[] = {{When::never, "never said"},
                                                {When::beforeTheLibraryIsRead, "before the library is read"},
                                                {When::onceTheOpenedLibraryShows, "once the opened library shows"},
                                                {When::whileRunning, "while running"}};
  for (const auto& [when, name] : cases) {
    ShellApplication shell(time.environment(), library());
    shell.start();
    auto* watcher = shell.findChild<AppearanceWatcher*>();
    ASSERT_NE(watcher, nullptr) << name;
    PortalAppearance said = {};
    said.contrast = 1;
    said.enableAnimations = false;
    bool answered = false;
    const auto answer = [&] {
      if (answered) return;
      answered = true;
      watcher->setPortal(said);
    };
    if (when == When::beforeTheLibraryIsRead) {
      ASSERT_EQ(shell.store(), nullptr) << name;
      answer();
    }
    if (when == When::onceTheOpenedLibraryShows)
      QObject::connect(&shell, &ShellApplication::rootViewMade, &shell,
                       [&] { QTimer::singleShot(0, &shell, [&] { answer(); }); });
    ASSERT_TRUE(testing::spinUntil([&] { return shell.rootView() != nullptr; })) << name;
    shell.store()->updateInterface([](InterfaceState& ui) { ui.browserDestination = BrowserDestination::library; });
    if (when == When::whileRunning) {
      ASSERT_TRUE(testing::spinUntil([&] { return shell.rootView()->findChild<PageFilterField*>() != nullptr; }));
      answer();
    }
    if (when != When::never) {
      ASSERT_TRUE(testing::spinUntil([&] { return answered; })) << name;
    }
    QPointer<PageFilterField> filter;
    ASSERT_TRUE(testing::spinUntil([&] {
      filter = shell.rootView()->findChild<PageFilterField*>(QStringLiteral("library-filter"));
      return filter && filter->isVisible();
    })) << name;
    filter->field()->clearFocus();
    const QImage drawn = filter->grab().toImage();
    const int x = filter->width() / 2;
    const bool outlined = drawn.pixelColor(x, 1).lightness() < drawn.pixelColor(x, 6).lightness() - 8;
    EXPECT_EQ(outlined, when != When::never) << name << ": the filter field's outline";

    auto* tabs = shell.rootView()->findChild<PageTabs*>();
    ASSERT_NE(tabs, nullptr) << name;
    ControlButton* control = tabs->option(1);
    QApplication::setActiveWindow(shell.window());
    ASSERT_TRUE(testing::spinUntil([&] { return shell.window()->isActiveWindow(); })) << name;
    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), control->mapToGlobal(QPointF(3, 3)));
    QApplication::sendEvent(control, &enter);
    EXPECT_EQ(control->hoverProgress() >= 1, when != When::never) << name << ": the hover without animation";
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(control, &leave);
  }
}

TEST_F(ShellApplicationTest, QuitFinishesThePendingSaveOnceAndKeepsTheLibrary) {
  std::optional<ShellApplication> running(std::in_place, time.environment(), library());
  ShellApplication& shell = *running;
  shell.start();
  ASSERT_TRUE(testing::spinUntil([&] { return shell.store() != nullptr; }));
  // A new library lives in memory until its first save.
  ASSERT_TRUE(shell.store()->saving().needsSave());
  ASSERT_FALSE(QFileInfo::exists(databaseFile()));

  shell.requestQuit();
  EXPECT_TRUE(shell.quitting());
  shell.requestQuit(); // a second request joins the first
  ASSERT_TRUE(testing::spinUntil([&] { return !shell.quitting(); }));
  EXPECT_FALSE(shell.store()->saving().needsSave());
  const Archive inMemory = shell.store()->archive();
  running.reset(); // the library folder stays locked while the program runs

  LibraryDisk reader;
  auto stored = reader.read(databaseFile());
  ASSERT_TRUE(stored.has_value()) << stored.error().message.toStdString();
  EXPECT_EQ(stored->collection.thoughts.size(), 1);
  EXPECT_EQ(stored->collection.thoughts.size(), inMemory.collection.thoughts.size());
}

// The quit command gives way to a failing save; a termination signal or
// logout does not, and keeps what couldn't be saved in a recovery copy.
TEST_F(ShellApplicationTest, TerminationNeverWaitsOnAFailingSave) {
  testing::FullDiskVfs full(0); // outlives the shell's connections
  ShellApplication shell(time.environment(), library());
  shell.start();
  ASSERT_TRUE(testing::spinUntil([&] { return shell.store() != nullptr; }));
  ASSERT_TRUE(shell.store()->saving().needsSave());

  shell.requestQuit();
  ASSERT_TRUE(testing::spinUntil([&] { return !shell.quitting(); }));
  EXPECT_FALSE(shell.ended()) << "a quit the user asked for is cancelled by the failed save";
  ASSERT_TRUE(shell.store()->saving().error().has_value());
  EXPECT_TRUE(shell.store()->saving().error()->contains(u"disk is full"))
      << shell.store()->saving().error()->toStdString();
  EXPECT_FALSE(QFileInfo::exists(databaseFile()));

  const Archive unsaved = shell.store()->archiveIncludingViewports();
  shell.requestTermination();
  ASSERT_TRUE(testing::spinUntil([&] { return shell.ended(); }));
  const QStringList copies = QDir(library()).entryList({QStringLiteral("Unsaved changes *.json")});
  ASSERT_EQ(copies.size(), 1);
  EXPECT_EQ(LibraryDisk::readJSON(QDir(library()).filePath(copies[0])).value().collection, unsaved.collection);
  EXPECT_FALSE(QFileInfo::exists(databaseFile()));
}

TEST_F(ShellApplicationTest, ClosingSavesThenHidesAndNeverQuits) {
  ShellApplication shell(time.environment(), library());
  shell.start();
  ASSERT_TRUE(testing::spinUntil([&] { return shell.store() != nullptr; }));
  MainWindow* window = shell.window();
  ASSERT_TRUE(window->isVisible());
  window->close();
  // The close waits for the save; a second close meanwhile is refused.
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(shell.requestClose());
  ASSERT_TRUE(testing::spinUntil([&] { return !window->isVisible(); }));
  EXPECT_TRUE(QFileInfo::exists(databaseFile()));
  EXPECT_FALSE(shell.quitting());

  // Brought forward again (a second launch), it shows the same root view.
  shell.bringForward();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->centralWidget(), shell.rootView());
}

// With nothing left to save, each close hides the window: the first one, and
// again after the window was brought back.
TEST_F(ShellApplicationTest, ClosingWithNothingToSaveHidesTheWindowAtTheFirstCloseEachTime) {
  writeLibrary();
  ShellApplication shell(time.environment(), library());
  shell.start();
  ASSERT_TRUE(openedAndSaved(shell));
  MainWindow* window = shell.window();
  for (int round = 1; round <= 2; ++round) {
    window->close();
    ASSERT_TRUE(testing::spinUntil([&] { return !window->isVisible(); })) << "close " << round << " was ignored";
    EXPECT_FALSE(shell.quitting());
    shell.bringForward();
    ASSERT_TRUE(window->isVisible());
  }
}

// A close that found nothing to save leaves nothing behind: a workspace
// gathered afterwards is still asked about on the next close.
TEST_F(ShellApplicationTest, AfterACloseAGatheredWorkspaceIsStillAskedAbout) {
  writeLibrary();
  ShellApplication shell(time.environment(), library());
  shell.start();
  ASSERT_TRUE(openedAndSaved(shell));
  MainWindow* window = shell.window();
  window->close();
  EXPECT_TRUE(testing::spinUntil([&] { return !window->isVisible(); }));
  shell.bringForward();

  gatherWorkspace(*shell.store());
  answerKeepQuestion(QStringLiteral("Cancel"));
  window->close();
  ASSERT_TRUE(testing::spinUntil([&] { return questions == 1 && !QApplication::activeModalWidget(); }));
  testing::deliverQueued();
  EXPECT_TRUE(window->isVisible());
  ASSERT_TRUE(shell.store()->workspace());
  EXPECT_FALSE(shell.store()->workspace()->saved);
}

TEST_F(ShellApplicationTest, BringingTheWindowForwardAbandonsAPendingClose) {
  ShellApplication shell(time.environment(), library());
  shell.start();
  ASSERT_TRUE(testing::spinUntil([&] { return shell.store() != nullptr; }));
  shell.window()->close();
  shell.bringForward();
  ASSERT_TRUE(testing::spinUntil([&] { return !shell.store()->saving().needsSave(); }));
  QCoreApplication::processEvents();
  EXPECT_TRUE(shell.window()->isVisible());
}

} // namespace
} // namespace velmora

namespace velmora {
namespace {

// Quitting with a gathered workspace asks first: Cancel keeps the program
// and the workspace as they were; "Don’t save" lets the quit go on without it.
TEST_F(ShellApplicationTest, QuittingAsksToKeepAGatheredWorkspaceAndCancelStaysUp) {
  writeGatheredWorkspace();
  std::optional<ShellApplication> running(std::in_place, time.environment(), library());
  ShellApplication& shell = *running;
  shell.start();
  ASSERT_TRUE(testing::spinUntil([&] { return shell.store() != nullptr; }));
  ASSERT_EQ(shell.store()->archive().session.workspaceID, QStringLiteral("W"));

  answerKeepQuestion(QStringLiteral("Cancel"));
  shell.requestQuit();
  ASSERT_TRUE(testing::spinUntil([&] { return !shell.quitting(); }));
  EXPECT_EQ(questions, 1);
  EXPECT_FALSE(shell.ended());
  EXPECT_TRUE(shell.window()->isVisible());
  ASSERT_TRUE(shell.store()->workspace());
  EXPECT_FALSE(shell.store()->workspace()->saved);
  EXPECT_EQ(shell.store()->archive().session.workspaceID, QStringLiteral("W"));

  answerKeepQuestion(QStringLiteral("Don\u2019t save"));
  shell.requestQuit();
  ASSERT_TRUE(testing::spinUntil([&] { return shell.ended(); }));
  EXPECT_EQ(questions, 2);
  running.reset();
  EXPECT_FALSE(storedWorkspace(QStringLiteral("W")));
}

// Closing the window asks too; Cancel leaves it open, and "Save workspace"
// keeps the workspace under the typed name before the window hides.
TEST_F(ShellApplicationTest, ClosingAsksToKeepAGatheredWorkspaceAndSavesIt) {
  writeGatheredWorkspace();
  std::optional<ShellApplication> running(std::in_place, time.environment(), library());
  ShellApplication& shell = *running;
  shell.start();
  ASSERT_TRUE(testing::spinUntil([&] { return shell.store() != nullptr; }));
  MainWindow* window = shell.window();

  answerKeepQuestion(QStringLiteral("Cancel"));
  window->close();
  // The question opens over the window, and the close waits for its answer.
  EXPECT_EQ(questions, 0);
  EXPECT_TRUE(window->isVisible());
  ASSERT_TRUE(testing::spinUntil([&] { return questions == 1 && !QApplication::activeModalWidget(); }));
  testing::deliverQueued();
  EXPECT_TRUE(window->isVisible());

  answerKeepQuestion(QStringLiteral("Save workspace"), QStringLiteral("Harbour walk"));
  window->close();
  ASSERT_TRUE(testing::spinUntil([&] { return !window->isVisible(); }));
  EXPECT_EQ(questions, 2);
  EXPECT_FALSE(shell.quitting());
  running.reset();
  const std::optional<Workspace> kept = storedWorkspace(QStringLiteral("W"));
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept->saved);
  EXPECT_EQ(kept->title, QStringLiteral("Harbour walk"));
}

// A termination signal or logout can't wait for an answer: nothing is
// asked, and the gathered workspace is kept as it was, to be asked about later.
TEST_F(ShellApplicationTest, TerminationAsksNothingAndKeepsTheGatheredWorkspace) {
  writeGatheredWorkspace();
  answerKeepQuestion(QStringLiteral("Don\u2019t save"));
  {
    ShellApplication shell(time.environment(), library());
    shell.start();
    ASSERT_TRUE(testing::spinUntil([&] { return shell.store() != nullptr; }));
    shell.requestTermination();
    ASSERT_TRUE(testing::spinUntil([&] { return shell.ended(); }));
  }
  EXPECT_EQ(questions, 0);
  const std::optional<Workspace> kept = storedWorkspace(QStringLiteral("W"));
  ASSERT_TRUE(kept);
  EXPECT_FALSE(kept->saved);
  EXPECT_TRUE(kept->curated);
}

// A termination signal or logout while "Keep this workspace?" is open, asked
// by a quit, a close or a departure, closes it unanswered and saves as any
// quit does: no recovery copy, the line typed kept, the departure never made
// and the gathered workspace kept as it was. (Once, the open question refused
// the quit, and a recovery copy said the library couldn't be saved.)
TEST_F(ShellApplicationTest, TerminationClosesAnOpenWorkspaceQuestionAndSaves) {
  const std::pair<const char*, std::function<void(ShellApplication&)>> askers[] = {
      {"a quit", [](ShellApplication& shell) { shell.requestQuit(); }},
      {"a close", [](ShellApplication& shell) { shell.window()->close(); }},
      {"a departure to the Library page",
       [](ShellApplication& shell) {
         shell.store()->neighbours().browsing().browseLibrary(*shell.store(), std::nullopt);
       }},
  };
  const QString typed = QStringLiteral("Typed while the question was open");
  for (const auto& [asker, ask] : askers) {
    SCOPED_TRACE(asker);
    ASSERT_TRUE(QDir(library()).removeRecursively());
    writeGatheredWorkspace();
    {
      ShellApplication shell(time.environment(), library());
      shell.start();
      ASSERT_TRUE(testing::spinUntil([&] { return shell.store() != nullptr; }));
      AppStore& store = *shell.store();
      const ContentRef thought = store.archive().collection.workspaces.find(QStringLiteral("W"))->cards.at(0).ref;
      Archive next = store.archive();
      Block line = newEmptyParagraph();
      line.text = typed;
      ASSERT_TRUE(replaceContent(next.collection, thought, {line}, Timestamp{3}));
      store.setArchive(std::move(next));

      ask(shell);
      QPointer<QMessageBox> question;
      ASSERT_TRUE(testing::spinUntil([&] {
        question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        return question && question->text() == QStringLiteral("Keep this workspace?");
      }));
      shell.requestTermination();
      ASSERT_TRUE(testing::spinUntil([&] { return shell.ended(); }));
      testing::deliverQueued();
      EXPECT_TRUE(!question || !question->isVisible());
      EXPECT_EQ(store.archive().session.workspaceID, QStringLiteral("W"));
      EXPECT_TRUE(store.archive().session.onCanvas);
    }
    EXPECT_TRUE(QDir(library()).entryList({QStringLiteral("Unsaved changes *.json")}).isEmpty());
    const std::optional<Workspace> kept = storedWorkspace(QStringLiteral("W"));
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->saved);
    EXPECT_TRUE(kept->curated);
    LibraryDisk reader;
    const auto stored = reader.read(databaseFile());
    ASSERT_TRUE(stored.has_value());
    const std::vector<Block> blocks = content(stored->collection, kept->cards.at(0).ref);
    EXPECT_TRUE(std::ranges::any_of(blocks, [&](const Block& block) { return block.text == typed; }));
  }
}

// A later launch waits for a copy that is ending instead of handing over to
// it: the shell says when a quit begins, and when a cancelled one leaves it
// running.
TEST_F(ShellApplicationTest, SaysWhenItIsEndingAndWhenACancelledQuitLeavesItRunning) {
  writeGatheredWorkspace();
  std::optional<ShellApplication> running(std::in_place, time.environment(), library());
  ShellApplication& shell = *running;
  std::vector<bool> told;
  QObject::connect(&shell, &ShellApplication::endingChanged, &shell, [&](bool ending) { told.push_back(ending); });
  shell.start();
  ASSERT_TRUE(testing::spinUntil([&] { return shell.store() != nullptr; }));
  EXPECT_FALSE(shell.ending());

  answerKeepQuestion(QStringLiteral("Cancel"));
  shell.requestQuit();
  ASSERT_TRUE(testing::spinUntil([&] { return !shell.quitting(); }));
  EXPECT_EQ(told, (std::vector<bool>{true, false}));
  EXPECT_FALSE(shell.ending());

  answerKeepQuestion(QStringLiteral("Don\u2019t save"));
  shell.requestQuit();
  EXPECT_TRUE(shell.ending());
  ASSERT_TRUE(testing::spinUntil([&] { return shell.ended(); }));
  EXPECT_EQ(told, (std::vector<bool>{true, false, true}));
}

TEST_F(ShellApplicationTest, QuittingWhileTheLibraryIsReadCreatesNoStore) {
  ShellApplication shell(time.environment(), library());
  shell.start();
  bool toldEnding = false;
  QObject::connect(&shell, &ShellApplication::endingChanged, &shell, [&](bool ending) { toldEnding = ending; });
  shell.requestQuit();
  EXPECT_FALSE(shell.quitting()) << "nothing to save yet: it ends at once";
  EXPECT_TRUE(toldEnding);
  // The reading finishes, and its result is dropped.
  shell.waitForOpening();
  QCoreApplication::processEvents();
  EXPECT_EQ(shell.store(), nullptr);
}

} // namespace
} // namespace velmora

namespace velmora {
namespace {

// The sidebar's rows open the pages that exist, each highlighted while it
// shows, and Back returns from the Trash to the writing.
TEST_F(ShellApplicationTest, TheSidebarRowsOpenTheTrashAndTheSettings) {
  ShellApplication shell(time.environment(), library());
  shell.start();
  ASSERT_TRUE(testing::spinUntil([&] { return shell.store() != nullptr; }));
  LibrarySidebar* sidebar = shell.rootView()->librarySidebar();
  ASSERT_NE(sidebar, nullptr);
  EXPECT_TRUE(sidebar->newThoughtRow()->isEnabled());

  sidebar->trashRow()->click();
  QCoreApplication::processEvents();
  EXPECT_TRUE(shell.store()->interface().showTrash);
  EXPECT_EQ(shell.rootView()->currentPage(), RootPage::trash);
  EXPECT_TRUE(sidebar->trashRow()->style().selected);

  sidebar->settingsRow()->click();
  QCoreApplication::processEvents();
  EXPECT_TRUE(shell.store()->interface().showSettings);
  EXPECT_EQ(shell.rootView()->currentPage(), RootPage::settings);
  EXPECT_TRUE(sidebar->settingsRow()->style().selected);
  EXPECT_FALSE(sidebar->trashRow()->style().selected);
}

// A reminder clicked on the desktop while "Keep this workspace?" is open
// waits for the answer: the departure that asked goes first, then the
// reminder's thought opens at its block. Back then returns to where that
// thought was opened from, the first reminder's thought, and only then to
// the workspace asked about.
TEST_F(ShellApplicationTest, AReminderClickedWhileTheWorkspaceQuestionIsOpenOpensOnceItIsAnswered) {
  writeGatheredWorkspace();
  ShellApplication shell(time.environment(), library());
  shell.start();
  ASSERT_TRUE(testing::spinUntil([&] { return shell.store() != nullptr; }));
  ASSERT_TRUE(shell.reminders());
  AppStore& store = *shell.store();
  Archive next = store.archive();
  const ContentRef lighthouse =
      addThought(next.collection, QStringLiteral("Lighthouse"),
                 {Block::make(QStringLiteral("L1"), BlockKind::paragraph, QStringLiteral("Lighthouse")),
                  Block::make(QStringLiteral("L2"), BlockKind::paragraph, QStringLiteral("The beam turns"))},
                 Timestamp{2});
  ContentRef harbour;
  for (const auto& [id, thought] : next.collection.thoughts)
    if (thought.title == QStringLiteral("Harbour notes")) harbour = ContentRef::thought(id);
  const QString harbourBlock = next.collection.thoughts.find(harbour.rawID)->blocks.front();
  store.setArchive(std::move(next));
  // The editor takes a reveal and drops it a turn later: each is noted as
  // it is asked for.
  std::vector<QString> revealed;
  QObject::connect(&store, &AppStore::editorRequestsChanged, &store, [&] {
    if (const std::optional<EditorRevealRequest>& reveal = store.interface().editorReveal)
      revealed.push_back(reveal->blockID);
  });

  shell.reminders()->openClicked({{QStringLiteral("blockID"), harbourBlock}});
  shell.reminders()->openClicked({{QStringLiteral("blockID"), QStringLiteral("L2")}});
  EXPECT_EQ(store.archive().session.workspaceID, QStringLiteral("W"));
  answerKeepQuestion(QStringLiteral("Save workspace"));
  ASSERT_TRUE(testing::spinUntil([&] { return store.archive().session.focused == lighthouse; }));
  EXPECT_EQ(questions, 1);
  EXPECT_FALSE(store.archive().session.onCanvas);
  ASSERT_FALSE(revealed.empty());
  EXPECT_EQ(revealed.back(), QStringLiteral("L2"));
  ASSERT_TRUE(store.archive().collection.workspaces.find(QStringLiteral("W")));
  EXPECT_TRUE(store.archive().collection.workspaces.find(QStringLiteral("W"))->saved);

  ControlButton* back = shell.rootView()->toolbar()->backButton();
  ASSERT_TRUE(testing::spinUntil([&] { return back->isEnabled(); }));
  back->click();
  ASSERT_TRUE(testing::spinUntil([&] { return store.archive().session.focused == harbour; }))
      << "Back went to " << store.archive().session.workspaceID.value_or(QStringLiteral("no workspace")).toStdString()
      << (store.archive().session.onCanvas ? ", on the canvas" : "");
  EXPECT_FALSE(store.archive().session.onCanvas);
  ASSERT_TRUE(testing::spinUntil([&] { return back->isEnabled(); }));
  back->click();
  ASSERT_TRUE(testing::spinUntil([&] { return store.archive().session.onCanvas; }));
  EXPECT_EQ(store.archive().session.workspaceID, QStringLiteral("W"));
  EXPECT_EQ(questions, 1) << "a saved workspace is left without asking";
}

} // namespace
} // namespace velmora
