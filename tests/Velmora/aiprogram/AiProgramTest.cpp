// The real program on an X display of the test's own, its model service at a
// test server on 127.0.0.1: Ctrl+, opens the settings, a click chooses AI, an
// API key is typed into the key field and Connect is clicked, all as X events
// from outside the process. The page then reads "Connected", the library's
// preparation runs 1.4 s later ("Preparing 12 of N passages…" while the
// server holds the first batch) and ends in "Ready · 25 thoughts"; every
// request carried the typed key, and the key went to the secret store.
//
// The program runs in a child process: this test binary through the
// program's own entry, given the server's address and a scripted secret
// store (no keyring daemon is needed; the shipped program has no way to
// change either). The child says where the controls are and what the page's
// status reads; the parent does all the clicking and typing.
//
// Skipped where Xvfb or the X tools are not installed. VELMORA_AI_SCREENSHOT
// names a PNG file to keep the AI page in (ready); the page while preparing
// goes beside it with "-preparing" added to its name.
#include "tests/Velmora/intelligence/ScriptedCredentials.h"
#include "tests/Velmora/shell/ProgramChild.h"
#include "tests/Velmora/shell/ShellTestSupport.h"
#include "tests/support/ModelTestServer.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/PageChrome.h"
#include "Velmora/intelligence/Intelligence.h"
#include "Velmora/intelligence/views/AiSettingsPage.h"
#include "Velmora/shell/ProgramEntry.h"
#include "Velmora/shell/RootView.h"
#include "Velmora/shell/SettingsView.h"
#include "Velmora/shell/ShellApplication.h"
#include "Velmora/store/AppStore.h"

#include "core/model/ContentReplacement.h"
#include "core/storage/LibraryDisk.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace velmora {
namespace {

constexpr auto kAiChildAddress = "VELMORA_AI_PROGRAM_CHILD";
constexpr int kAiProgramThoughts = 25;

QString aiChildPlace(const char* name, QWidget* widget) {
  const QPoint centre = widget->mapToGlobal(widget->rect().center());
  return QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(name)).arg(centre.x()).arg(centre.y());
}

// ---- the child: the program's own entry with the test's service ----
//
// Says "tab-ai X Y" once the settings show (the AI tab's centre on the
// screen), "key X Y" and "connect X Y" once the AI page shows, and
// "status: <text>" each time the page's status line changes; after the
// program ends, "saved: <key>" for every key the secret store was given.
TEST(AiProgramChild, Runs) {
  const QString address = qEnvironmentVariable(kAiChildAddress);
  if (address.isEmpty()) GTEST_SKIP() << "run by the test below";
  static int argc = 1;
  static char name[] = "velmora";
  static char* argv[] = {name, nullptr};
  // On the display the parent chose (the platform comes from its environment).
  QApplication app(argc, argv);
  testing::ScriptedCredentials credentials;
  const ModelServiceSetup model{ModelEndpoint{QUrl(address), std::chrono::seconds(20)}, &credentials};
  QTimer watch;
  QString lastStatus;
  QPointer<SettingsView> reportedSettings;
  QPointer<AiSettingsPage> reportedPage;
  const int code = runProgram(
      [&](ShellApplication& shell) {
        QObject::connect(&shell, &ShellApplication::opened, &shell, [&] {
          ModelConnectionSeam& connection = shell.store()->intelligence()->connection();
          auto report = [&] {
            const QString status = aiStatusText(connection.state());
            if (status == lastStatus) return;
            lastStatus = status;
            testing::childSay(QStringLiteral("status: ") + status);
          };
          QObject::connect(&connection, &ModelConnectionSeam::changed, &shell, report);
          report();
          testing::childSay(QStringLiteral("opened"));
          // Where the controls are, once they show and have their places.
          QObject::connect(&watch, &QTimer::timeout, &shell, [&] {
            SettingsView* settings = shell.rootView()->settingsView();
            if (settings && settings != reportedSettings && settings->isVisible() && settings->tabs()) {
              reportedSettings = settings;
              testing::childSay(aiChildPlace("tab-ai", settings->tabs()->option(2)));
            }
            AiSettingsPage* page = settings ? settings->aiPage() : nullptr;
            if (page && page != reportedPage && page->keyField()->isVisible()) {
              reportedPage = page;
              testing::childSay(aiChildPlace("key", page->keyField()));
              testing::childSay(aiChildPlace("connect", page->connectButton()));
            }
          });
          watch.start(100);
        });
      },
      model);
  for (const QString& key : credentials.saved) testing::childSay(QStringLiteral("saved: ") + key);
  std::fflush(stdout);
  std::_Exit(code);
}

