#pragma once
// The spine of the running program: it builds the main window with the
// opening placeholder, reads the library off the GUI thread, creates the
// store from what was read, hosts the root view, and answers every close and
// quit request. It owns the process's one LibraryDisk (shared by the
// opening and the store), the preferences, the clock and the timers, and
// supplies the store's neighbours (the daily backups among them). Once the
// store exists it owns the back/forward history, the editor focus memory and
// the backup restore, all of which go before the store does.
//
// It also builds the main menu (again once the library is open and once
// the updater exists), owns the storage recovery controller, the settings
// sections other parts register, and, in a build with an update feed, the
// updater, which it starts last and whose chosen update it installs as the
// process ends.
//
// Closing the window and quitting first ask "Keep this workspace?" when a
// gathered, unsaved workspace is open (Cancel keeps the window and the
// process). Closing the window waits for the pending save and then hides it;
// it never quits. Every quit request goes through one QuitSequence; with no store yet
// (the opening is then abandoned) or a read-only library it ends at once.
// A failing save cancels a quit the user asked for; a termination signal or
// the session's logout never waits on one: the library in memory is kept as
// a JSON recovery copy (RecoveryCopy.h), a log line names it, and the
// process ends. Nor does it wait on the workspace question: one that is open
// closes unanswered, the gathered workspace stays as it is, and the library
// is saved as for any quit.

#include "Velmora/shell/Appearance.h"
#include "Velmora/shell/ModelServiceSetup.h"
#include "Velmora/shell/SettingsRegistry.h"
#include "Velmora/shell/SyncServiceSetup.h"
#include "Velmora/store/LeaveCheck.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace velmora {

class Preferences;
class Preferences;

struct CanvasActions;
struct LibraryPageActions;

class AppStore;
class AppUpdates;
class CodeSyntaxEngine;
class EquationTypesetter;
class WritingEquationRenderer;
class ScriptThread;
class AppearanceWatcher;
class ClearHistoryPresenter;
class MainMenu;
class StorageRecoveryController;
class ActivitySyncController;
class AccountCallbacks;
struct AccountBrowser;
class SyncController;
class BackupRestoreController;
class KeepWorkspacePresenter;
struct OpeningContext;
class EditorFocusMemory;
class LibraryDisk;
class LatestLibrary;
class TaskQueue;
class LocalSearchIndex;
class MeaningSearch;
class NavigationHistory;
class RestorePresenter;
class RemovalAlertPresenter;
class MainWindow;
class OpeningTypeAhead;
class CanvasPopovers;
class QuitSequence;
class RootView;
class SharedSpelling;
class StoreNeighbours;
struct ScreenSessions;
class DelayedCall;
class DelayedCalls;
class Clock;
class DesktopNotifications;
class ReminderScheduler;
class StoreReminderHost;
class SystemTimeEvents;
struct LibraryOpening;

// What the shell runs on: the clock and the timers. The program entry passes
// the system's; tests pass their own and move time. The model service is
// OpenAI's with the key in the desktop's keyring, and the sync service the
// build's, its connection in the keyring too, unless a test says otherwise.
struct ShellEnvironment {
  const Clock& clock;
  DelayedCalls& delays;
  ModelServiceSetup model = {};
  SyncServiceSetup sync = {};
  // Link chips get page titles and icons fetched from the web.
  bool fetchLinkPreviews = false;
  // Also from this machine and private networks: tests of pages served here.
  bool fetchPrivateLinkPreviews = false;
  // Ends the event loop once the process may end; none: the application's
  // (tests running several shells in one process keep theirs, so a later
  // modal dialog still runs its own loop).
  std::function<void()> endEventLoop = {};
};

class ShellApplication final : public QObject {
  Q_OBJECT
public:
  // `libraryFolder`: none for the default folder. The environment must
  // outlive the shell.
  explicit ShellApplication(ShellEnvironment environment, std::optional<QString> libraryFolder = std::nullopt,
                            QObject* parent = nullptr);
  ~ShellApplication() override;

  // Shows the window and starts reading the library.
  void start();

  // A quit the user asked for: the command, Ctrl+Q.
  void requestQuit();
  // A termination signal or logout: the same sequence, but a failed save
  // ends in a recovery copy instead of cancelling.
  void requestTermination();
  // The window's close: true hides at once; false waits (or refuses).
  bool requestClose();
  // A second launch or any command that brings the window forward; abandons
  // a pending close.
  void bringForward();

