// Search by meaning in the real program on an X display of the test's own,
// its model service at a test server on 127.0.0.1 and a key already saved:
// the saved key is read at start, the library is prepared ("Ready · N
// thoughts"), then Ctrl+K opens the search palette and "fruit trees" is
// typed, all as X events from outside the process. No thought shares a word
// with the query, so the row that appears is the one found by meaning (the
// orchard thought); Return opens it.
//
// The child (this test binary through the program's own entry) says the
// model status each time it changes, the palette's rows each time they
// change and the focused thought; the parent does the typing.
//
// Skipped where Xvfb or the X tools are not installed. VELMORA_MEANING_SCREENSHOT
// names a PNG file to keep the palette with its row in.
#include "tests/Velmora/intelligence/ScriptedCredentials.h"
#include "tests/Velmora/shell/ProgramChild.h"
#include "tests/Velmora/shell/ShellTestSupport.h"
#include "tests/support/ModelTestServer.h"

#include "Velmora/intelligence/Intelligence.h"
#include "Velmora/library/views/SearchPalette.h"
#include "Velmora/shell/ProgramEntry.h"
#include "Velmora/shell/RootView.h"
#include "Velmora/shell/ShellApplication.h"
#include "Velmora/store/AppStore.h"

#include "core/model/ContentReplacement.h"
#include "core/storage/LibraryDisk.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace velmora {
namespace {

constexpr auto kMeaningChildAddress = "VELMORA_MEANING_PROGRAM_CHILD";
const QString kMeaningProgramQuery = QStringLiteral("fruit trees");
const QString kOrchardTitle = QStringLiteral("Orchard pruning in March");
constexpr int kMeaningProgramThoughts = 12;

// ---- the child: the program's own entry with the test's service ----
//
// Says "status: <text>" each time the model status changes, "rows: <titles
// joined by ' | '>" each time the shown palette's rows change, and
// "focused: <title>" when another thought is focused.
TEST(MeaningProgramChild, Runs) {
  const QString address = qEnvironmentVariable(kMeaningChildAddress);
  if (address.isEmpty()) GTEST_SKIP() << "run by the test below";
  static int argc = 1;
  static char name[] = "velmora";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  testing::ScriptedCredentials credentials;
  credentials.stored = CredentialLoad::saved(QStringLiteral("sk-saved-key"));
  const ModelServiceSetup model{ModelEndpoint{QUrl(address), std::chrono::seconds(20)}, &credentials};
  QTimer watch;
  QString lastStatus;
  std::optional<QString> lastRows;
  QString lastFocused;
  const int code = runProgram(
      [&](ShellApplication& shell) {
        QObject::connect(&shell, &ShellApplication::opened, &shell, [&] {
          testing::childSay(QStringLiteral("opened"));
          QObject::connect(&watch, &QTimer::timeout, &shell, [&] {
            AppStore* store = shell.store();
            if (!store) return;
            if (auto* intelligence = dynamic_cast<Intelligence*>(store->intelligence());
                intelligence && intelligence->status() != lastStatus) {
              lastStatus = intelligence->status();
              testing::childSay(QStringLiteral("status: ") + lastStatus);
            }
            auto* palette = shell.rootView()->findChild<SearchPalette*>();
            if (palette && palette->isVisible() && !palette->stale() && !palette->searchingShown()) {
              QStringList titles;
              for (const SearchMatch& row : palette->results()) titles << row.title;
              const QString rows = titles.join(QStringLiteral(" | "));
              if (rows != lastRows) {
                lastRows = rows;
                testing::childSay(QStringLiteral("rows: ") + rows);
              }
            }
            const std::optional<ContentRef> focused = store->archive().session.focused;
            const Thought* thought = focused ? store->archive().collection.thoughts.find(focused->rawID) : nullptr;
            if (thought && thought->title != lastFocused) {
              lastFocused = thought->title;
              testing::childSay(QStringLiteral("focused: ") + lastFocused);
            }
          });
          watch.start(100);
        });
      },
      model);
  std::fflush(stdout);
  std::_Exit(code);
}

// ---- the parent ----

// Writing about orchards lies close to the query; everything else is far.
testing::ModelTestServer::Reply meaningProgramVectors(const testing::ModelTestServer::Request& request) {
  QJsonArray data;
  const QStringList texts = request.inputs();
  for (int i = 0; i < texts.size(); ++i) {
    QJsonArray values;
    if (texts[i] == kMeaningProgramQuery)
      values = {1.0, 0.0, 0.0, 0.0};
    else if (texts[i].contains(QStringLiteral("Orchard")))
      values = {0.6, 0.5, 0.0, 0.0};
    else
      values = {0.0, 0.5, 0.0, 0.0};
    data.append(QJsonObject{{QStringLiteral("object"), QStringLiteral("embedding")},
                            {QStringLiteral("index"), i},
                            {QStringLiteral("embedding"), values}});
  }
  return testing::ModelTestServer::Reply::json(200, QJsonObject{{QStringLiteral("data"), data}});
}

class MeaningProgram : public testing::ProgramChildTest {
protected:
  void SetUp() override {
    prepareProgramHome();
    if (IsSkipped() || HasFatalFailure()) return;
    server = std::make_unique<testing::ModelTestServer>();
    ASSERT_TRUE(server->listening());
    // Titles are the user's, so no naming request is made; anything but
    // embeddings is refused.
    server->setHandler([](const testing::ModelTestServer::Request& request) {
      if (request.path.endsWith("/embeddings")) return meaningProgramVectors(request);
      return testing::ModelTestServer::Reply::raw(503, "{}");
    });
  }

