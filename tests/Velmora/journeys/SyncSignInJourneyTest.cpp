// Sync as a person meets it, against the project's own service:
// velmora-sync-service runs as a program on a free loopback port with a data
// folder of the test's, and the real program, pointed at it with
// VELMORA_SYNC_SERVICE_URL and given a keyring of its own (a session bus in
// its home's runtime folder with gnome-keyring-daemon, the login keyring
// unlocked, as a desktop session has), runs on a display with a window
// manager. Each journey signs in from Settings → the Account tab → "Use
// email": the address typed and Return, the code the service wrote to its
// log, and "Connect library".
//
// On a generated library: a wrong code first, refused with its sentence
// while the field keeps the keyboard; "Up to date"; a line typed into a new
// thought reaches the service's own store. While the service rests the
// sidebar's sync row says "Sync needs attention", typing goes on, and the
// row opens the Account page with the service's problem; once it runs again
// the page says "Up to date", the row goes and what was typed meanwhile
// reaches the service. "Sign out…" asks: Escape, Return and "Cancel" keep
// the account (the window's keys answer at once after each), a click on
// "Sign out" signs out, which the service's log says. Then what the status
// line says while sync waits for files no computer holds, and while the
// account's room is spent, for a file or for writing, until there is room
// again ("Sync needs attention" beside why, never offline); and the sign-in
// page before the service runs, tried again once it does. The program
// lives throughout and ends with Ctrl+Q.
//
// Outcomes are read from the program's window log (what the Account page
// shows, where its controls are, its status and problem sentences, where
// the keyboard is), the service's log and its store. Skipped where the
// keyring's tools or the window manager are not installed.
// VELMORA_SYNC_JOURNEY_SCREENSHOTS names a folder to keep the screen in at
// each state of the status line.
#include "JourneyFixture.h"

#include <QBuffer>
#include <QImage>
#include <QStandardPaths>
#include <QTcpServer>

#include <sqlite3.h>

namespace velmora::testing {
namespace {

const QString kEmail = QStringLiteral("writer@example.com");
const QString kIncorrectCode =
    QStringLiteral("That code is incorrect or has expired\\. Try again, or request a new code\\.");
// Where the keyboard is while a sign-in field of the page has it.
const QString kInCodeField = QStringLiteral("keyboard at QLineEdit \"account-code-field\" in Velmora");
const QString kInEmailField = QStringLiteral("keyboard at QLineEdit \"account-email-field\" in Velmora");

// A keyring as a desktop session has one: a session bus at the runtime
// folder's "bus", where the program looks for it first, and
// gnome-keyring-daemon on it with its login keyring made and unlocked.
class PrivateKeyring {
public:
  static bool installed() {
    for (const char* tool : {"dbus-daemon", "dbus-send", "gnome-keyring-daemon"})
      if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) return false;
    return true;
  }