  AppStore* store() const { return store_.get(); }
  MainWindow* window() const { return window_.get(); }
  RootView* rootView() const { return rootView_; }
  StoreNeighbours& neighbours() const;
  // The store's sessions by their own types (none before the store exists).
  ScreenSessions sessions() const;
  // These exist once the store does.
  NavigationHistory* navigation() const { return navigation_.get(); }
  EditorFocusMemory* editorFocus() const { return editorFocus_.get(); }
  BackupRestoreController* backupRestore() const { return backupRestore_.get(); }
  StorageRecoveryController* storageRecovery() const { return storageRecovery_.get(); }
  // The library as last assigned, for a thread that must keep it when this
  // one can't answer (TerminationSignals.h). Exists from the start.
  std::shared_ptr<LatestLibrary> latestLibrary() const { return latest_; }
  // The process's disk, and the queue Notion imports do their file work on.
  LibraryDisk& disk() const { return *disk_; }
  TaskQueue& importWork() const;
  SyncController* syncController() const { return sync_.get(); }
  // Sign-in callback addresses handed over by later launches, and the web
  // sign-in that waits for them in the desktop's browser.
  AccountCallbacks& accountCallbacks() const { return *accountCallbacks_; }
  AccountBrowser accountBrowser() const;
  // A later launch's callback address: the window comes forward and the
  // waiting sign-in, if any, takes it.
  void deliverSignInCallback(const QUrl& url);
  // Desktop notifications for the library's reminders; made with the store.
  ReminderScheduler* reminders() const { return reminders_.get(); }
  DesktopNotifications* notifications() const { return notifications_.get(); }
  // The updater; none in a build without an update feed.
  AppUpdates* updates() const { return updates_.get(); }
  MainMenu* menu() const { return menu_; }
  // Where other parts add their settings sections.
  SettingsRegistry& settingsSections() { return settingsSections_; }
  // The one way into the settings (menu, Ctrl+, the recovery banner, the
  // Notion command): records the place left, hides the search, shows them.
  void openSettings(std::optional<SettingsPage> page);
  // A task row's "open": its thought at the block, or a standalone task in
  // its editor, leaving the current place as any opening does.
  void openTaskFromList(const QString& blockID);
  bool quitting() const;
  // The process is ending: the event loop was told to exit.
  bool ended() const { return ended_; }
  // A quit is under way or decided (the process may still be saving).
  bool ending() const;

  // The application is ending by a route that bypassed requestQuit(): write
  // what is pending, synchronously.
  void lastChanceSave();
  // The process ends without coming back to the event loop (ExitGuard.h):
  // what is pending is written, the opening abandoned, and the threads
  // that may be at work (the library's reading, the scripts) stopped.
  void endBeforeExit();
  // Blocks until the library's reading thread has ended (its result may
  // still be queued for the GUI thread).
  void waitForOpening() {
    if (waitForOpening_) waitForOpening_();
  }

  Appearance appearance() const { return appearance_.appearance; }

Q_SIGNALS:
  void opened();
  // A root view was made (at opening, and again with each change of look)
  // and is wired; other parts add what they show in it.
  void rootViewMade(velmora::RootView* view);
  // The window has painted the opened library (or has not within its time
  // limit, hidden or minimised): work the first picture doesn't show goes
  // here.
  void rootViewPainted();
  // ending() changed: a quit began, or was cancelled and the program stays.
  void endingChanged(bool ending);

private:
  // Once the first view is painted and its passes have run.
  void returnTheOpeningsFreedMemory();
  class Steps;
  class Neighbours;
  class WindowFocusProbe;
  class Menu;
  // The updater, when the build has a feed; then the menu gains its item.
  void createUpdates();
  // Copies of unsaved changes kept since the last start are told of, with
  // their folder to show.
  void tellOfRecoveryCopies();
  // Files of Notion imports that never finished go (InterruptedImports.h).
  void tidyInterruptedImports();
  void finishOpening(LibraryOpening opening);
  // Once the library is open: what was typed meanwhile lands.
  void carryOutTypeAhead();
  // The one sync controller of this library, restoring the saved connection
  // without any prompt.
  void configureSync();
  // The reminder scheduler over the desktop's notification service, told
  // when the clock, the zone or the computer's sleep moved time, and opening
  // the writing of a clicked reminder.
  void configureReminders();
  // What the workspace canvas asks of the window.
  CanvasActions canvasActions();
  // The Back stack and the leave check, once the store exists.
  std::optional<OpeningContext> openingContext();
  // Asks whether the place shown may be left (the workspace question), one
  // question at a time: a departure asked for while it is open waits for
  // the answer and is then asked about itself (only the latest waits).
  void askToLeave(std::function<void(bool leave)> answered);
  LeaveCheck leaveCheck();
  // Gives the root view what its buttons do beyond the store's setters.
  void connectRootView();
  // What the Library page's rows and empty state do.
  LibraryPageActions libraryPageActions();
  void changeAppearance(AppearanceSettings appearance);
  void endProcess();
  // The library isn't open yet and never will be: its reading stops.
  void abandonOpening();
  // Tells of a change of ending().
  void noteEnding();
  // The quit sequence failed to save while terminating.
  void keepUnsavedAndEnd();
  // A termination can't wait for an answer, and nobody may be there to give
  // one: an open workspace question closes unanswered, and a close or quit
  // that waited on it goes on, keeping the gathered workspace as it is.
  void closeLeaveQuestionUnanswered();