  void writeLibrary() {
    Archive archive;
    QStringList titles{kOrchardTitle, QStringLiteral("Kitchen shelves")};
    for (int i = 2; i < kMeaningProgramThoughts; ++i) titles << QStringLiteral("Week %1 notes").arg(i);
    for (int i = 0; i < titles.size(); ++i) {
      const ContentRef ref =
          addThought(archive.collection, titles[i],
                     {Block::make(QStringLiteral("B%1").arg(i), BlockKind::paragraph, titles[i] + QLatin1Char('.'))},
                     Timestamp{1000.0 + i});
      Thought thought = *archive.collection.thoughts.find(ref.rawID);
      thought.titleIsUserChosen = true;
      archive.collection.thoughts.set(thought.id, thought);
    }
    writeProgramLibrary(archive);
  }

  void launch() {
    launchChild(kMeaningChildAddress, server->base().toString(), QStringLiteral("MeaningProgramChild.Runs"));
  }

  // Made once the application object exists.
  std::unique_ptr<testing::ModelTestServer> server;
};

TEST_F(MeaningProgram, ThePaletteFindsAThoughtByMeaningAndReturnOpensIt) {
  writeLibrary();
  launch();
  ASSERT_TRUE(waitForLine(QStringLiteral("opened"))) << describe();
  ASSERT_TRUE(focusProgramWindow()) << "the window did not show";
  // The saved key was read, and every thought's writing was embedded.
  ASSERT_TRUE(waitForLine(QStringLiteral("status: Ready · %1 thoughts").arg(kMeaningProgramThoughts))) << describe();
  const int prepared = server->count("/v1/embeddings");
  EXPECT_GE(prepared, 1);

  ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+k")}));
  ASSERT_TRUE(waitForLine(QStringLiteral("rows: .*"))) << describe();
  ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), kMeaningProgramQuery}));
  // Nothing matches the words; the one row is the thought found by meaning.
  ASSERT_TRUE(waitForLine(QStringLiteral("rows: ") + QRegularExpression::escape(kOrchardTitle))) << describe();
  EXPECT_EQ(server->count("/v1/embeddings"), prepared + 1) << "one request for the query, after the pause";
  if (const QByteArray keep = qgetenv("VELMORA_MEANING_SCREENSHOT"); !keep.isEmpty())
    display.screenshot().save(QString::fromLocal8Bit(keep));

  ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
  ASSERT_TRUE(waitForLine(QStringLiteral("focused: ") + QRegularExpression::escape(kOrchardTitle))) << describe();

  quit();
}

} // namespace
} // namespace velmora