  // False when the bus or the keyring did not come up.
  bool start(const QTemporaryDir& home) {
    environment_ = homeEnvironment(home.path());
    const QString address = QStringLiteral("unix:path=") + home.filePath(QStringLiteral("runtime/bus"));
    bus_.setProcessEnvironment(environment_);
    bus_.start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                QStringLiteral("--address=") + address});
    // The address is printed once the bus listens.
    if (!bus_.waitForStarted(10'000)) return false;
    while (!bus_.canReadLine())
      if (!bus_.waitForReadyRead(slowed(30'000))) return false;
    environment_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    keyring_.setProcessEnvironment(environment_);
    keyring_.setStandardOutputFile(QProcess::nullDevice());
    keyring_.setStandardErrorFile(QProcess::nullDevice());
    keyring_.start(QStringLiteral("gnome-keyring-daemon"), {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                                                            QStringLiteral("--components=secrets")});
    if (!keyring_.waitForStarted(10'000)) return false;
    // The login keyring's password, read to the end.
    keyring_.write("velmora");
    keyring_.closeWriteChannel();
    QElapsedTimer patience;
    patience.start();
    while (patience.elapsed() < slowed(60'000) && keyring_.state() == QProcess::Running) {
      if (secretsAnswer()) return true;
      keyring_.waitForFinished(100);
    }
    return false;
  }

  ~PrivateKeyring() {
    for (QProcess* process : {&keyring_, &bus_}) {
      if (process->state() == QProcess::NotRunning) continue;
      process->terminate();
      if (!process->waitForFinished(5000)) process->kill();
      process->waitForFinished(5000);
    }
  }

private:
  // Whether the Secret Service owns its name on the bus.
  bool secretsAnswer() {
    QProcess ask;
    ask.setProcessEnvironment(environment_);
    ask.start(QStringLiteral("dbus-send"),
              {QStringLiteral("--session"), QStringLiteral("--print-reply"),
               QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
               QStringLiteral("org.freedesktop.DBus.NameHasOwner"), QStringLiteral("string:org.freedesktop.secrets")});
    return ask.waitForFinished(10'000) && ask.readAllStandardOutput().contains("boolean true");
  }

  QProcessEnvironment environment_;
  QProcess bus_;
  QProcess keyring_;
};

class SyncSignInJourney : public Journey {
protected:
  void SetUp() override {
    Journey::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!XDisplay::hasWindowManager()) GTEST_SKIP() << "openbox is not installed (scripts/setup.sh installs it)";
    if (!PrivateKeyring::installed()) GTEST_SKIP() << "dbus-daemon or gnome-keyring-daemon is not installed";
    ASSERT_TRUE(QFileInfo(QStringLiteral(VELMORA_SYNC_SERVICE_PROGRAM)).isExecutable());
    ASSERT_TRUE(display.startWindowManager()) << "the window manager did not start";
    ASSERT_TRUE(keyring.start(home)) << "the keyring did not start";
    ASSERT_TRUE(data.isValid());
    // A free port, kept for every start of the service.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    port = probe.serverPort();
    probe.close();
    programVariables[QStringLiteral("VELMORA_SYNC_SERVICE_URL")] = QStringLiteral("http://127.0.0.1:%1").arg(port);
  }

  void TearDown() override {
    Journey::TearDown();
    stopService();
  }

  // ---- the service ----

  // `options`: more of the service's options (a quota).
  bool startService(const QStringList& options = {}) {
    service = std::make_unique<ProgramUnderTest>(ProgramUnderTest::Lines::output);
    service->setProcessChannelMode(QProcess::MergedChannels);
    return service->launch(
               QStringLiteral(VELMORA_SYNC_SERVICE_PROGRAM),
               QStringList{data.path(), QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port)} + options,
               QProcessEnvironment::systemEnvironment()) &&
           serviceSays(QStringLiteral(".* Point Velmora at it with VELMORA_SYNC_SERVICE_URL=.*"), 0);
  }

  void stopService() {
    if (!service || service->state() == QProcess::NotRunning) return;
    if (!service->terminateAndWait(10'000)) service->kill();
    service->waitForFinished(5000);
  }

  // A line the service says after `from` (a serviceMark()).
  std::optional<QRegularExpressionMatch> serviceSays(const QString& pattern, qsizetype from) {
    service->listenFrom(from);
    return service->waitForLine(pattern, journeyPatience());
  }
  qsizetype serviceMark() { return service->said().size(); }
  std::string serviceLog() { return service ? service->report() : std::string("not started"); }

  // Whether a record the service keeps holds `text`: read from its store,
  // as the service wrote it.
  bool serviceStoreHolds(const QString& text) {
    sqlite3* store = nullptr;
    bool holds = false;
    const QByteArray file = QFile::encodeName(data.filePath(QStringLiteral("service.sqlite")));
    if (sqlite3_open_v2(file.constData(), &store, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_busy_timeout(store, 10'000);
      sqlite3_stmt* query = nullptr;
      if (sqlite3_prepare_v2(store, "SELECT count(*) FROM rows WHERE instr(state, ?1) > 0", -1, &query, nullptr) ==
          SQLITE_OK) {
        const QByteArray wanted = text.toUtf8();
        sqlite3_bind_text(query, 1, wanted.constData(), int(wanted.size()), SQLITE_TRANSIENT);
        holds = sqlite3_step(query) == SQLITE_ROW && sqlite3_column_int(query, 0) > 0;
      }
      sqlite3_finalize(query);
    }
    sqlite3_close(store);
    return holds;
  }

  // ---- the program ----

  // Waits for a line of the program's log matching `pattern` (after its
  // category) said after `from` (a programMark()); the mark stays.
  std::optional<QRegularExpressionMatch> programSays(const QString& pattern, qsizetype from) {
    program->listenFrom(from);
    return waitForLog(pattern);
  }
  qsizetype programMark() { return said().size(); }

  // Clicks the Account page's control named `name` once the page said where
  // it is (since it said what it shows last) and the screen stopped changing.
  bool clickAccountControl(const QString& name) {
    program->listenFrom(
        std::max<qsizetype>(0, said().lastIndexOf(QStringLiteral("velmora.window: account page shows"))));
    const std::optional<QPoint> place =
        waitForPlace(QStringLiteral("account control \"%1\" at (\\d+),(\\d+)").arg(QRegularExpression::escape(name)));
    return place && click(*place);
  }

  // The last sentence the program said for `subject` ("account sync status").
  QString lastSaid(const QString& subject) {
    const QRegularExpression line(QStringLiteral("velmora\\.window: ") + subject + QStringLiteral(" (.*)"));
    QString found;
    for (auto it = line.globalMatch(said()); it.hasNext();) found = it.next().captured(1);
    return found;
  }

  // Where the keyboard last was, as the window's log said.
  QString keyboardAt() {
    const qsizetype at = said().lastIndexOf(QStringLiteral("velmora.window: keyboard at "));
    if (at < 0) return {};
    const qsizetype end = said().indexOf(u'\n', at);
    const qsizetype from = at + QStringLiteral("velmora.window: keyboard at ").size();
    return said().mid(from, end < 0 ? -1 : end - from);
  }

  // Where a screenshot named `name` is kept: "<journey>.<name>.png" in the
  // screenshots' folder, or none.
  static std::optional<QString> shotFile(const QString& name) {
    const QString folder = qEnvironmentVariable("VELMORA_SYNC_JOURNEY_SCREENSHOTS");
    if (folder.isEmpty() || !QDir().mkpath(folder)) return std::nullopt;
    const QString journey = QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
    return QDir(folder).filePath(journey + u'.' + name + QStringLiteral(".png"));
  }

  // Keeps the screen, once still.
  void keepScreen(const QString& name) {
    if (const std::optional<QString> file = shotFile(name)) stillScreen().save(*file);
  }

  // Keeps the active window alone (a question over the window: a dump of the
  // whole screen draws it black), as `name`.png.
  void keepActiveWindow(const QString& name) {
    const std::optional<QString> file = shotFile(name);
    if (!file) return;
    stillScreen();
    const std::optional<QByteArray> active =
        display.run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")});
    if (!active) return;
    const std::optional<QByteArray> dump =
        display.run(QStringLiteral("xwd"),
                    {QStringLiteral("-id"), QString::fromLatin1(active->trimmed()), QStringLiteral("-silent")});
    if (dump) readXwd(*dump).save(*file);
  }

  // The question gone, the window's keys answer at once: Ctrl+[ goes back
  // to the writing and Ctrl+, to the Account page again, still signed in.
  void keysReachTheWindowAgain() {
    const qsizetype from = programMark();
    ASSERT_TRUE(key(QStringLiteral("ctrl+bracketleft")));
    ASSERT_TRUE(programSays(QStringLiteral("window shows Thought .*"), from))
        << where() << " keyboard at " << keyboardAt().toStdString() << describe();
    ASSERT_TRUE(key(QStringLiteral("ctrl+comma")));
    ASSERT_TRUE(programSays(QStringLiteral("account page shows the account writer@example\\.com"), from))
        << where() << describe();
  }

  // "Sign out…" clicked: the question once it says where its answers are.
  std::optional<QRegularExpressionMatch> askToSignOut() {
    const qsizetype from = programMark();
    if (!clickAccountControl(QStringLiteral("Sign out…"))) return std::nullopt;
    const auto asked = programSays(
        QStringLiteral("sign-out question \"Sign out on this computer\\?\": cancel at (\\d+),(\\d+), sign out at "
                       "(\\d+),(\\d+)"),
        from);
    if (!asked) return std::nullopt;
    // The box placed by the window manager: its last places.
    stillScreen();
    const QRegularExpression line(QStringLiteral("sign-out question \"[^\"]*\": cancel at (\\d+),(\\d+), sign out at "
                                                 "(\\d+),(\\d+)"));
    QRegularExpressionMatch last;
    for (auto it = line.globalMatch(said()); it.hasNext();) last = it.next();
    return last;
  }

  // The service started and the program on a generated library, its media
  // blocks kept or not.
  void openGeneratedLibrary(bool keepMedia) {
    ASSERT_TRUE(step(QStringLiteral("the service starts; the program opens a generated library")));
    ASSERT_TRUE(startService()) << serviceLog();
    useGeneratedLibrary(2000);
    // The generator's media blocks name files no computer holds: sync waits
    // for them from the service for ever ("Sync needs attention"). Unless
    // they are what is looked at, they become paragraphs holding their names.
    if (!keepMedia)
      editLibrary([](Archive& archive, Timestamp) {
        std::vector<Block> media;
        archive.collection.blocks.forEach([&](const QString&, const Block& block) {
          if (block.media) media.push_back(block);
        });
        for (Block& block : media) {
          block.kind = BlockKind::paragraph;
          block.media.reset();
          archive.collection.blocks.set(block.id, block);
        }
      });
    launchProgram(QStringLiteral("velmora.sync.info=true"));
    ASSERT_TRUE(waitForEditorKeyboard()) << where() << describe();
  }

  // Ctrl+, and the Settings' Account tab clicked once it says where it is;
  // the program's log is read from mark on.
  void openTheAccountTab(qsizetype mark) {
    ASSERT_TRUE(key(QStringLiteral("ctrl+comma")));
    ASSERT_TRUE(waitUntilShows(QStringLiteral("Settings"))) << where() << describe();
    program->listenFrom(mark);
    const std::optional<QPoint> tab = waitForPlace(QStringLiteral("settings tab \"Account\" at (\\d+),(\\d+)"));
    ASSERT_TRUE(tab) << where() << describe();
    ASSERT_TRUE(click(*tab));
  }

  // Settings → Account → "Use email", the address and Return, a wrong code
  // first when asked, then the mailed code and "Connect library", clicked
  // or by Return (its keyboard shortcut).
  enum class Connect { byClick, byReturn };
  void signInWithTheMailedCode(bool wrongCodeFirst, Connect connect = Connect::byClick) {
    ASSERT_TRUE(step(QStringLiteral("Settings by Ctrl+, and the Account tab clicked")));
    qsizetype mark = programMark();
    ASSERT_NO_FATAL_FAILURE(openTheAccountTab(mark));
    ASSERT_TRUE(programSays(QStringLiteral("account page shows the sign-in at step choices"), mark))
        << where() << describe();
    keepScreen(QStringLiteral("01-sign-in-choices"));

    ASSERT_TRUE(step(QStringLiteral("\"Use email\" clicked: the e-mail field has the keyboard")));
    mark = programMark();
    ASSERT_TRUE(clickAccountControl(QStringLiteral("Use email"))) << where() << describe();
    ASSERT_TRUE(programSays(QStringLiteral("account page shows the sign-in at step email"), mark))
        << where() << describe();
    ASSERT_TRUE(programSays(kInEmailField, mark)) << where() << describe();
    keepScreen(QStringLiteral("02-email-page"));

    ASSERT_TRUE(step(QStringLiteral("the address typed and Return: the service mails a code")));
    mark = programMark();
    qsizetype serviceFrom = serviceMark();
    ASSERT_TRUE(type(kEmail));
    ASSERT_TRUE(key(QStringLiteral("Return")));
    const auto mailed =
        serviceSays(QStringLiteral(".*Sign-in code for writer@example\\.com: (\\d{6}) .*"), serviceFrom);
    ASSERT_TRUE(mailed) << where() << serviceLog();
    const QString code = mailed->captured(1);
    ASSERT_TRUE(programSays(QStringLiteral("account page shows the sign-in at step code"), mark))
        << where() << describe();
    ASSERT_TRUE(programSays(kInCodeField, mark)) << where() << describe();
    keepScreen(QStringLiteral("03-code-page"));

    if (wrongCodeFirst) {
      ASSERT_TRUE(step(QStringLiteral("a wrong code typed and Return: refused, the field keeps the keyboard")));
      const QString wrong = QString::number((code[0].digitValue() + 1) % 10) + code.mid(1);
      mark = programMark();
      ASSERT_TRUE(type(wrong));
      ASSERT_TRUE(key(QStringLiteral("Return")));
      ASSERT_TRUE(programSays(QStringLiteral("account sign-in problem \"%1\"").arg(kIncorrectCode), mark))
          << where() << describe();
      EXPECT_TRUE(lastSaid(QStringLiteral("account page shows")).endsWith(QStringLiteral("step code")))
          << where() << describe();
      // The request over, the keyboard is back in the field (it was disabled
      // while the request ran).
      ASSERT_TRUE(waitUntil([&] {
        return keyboardAt() == QStringLiteral("QLineEdit \"account-code-field\" in Velmora");
      })) << where()
          << " keyboard at " << keyboardAt().toStdString();
      keepScreen(QStringLiteral("04-wrong-code"));
    }

    ASSERT_TRUE(step(QStringLiteral("the mailed code typed and Return; \"Connect library\"")));
    mark = programMark();
    if (wrongCodeFirst) {
      ASSERT_TRUE(key(QStringLiteral("ctrl+a")));
    }
    ASSERT_TRUE(type(code));
    ASSERT_TRUE(key(QStringLiteral("Return")));
    ASSERT_TRUE(programSays(QStringLiteral("account page shows the sign-in at step confirm"), mark))
        << where() << describe();
    keepScreen(QStringLiteral("05-confirm-page"));
    connectingFrom = mark;
    serviceFrom = serviceMark();
    if (connect == Connect::byClick) {
      ASSERT_TRUE(clickAccountControl(QStringLiteral("Connect library"))) << where() << describe();
    } else {
      // Once the page says where its button is, it is shown and enabled.
      program->listenFrom(mark);
      ASSERT_TRUE(waitForPlace(QStringLiteral("account control \"Connect library\" at (\\d+),(\\d+)")))
          << where() << describe();
      ASSERT_TRUE(key(QStringLiteral("Return")));
    }
    ASSERT_TRUE(serviceSays(QStringLiteral(".*writer@example\\.com signed in on “.*”\\."), serviceFrom))
        << where() << serviceLog();
  }

  // Where the program's log stood before "Connect library" was clicked.
  // The service started with `quota` (as --account-quota takes it) an
  // account, the program on a new library, signed in and "Up to date".
  void signInWithAQuota(const QString& quota) {
    ASSERT_TRUE(step(QStringLiteral("the service starts with %1 an account; the program on a new library").arg(quota)));
    ASSERT_TRUE(startService({QStringLiteral("--account-quota"), quota})) << serviceLog();
    launchProgram(QStringLiteral("velmora.sync.info=true"));
    ASSERT_TRUE(waitForEditorKeyboard()) << where() << describe();
    ASSERT_NO_FATAL_FAILURE(signInWithTheMailedCode(false));
    ASSERT_TRUE(programSays(QStringLiteral("account sync status \"Up to date\""), connectingFrom))
        << where() << describe();
  }

  // The sidebar's "Sync needs attention" row, said after `from`, clicked;
  // the mark from which the Account page speaks, none when the row never came.
  std::optional<qsizetype> clickTheAttentionRow(qsizetype from) {
    program->listenFrom(from);
    const std::optional<QPoint> attention =
        waitForPlace(QStringLiteral("sidebar sync row \"Sync needs attention\" at (\\d+),(\\d+)"));
    const qsizetype mark = programMark();
    if (!attention || !click(*attention)) return std::nullopt;
    return mark;
  }

  qsizetype connectingFrom = 0;
  QTemporaryDir data;
  quint16 port = 0;
  std::unique_ptr<ProgramUnderTest> service;
  PrivateKeyring keyring;
};

TEST_F(SyncSignInJourney, ACodeFromTheServiceSignsInTheStatusFollowsItAndSignOutAsks) {
  ASSERT_NO_FATAL_FAILURE(openGeneratedLibrary(false));
  ASSERT_NO_FATAL_FAILURE(signInWithTheMailedCode(true));
  qsizetype mark = connectingFrom;
  ASSERT_TRUE(step(QStringLiteral("the page shows the account, and then \"Up to date\"")));
  ASSERT_TRUE(programSays(QStringLiteral("account page shows the account writer@example\\.com"), mark))
      << where() << describe();
  ASSERT_TRUE(programSays(QStringLiteral("account sync status \"Up to date\""), mark)) << where() << describe();
  keepScreen(QStringLiteral("06-signed-in-up-to-date"));

  ASSERT_TRUE(step(QStringLiteral("a new thought by Ctrl+N, a line typed: it reaches the service's store")));
  ASSERT_TRUE(key(QStringLiteral("ctrl+n")));
  ASSERT_TRUE(waitForEditorKeyboard()) << where() << describe();
  const QString line = QStringLiteral("Harbour lights seen from the ferry");
  ASSERT_TRUE(type(line));
  ASSERT_TRUE(waitUntil([&] { return serviceStoreHolds(line); })) << where() << serviceLog();

  ASSERT_TRUE(step(QStringLiteral("the service stops: the sidebar's sync row shows; typing goes on")));
  mark = programMark();
  stopService();
  program->listenFrom(mark);
  const std::optional<QPoint> attention =
      waitForPlace(QStringLiteral("sidebar sync row \"Sync needs attention\" at (\\d+),(\\d+)"));
  ASSERT_TRUE(attention) << where() << describe();
  const QString offline = line + QStringLiteral(" while the service rests");
  ASSERT_TRUE(type(QStringLiteral(" while the service rests")));
  ASSERT_TRUE(waitForSaved([&](const Archive& saved) {
    bool holds = false;
    saved.collection.blocks.forEach(
        [&](const QString&, const Block& block) { holds = holds || block.text == offline; });
    return holds;
  })) << where()
      << describe();

  ASSERT_TRUE(step(QStringLiteral("the sync row clicked: the Account page says the service can't be reached")));
  mark = programMark();
  ASSERT_TRUE(click(*attention));
  ASSERT_TRUE(programSays(QStringLiteral("account page shows the account writer@example\\.com"), mark))
      << where() << describe();
  ASSERT_TRUE(programSays(QStringLiteral("account sync status \"Offline · saved on this computer\""), mark))
      << where() << describe();
  ASSERT_TRUE(programSays(QStringLiteral("account sync problem \"The sync service can’t be reached\\. Your writing is "
                                         "saved on this computer\\.\""),
                          mark))
      << where() << describe();
  keepScreen(QStringLiteral("07-service-stopped"));

  ASSERT_TRUE(step(QStringLiteral("the service runs again: \"Up to date\", the problem and the row gone")));
  mark = programMark();
  ASSERT_TRUE(startService()) << serviceLog();
  ASSERT_TRUE(programSays(QStringLiteral("account sync status \"Up to date\""), mark)) << where() << describe();
  ASSERT_TRUE(programSays(QStringLiteral("account sync problem gone"), mark)) << where() << describe();
  ASSERT_TRUE(programSays(QStringLiteral("sidebar sync row gone"), mark)) << where() << describe();
  // What was typed while it rested reached it.
  ASSERT_TRUE(waitUntil([&] { return serviceStoreHolds(offline); })) << where() << serviceLog();
  keepScreen(QStringLiteral("08-service-back"));

  ASSERT_TRUE(step(QStringLiteral("\"Sign out…\": Escape keeps the account; the window's keys answer")));
  std::optional<QRegularExpressionMatch> question = askToSignOut();
  ASSERT_TRUE(question) << where() << describe();
  keepActiveWindow(QStringLiteral("09-sign-out-question"));
  ASSERT_TRUE(key(QStringLiteral("Escape")));
  ASSERT_NO_FATAL_FAILURE(keysReachTheWindowAgain());

  ASSERT_TRUE(step(QStringLiteral("\"Sign out…\": Return keeps the account too")));
  question = askToSignOut();
  ASSERT_TRUE(question) << where() << describe();
  ASSERT_TRUE(key(QStringLiteral("Return")));
  ASSERT_NO_FATAL_FAILURE(keysReachTheWindowAgain());

  ASSERT_TRUE(step(QStringLiteral("\"Sign out…\": \"Cancel\" clicked keeps the account")));
  question = askToSignOut();
  ASSERT_TRUE(question) << where() << describe();
  ASSERT_TRUE(click(QPoint(question->captured(1).toInt(), question->captured(2).toInt())));
  ASSERT_NO_FATAL_FAILURE(keysReachTheWindowAgain());
  EXPECT_EQ(lastSaid(QStringLiteral("account page shows")), QStringLiteral("the account writer@example.com"))
      << where() << describe();
  EXPECT_FALSE(service->said().contains(QStringLiteral("signed out"))) << where() << serviceLog();

  ASSERT_TRUE(step(QStringLiteral("\"Sign out…\": \"Sign out\" clicked signs out")));
  question = askToSignOut();
  ASSERT_TRUE(question) << where() << describe();
  mark = programMark();
  const qsizetype serviceFrom = serviceMark();
  ASSERT_TRUE(click(QPoint(question->captured(3).toInt(), question->captured(4).toInt())));
  ASSERT_TRUE(serviceSays(QStringLiteral(".*writer@example\\.com signed out on “.*”\\."), serviceFrom))
      << where() << serviceLog();
  ASSERT_TRUE(programSays(QStringLiteral("account page shows the sign-in at step choices"), mark))
      << where() << describe();
  ASSERT_TRUE(waitUntil([&] { return keyboardAt().endsWith(QStringLiteral(" in Velmora")); }))
      << where() << " keyboard at " << keyboardAt().toStdString();
  keepScreen(QStringLiteral("10-signed-out"));

  ASSERT_TRUE(step(QStringLiteral("back to the writing by Ctrl+[, the line still there")));
  mark = programMark();
  ASSERT_TRUE(key(QStringLiteral("ctrl+bracketleft")));
  ASSERT_TRUE(programSays(QStringLiteral("window shows Thought .*"), mark)) << where() << describe();
  quitWithKeys();
  const std::optional<Archive> saved = savedLibrary();
  ASSERT_TRUE(saved);
  bool kept = false;
  saved->collection.blocks.forEach([&](const QString&, const Block& block) { kept = kept || block.text == offline; });
  EXPECT_TRUE(kept) << "the typed line is in the saved library";
  EXPECT_EQ(service->state(), QProcess::Running) << "the service never fell over";
}

// The generator's media blocks name files no computer holds. Once signed in,
// sync asks the service for them and, the service having none, waits for
// them: the Account page says what it waits for and the sidebar's sync row
// "Sync needs attention", while the writing itself reached the service.
TEST_F(SyncSignInJourney, FilesNoComputerHoldsLeaveSyncSayingWhatItWaitsFor) {
  ASSERT_NO_FATAL_FAILURE(openGeneratedLibrary(true));
  ASSERT_NO_FATAL_FAILURE(signInWithTheMailedCode(false, Connect::byReturn));

  ASSERT_TRUE(step(QStringLiteral("the account shows; sync then waits for the files, and says so")));
  const qsizetype mark = connectingFrom;
  ASSERT_TRUE(programSays(QStringLiteral("account page shows the account writer@example\\.com"), mark))
      << where() << describe();
  ASSERT_TRUE(programSays(QStringLiteral("account sync problem \"A file is waiting for its other computer to finish "
                                         "uploading\\. Writing is already saved\\.\""),
                          mark))
      << where() << describe();
  // The files are asked for again every half minute: still syncing them.
  ASSERT_TRUE(programSays(QStringLiteral("account sync status \"Syncing files…\""), mark)) << where() << describe();
  program->listenFrom(mark);
  ASSERT_TRUE(waitForPlace(QStringLiteral("sidebar sync row \"Sync needs attention\" at (\\d+),(\\d+)")))
      << where() << describe();
  keepScreen(QStringLiteral("06-files-waited-for"));
  // The writing is on the service: a plain line of the thought shown.
  const std::optional<Archive> saved = savedLibrary();
  ASSERT_TRUE(saved);
  const std::vector<Block> shown = focusedBlocks(*saved);
  const QRegularExpression plain(QStringLiteral("^[A-Za-z ]{12,}$"));
  const auto line = std::ranges::find_if(shown, [&](const Block& block) { return plain.match(block.text).hasMatch(); });
  ASSERT_NE(line, shown.end());
  ASSERT_TRUE(waitUntil([&] { return serviceStoreHolds(line->text); })) << where() << serviceLog();
  quitWithKeys();
  EXPECT_EQ(service->state(), QProcess::Running) << "the service never fell over";
}

// The account's room spent: the service keeps at most 2 MB for it, and a
// picture larger than that is pasted into the writing of a new library.
// The file can't be stored: the sidebar's sync row says "Sync needs
// attention" and opens the Account page, which says so beside "The sync
// server needs more storage for your files.". Started again with room, the
// service takes the file and the page says "Up to date".
TEST_F(SyncSignInJourney, AFullAccountSaysTheServiceNeedsRoomUntilThereIsRoom) {
  ASSERT_NO_FATAL_FAILURE(signInWithAQuota(QStringLiteral("2M")));

  ASSERT_TRUE(step(QStringLiteral("a new thought by Ctrl+N, a picture of 3 MB pasted")));
  qsizetype mark = programMark();
  ASSERT_TRUE(key(QStringLiteral("ctrl+n")));
  ASSERT_TRUE(programSays(QStringLiteral("editor took the keyboard for editing"), mark)) << where() << describe();
  // Noise: PNG can't make it much smaller than its pixels.
  QImage picture(1000, 1000, QImage::Format_RGB32);
  quint32 seed = 7;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      seed = seed * 1664525u + 1013904223u;
      picture.setPixel(x, y, seed >> 8);
    }
  QByteArray png;
  QBuffer buffer(&png);
  ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
  ASSERT_GT(png.size(), 2'500'000);
  ASSERT_TRUE(offerClipboard(QStringLiteral("image/png"), png));
  mark = programMark();
  ASSERT_TRUE(key(QStringLiteral("ctrl+v")));
  std::optional<QString> asset;
  ASSERT_TRUE(waitForSaved([&](const Archive& saved) {
    saved.collection.blocks.forEach([&](const QString&, const Block& block) {
      if (block.kind == BlockKind::image && block.media && block.media->assetID) asset = block.media->assetID;
    });
    return asset.has_value();
  })) << where()
      << describe();

  ASSERT_TRUE(step(QStringLiteral("the file refused: the sidebar's sync row, clicked, opens the Account page")));
  const std::optional<qsizetype> opened = clickTheAttentionRow(mark);
  ASSERT_TRUE(opened) << where() << describe() << serviceLog();
  mark = *opened;
  ASSERT_TRUE(programSays(QStringLiteral("account sync status \"Sync needs attention\""), mark))
      << where() << describe();
  ASSERT_TRUE(programSays(
      QStringLiteral("account sync problem \"The sync server needs more storage for your files\\.\""), mark))
      << where() << describe();
  keepScreen(QStringLiteral("06-account-full"));

  ASSERT_TRUE(step(QStringLiteral("the service started again with room: the file goes, \"Up to date\"")));
  mark = programMark();
  stopService();
  ASSERT_TRUE(startService()) << serviceLog();
  ASSERT_TRUE(programSays(QStringLiteral("account sync status \"Up to date\""), mark)) << where() << describe();
  ASSERT_TRUE(programSays(QStringLiteral("account sync problem gone"), mark)) << where() << describe();
  ASSERT_TRUE(programSays(QStringLiteral("sidebar sync row gone"), mark)) << where() << describe();
  const QStringList accounts =
      QDir(data.filePath(QStringLiteral("assets"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  ASSERT_EQ(accounts.size(), 1);
  EXPECT_TRUE(QFileInfo(data.filePath(QStringLiteral("assets/") + accounts[0] + u'/' + *asset)).isFile());
  keepScreen(QStringLiteral("07-room-again"));
  quitWithKeys();
}

// A service whose account has no room for the library's writing answers
// its exchanges 507: the status line says sync needs attention beside the
// sentence, never that the service is out of reach.
TEST_F(SyncSignInJourney, AnAccountWithNoRoomForTheWritingNeedsAttentionNotOffline) {
  ASSERT_NO_FATAL_FAILURE(signInWithAQuota(QStringLiteral("4K")));

  ASSERT_TRUE(step(QStringLiteral("a new thought by Ctrl+N, 8 KB of text pasted: refused for want of room")));
  qsizetype mark = programMark();
  ASSERT_TRUE(key(QStringLiteral("ctrl+n")));
  ASSERT_TRUE(programSays(QStringLiteral("editor took the keyboard for editing"), mark)) << where() << describe();
  const QString words = QStringLiteral("Words that need more room than the account has. ").repeated(160);
  ASSERT_TRUE(offerClipboard(QStringLiteral("text/plain"), words.toUtf8()));
  mark = programMark();
  ASSERT_TRUE(key(QStringLiteral("ctrl+v")));
  ASSERT_TRUE(waitForSaved([&](const Archive& saved) {
    qsizetype pasted = 0;
    saved.collection.blocks.forEach([&](const QString&, const Block& block) {
      if (block.text.contains(QStringLiteral("Words that need more room"))) pasted += block.text.size();
    });
    return pasted >= words.trimmed().size();
  })) << where()
      << describe();

  ASSERT_TRUE(step(QStringLiteral("the writing refused: the sidebar's sync row, clicked, opens the Account page")));
  const std::optional<qsizetype> opened = clickTheAttentionRow(mark);
  ASSERT_TRUE(opened) << where() << describe() << serviceLog();
  mark = *opened;
  ASSERT_TRUE(programSays(QStringLiteral("account sync problem \"The sync server needs more storage for your "
                                         "writing\\.\""),
                          mark))
      << where() << describe() << serviceLog();
  // The service answered: the line doesn't say it is out of reach.
  ASSERT_TRUE(waitUntil([&] {
    return lastSaid(QStringLiteral("account sync status")) == QStringLiteral("\"Sync needs attention\"");
  })) << where()
      << describe();
  keepScreen(QStringLiteral("08-writing-full"));

  ASSERT_TRUE(step(QStringLiteral("the service started again with room: \"Up to date\"")));
  mark = programMark();
  stopService();
  ASSERT_TRUE(startService()) << serviceLog();
  ASSERT_TRUE(programSays(QStringLiteral("account sync status \"Up to date\""), mark)) << where() << describe();
  ASSERT_TRUE(programSays(QStringLiteral("account sync problem gone"), mark)) << where() << describe();
  quitWithKeys();
}

// The Account page opened before the service runs: sign-in can't be
// reached, and the page offers "Try again", which, once the service runs,
// brings the e-mail sign-in.
TEST_F(SyncSignInJourney, SignInThatCantBeReachedIsTriedAgainOnceTheServiceRuns) {
  ASSERT_TRUE(step(QStringLiteral("the program on a new library, the service not running yet")));
  launchProgram(QStringLiteral("velmora.sync.info=true"));
  ASSERT_TRUE(waitForEditorKeyboard()) << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("Settings → Account: sign-in can't be reached")));
  qsizetype mark = programMark();
  ASSERT_NO_FATAL_FAILURE(openTheAccountTab(mark));
  ASSERT_TRUE(programSays(QStringLiteral("account sign-in problem \"Sign-in couldn’t be reached\\. Check your "
                                         "connection and try again\\. You can keep writing\\.\""),
                          mark))
      << where() << describe();
  keepScreen(QStringLiteral("01-sign-in-unreachable"));

  ASSERT_TRUE(step(QStringLiteral("the service starts; \"Try again\" clicked brings \"Use email\"")));
  ASSERT_TRUE(startService()) << serviceLog();
  mark = programMark();
  ASSERT_TRUE(clickAccountControl(QStringLiteral("Try again"))) << where() << describe();
  ASSERT_TRUE(programSays(QStringLiteral("account sign-in problem gone"), mark)) << where() << describe();
  ASSERT_TRUE(clickAccountControl(QStringLiteral("Use email"))) << where() << describe();
  ASSERT_TRUE(programSays(QStringLiteral("account page shows the sign-in at step email"), mark))
      << where() << describe();
  ASSERT_TRUE(programSays(kInEmailField, mark)) << where() << describe();
  quitWithKeys();
}

} // namespace
} // namespace velmora::testing
