#include "Velmora/shell/ProgramEntry.h"

#include "Velmora/controls/KeyboardTrace.h"
#include "Velmora/controls/QuestionKeyboard.h"
#include "Velmora/controls/look/WindowActivation.h"
#include "Velmora/shell/ExitGuard.h"
#include "Velmora/shell/ProgramStyle.h"
#include "Velmora/shell/RecoveryCopy.h"
#include "Velmora/shell/ShellApplication.h"
#include "Velmora/shell/SingleInstance.h"
#include "Velmora/shell/TerminationSignals.h"
#include "Velmora/shell/updates/ApplicationInfo.h"
#include "Velmora/store/DelayedCalls.h"
#include "Velmora/store/LibraryOpening.h"
#include "Velmora/sync/AccountBrowser.h"
#include "Velmora/sync/SyncServiceAddress.h"

#include "core/foundation/Timestamp.h"
#include "core/storage/FreeHeap.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QIcon>
#include <QSessionManager>
#include <QStyle>
#include <QThread>

#include <memory>
#include <thread>

namespace velmora {

namespace {

// The program's icon, for the window and the About panel; a program made
// without the resource (a test's) keeps the default.
void setProgramIcon() {
  if (const QString resource = QStringLiteral(":/Velmora.svg"); QFile::exists(resource)) {
    if (const QIcon icon(resource); !icon.pixmap(64).isNull()) QApplication::setWindowIcon(icon);
  }
}

} // namespace

int runProgram(const std::function<void(ShellApplication&)>& started, ModelServiceSetup model, SyncServiceSetup sync,
               bool fetchLinkPreviews, bool fetchPrivateLinkPreviews) {
  mapLargeBlocksApart();
  QApplication::setApplicationName(QStringLiteral("Velmora"));
  QApplication::setApplicationVersion(programVersion());
  QApplication::setOrganizationName(QStringLiteral("Velmora"));
  QApplication::setDesktopFileName(QStringLiteral("velmora"));
  QApplication::setStyle(new ProgramStyle(QApplication::style()->name()));
  // The controls draw the window's activation: a window given it back (a
  // question over it answered) is drawn again whole.
  if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance())) {
    repaintWindowsOnActivation(*application);
    keepKeyboardWithQuestions(*application);
    traceKeyboard(*application);
  }
  // Closing the window hides it; only a quit ends the program.
  QApplication::setQuitOnLastWindowClosed(false);

  // The only argument read: a sign-in callback address the desktop started
  // this launch with, for the instance that waits for it.
  std::optional<QUrl> callback;
  for (const QString& argument : QCoreApplication::arguments().mid(1)) {
    if (!AccountCallbacks::isCallback(argument)) continue;
    callback = QUrl(argument, QUrl::StrictMode);
    break;
  }
  SingleInstance instance(LibraryOpening::defaultFolder());
  if (instance.handOverToRunning(callback)) return 0;
  // The system's fonts (fontconfig's configuration, the font list) are read
  // the first time text is measured, which the window does as it shows; a
  // worker reads them while the window is made (Qt's font database is
  // thread-safe), and the window finds them read or waits for the rest.
  std::jthread fonts([] { QFontDatabase::families(); });
  // The sync service is chosen once, here: a test's own, else the one the
  // environment names, else the build's.
  if (!sync.endpoint)
    sync.endpoint = startupSyncEndpoint([](const char* name) -> std::optional<QString> {
      if (!qEnvironmentVariableIsSet(name)) return std::nullopt;
      return qEnvironmentVariable(name);
    });

  // The one place the system's clock and timers are chosen.
  SystemClock clock;
  QtDelayedCalls delays;
  auto shell = std::make_unique<ShellApplication>(
      ShellEnvironment{clock, delays, std::move(model), std::move(sync), fetchLinkPreviews, fetchPrivateLinkPreviews});
  auto termination = std::make_unique<TerminationSignals>();
  // A signal or the session ending is not a question the user can answer:
  // it never waits on a save that keeps failing, nor on a window busy with
  // long work (the watching thread then keeps the changes and ends).
  termination->setUnanswered([latest = shell->latestLibrary(), &clock] { keepLatestAndExit(*latest, clock.now()); });
  QObject::connect(termination.get(), &TerminationSignals::quitRequested, shell.get(),
                   [shell = shell.get(), termination = termination.get()] {
                     shell->requestTermination();
                     // Saving (or keeping a recovery copy) may take its time;
                     // with nothing to save (the library still opening, or
                     // read-only) the process ends at once, and gets no
                     // longer than the answer itself.
                     const bool saving = shell->ending() && !shell->ended();
                     termination->answered(saving ? TerminationSignals::kEndWait : TerminationSignals::kAnswerWait);
                   });
  // A copy that is ending takes no hand-over: a later launch waits for it.
  QObject::connect(shell.get(), &ShellApplication::endingChanged, &instance, [&instance](bool ending) {
    if (ending)
      instance.refuseHandOvers();
    else
      instance.acceptHandOvers();
  });
  QObject::connect(&instance, &SingleInstance::raiseRequested, shell.get(), &ShellApplication::bringForward);
  QObject::connect(&instance, &SingleInstance::callbackReceived, shell.get(), &ShellApplication::deliverSignInCallback);
  auto* app = qApp;
  QObject::connect(app, &QGuiApplication::commitDataRequest, shell.get(),
                   [shell = shell.get()](QSessionManager&) { shell->requestTermination(); });
  QObject::connect(app, &QCoreApplication::aboutToQuit, shell.get(), &ShellApplication::lastChanceSave);
  // The program's icon is the desktop's to show beside the window, not part of
  // its first picture: loading Qt's SVG icon engine and drawing the icon
  // wait until the window has painted.
  QObject::connect(shell.get(), &ShellApplication::rootViewPainted, shell.get(), &setProgramIcon,
                   Qt::SingleShotConnection);
  // Declared last, so the ordinary end disarms it before anything goes.
  ExitGuard guard([&] {
    // The shell is the GUI thread's: an exit from another thread leaves it
    // as it is.
    if (QThread::currentThread() == shell->thread()) shell->endBeforeExit();
    termination.reset();
    if (fonts.joinable()) fonts.join();
  });
  shell->start();
  if (started) started(*shell);
  return QApplication::exec();
}

} // namespace velmora