  std::optional<QString> libraryFolder_;
  AppearanceSettings appearance_;
  std::unique_ptr<Preferences> preferences_;
  const Clock& clock_;
  DelayedCalls& delays_;
  // The JavaScript engine's thread and code highlighting on it: made first,
  // gone last, after every page that asked it for colours.
  std::unique_ptr<ScriptThread> scripts_;
  std::unique_ptr<CodeSyntaxEngine> codeSyntax_;
  // Equations typeset on the same engine, and their shared images.
  std::unique_ptr<EquationTypesetter> equationTypesetter_;
  std::unique_ptr<WritingEquationRenderer> equations_;
  // The disk comes first: the neighbours' daily backups write through it.
  std::unique_ptr<LibraryDisk> disk_;
  std::shared_ptr<LatestLibrary> latest_;
  std::unique_ptr<Neighbours> neighbours_;
  // The text index the search palette searches on its worker, and search by
  // meaning as the palette asks for it; both outlive every palette.
  std::unique_ptr<LocalSearchIndex> localSearch_;
  std::unique_ptr<MeaningSearch> meaningSearch_;
  // The dictionary every editor shares, loaded off the GUI thread; it
  // outlives the store and every editor.
  std::unique_ptr<SharedSpelling> spelling_;
  std::unique_ptr<AppStore> store_;
  std::unique_ptr<WindowFocusProbe> focusProbe_;
  std::unique_ptr<RestorePresenter> restorePresenter_;
  std::unique_ptr<KeepWorkspacePresenter> keepWorkspacePresenter_;
  std::unique_ptr<NavigationHistory> navigation_;
  std::unique_ptr<EditorFocusMemory> editorFocus_;
  std::unique_ptr<BackupRestoreController> backupRestore_;
  std::unique_ptr<StorageRecoveryController> storageRecovery_;
  // Account sync and the history exchange it drives; made with the store.
  std::unique_ptr<ActivitySyncController> activitySync_;
  std::unique_ptr<SyncController> sync_;
  SyncServiceSetup syncSetup_;
  bool fetchLinkPreviews_ = false;
  bool fetchPrivateLinkPreviews_ = false;
  std::unique_ptr<AccountCallbacks> accountCallbacks_;
  std::unique_ptr<DesktopNotifications> notifications_;
  std::unique_ptr<StoreReminderHost> reminderHost_;
  std::unique_ptr<ReminderScheduler> reminders_;
  SystemTimeEvents* timeEvents_ = nullptr;
  std::unique_ptr<RemovalAlertPresenter> removalPresenter_;
  std::unique_ptr<ClearHistoryPresenter> clearHistoryPresenter_;
  SettingsRegistry settingsSections_;
  std::unique_ptr<AppUpdates> updates_;
  std::unique_ptr<Menu> menuHost_;
  MainMenu* menu_ = nullptr;
  std::unique_ptr<MainWindow> window_;
  // Holds what is typed while the library opens; gone once carried out.
  QPointer<OpeningTypeAhead> typeAhead_;
  // The content picker and connections popover, over the window.
  std::unique_ptr<CanvasPopovers> canvasPopovers_;
  RootView* rootView_ = nullptr;
  std::unique_ptr<Steps> steps_;
  QuitSequence* quit_ = nullptr;
  AppearanceWatcher* appearanceWatcher_ = nullptr;
  bool openingAbandoned_ = false;
  // Asked to stop when the opening is abandoned: the reading then ends
  // within a batch of rows instead of reading the whole library for nothing.
  std::stop_source openingReads_;
  // Waits for the reading thread, which uses disk_ and clock_.
  std::function<void()> waitForOpening_;
  bool closing_ = false;
  int closeGeneration_ = 0;
  // The workspace question is open.
  bool askingToLeave_ = false;
  std::function<void(bool leave)> waitingToLeave_;
  bool ended_ = false;
  std::function<void()> endEventLoop_;
  bool terminating_ = false;
  // The recovery copy is being written; the process ends when it is.
  bool keepingUnsaved_ = false;
  bool endingTold_ = false;
  // The allocator asked to return what the first passes freed.
  std::unique_ptr<DelayedCall> freedMemoryTrim_;
};

} // namespace velmora