// ---- the parent ----

class AiProgram : public testing::ProgramChildTest {
protected:
  void SetUp() override {
    prepareProgramHome();
    if (IsSkipped() || HasFatalFailure()) return;
    server = std::make_unique<testing::ModelTestServer>();
    ASSERT_TRUE(server->listening());
  }

  void writeLibrary() {
    Archive archive;
    for (int i = 0; i < kAiProgramThoughts; ++i)
      addThought(archive.collection, QStringLiteral("Thought %1").arg(i + 1),
                 {Block::make(QStringLiteral("B%1").arg(i), BlockKind::paragraph,
                              QStringLiteral("Notes on the garden, week %1.").arg(i + 1))},
                 Timestamp{1000.0 + i});
    writeProgramLibrary(archive);
  }

  void launch() { launchChild(kAiChildAddress, server->base().toString(), QStringLiteral("AiProgramChild.Runs")); }

  QPoint place(const QRegularExpressionMatch& match) const {
    return {match.captured(1).toInt(), match.captured(2).toInt()};
  }

  bool clickAt(QPoint at) {
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                    QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
  }

  // Made once the application object exists.
  std::unique_ptr<testing::ModelTestServer> server;
};

TEST_F(AiProgram, AKeyTypedOnTheAiPageConnectsAndTheLibraryIsPrepared) {
  writeLibrary();
  // The first batch of the preparation waits until the test has seen its
  // status; the connection test and the other batches are answered at once.
  int embeddingRequests = 0;
  server->setHandler([&](const testing::ModelTestServer::Request& request) {
    if (request.path.endsWith("/embeddings") && ++embeddingRequests == 2)
      return testing::ModelTestServer::Reply::held(testing::ModelTestServer::embeddingsReply(request.inputs(), 4));
    return server->defaultReply(request);
  });
  launch();
  ASSERT_TRUE(waitForLine(QStringLiteral("opened"))) << describe();
  ASSERT_TRUE(focusProgramWindow()) << "the window did not show";

  // Settings → AI.
  ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+comma")}));
  const auto tab = waitForLine(QStringLiteral("tab-ai (\\d+) (\\d+)"));
  ASSERT_TRUE(tab) << describe();
  ASSERT_TRUE(clickAt(place(*tab)));
  const auto key = waitForLine(QStringLiteral("key (\\d+) (\\d+)"));
  ASSERT_TRUE(key) << describe();
  const auto connectButton = waitForLine(QStringLiteral("connect (\\d+) (\\d+)"));
  ASSERT_TRUE(connectButton) << describe();

  // A key, then Connect.
  ASSERT_TRUE(clickAt(place(*key)));
  ASSERT_TRUE(
      xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), QStringLiteral("sk-e2e-key")}));
  ASSERT_TRUE(clickAt(place(*connectButton)));
  ASSERT_TRUE(waitForLine(QStringLiteral("status: Connected"))) << describe();

  // The preparation follows, twelve passages a request.
  const auto preparing = waitForLine(QStringLiteral("status: Preparing 12 of (\\d+) passages…"));
  ASSERT_TRUE(preparing) << describe();
  const int passages = preparing->captured(1).toInt();
  EXPECT_GE(passages, kAiProgramThoughts);
  QElapsedTimer held;
  held.start();
  while (server->heldCount() == 0 && held.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_EQ(server->heldCount(), 1);
  keepScreenshot("VELMORA_AI_SCREENSHOT", QStringLiteral("-preparing"));
  server->releaseHeld();
  ASSERT_TRUE(waitForLine(QStringLiteral("status: Ready · %1 thoughts").arg(kAiProgramThoughts))) << describe();
  keepScreenshot("VELMORA_AI_SCREENSHOT");

  // The connection test asked both models, then the batches followed; every
  // request carried the typed key.
  const auto& requests = server->requests();
  ASSERT_GE(requests.size(), 2u);
  EXPECT_TRUE(requests[0].path.endsWith("/embeddings"));
  EXPECT_TRUE(requests[1].path.endsWith("/responses"));
  EXPECT_EQ(server->count("/v1/embeddings"), 1 + (passages + 11) / 12);
  for (const auto& request : requests) EXPECT_EQ(request.headers.value("authorization"), "Bearer sk-e2e-key");

  quit();
  ASSERT_TRUE(waitForLine(QStringLiteral("saved: sk-e2e-key"), 1000)) << describe();
}

} // namespace
} // namespace velmora
