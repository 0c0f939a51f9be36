// The real program on an X display of the test's own, typed into steadily
// (a key every 150 ms, faster than the save's 250 ms pause) and killed with
// SIGKILL while the typing goes on, three rounds in a row, each in a thought
// of its own. The library file, read as SQLite holds it while the program
// runs, shows the typing arriving before it stops; after each kill the
// program starts again and the file holds at least all that was seen there.
//
// Skipped where Xvfb or the X tools are not installed.
#include "EndToEndFixture.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <sqlite3.h>

#include <csignal>

namespace velmora {
namespace {

using testing::EndToEnd;

// The paragraph text starting with `start` the library file holds now, read
// without the library's lock (the program holds it): SQLite's own reader,
// read-only.
QString storedTextStarting(const QString& database, const QString& start) {
  sqlite3* db = nullptr;
  QString found;
  if (sqlite3_open_v2(QFile::encodeName(database).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* rows = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM archive_records WHERE section='blocks'", -1, &rows, nullptr) ==
        SQLITE_OK) {
      while (sqlite3_step(rows) == SQLITE_ROW) {
        const QByteArray value(static_cast<const char*>(sqlite3_column_blob(rows, 0)), sqlite3_column_bytes(rows, 0));
        const QString text = QJsonDocument::fromJson(value).object().value(QStringLiteral("text")).toString();
        if (text.startsWith(start)) found = text;
      }
    }
    sqlite3_finalize(rows);
  }
  sqlite3_close(db);
  return found;
}

class SteadyTyping : public EndToEnd {
protected:
  // Types `text` a key every 150 ms, without waiting for it to end.
  std::unique_ptr<QProcess> typeSteadily(const QString& text) {
    auto typing = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display.name());
    typing->setProcessEnvironment(environment);
    typing->start(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("150"),
                                              QStringLiteral("--"), text});
    return typing;
  }
  // xdotool killed between a key's press and its release leaves the key down
  // on the display, which keeps its state across the program's relaunch: the
  // next program would see that key held and lose what is typed after it.
  void releaseKeys(const QString& typed) {
    QStringList keys;
    for (const QChar c : typed) {
      const QString key = c == u' ' ? QStringLiteral("space") : c == u',' ? QStringLiteral("comma") : QString(c);
      if (!keys.contains(key)) keys << key;
    }
    display.run(QStringLiteral("xdotool"), QStringList{QStringLiteral("keyup")} + keys);
  }
  QString database() const { return libraryFolder() + QStringLiteral("/collection.sqlite"); }
};

TEST_F(SteadyTyping, WhatWasTypedBeforeAKillIsOnDiskAfterTheRestart) {
  writeUnfocusedLibrary();
  launch();
  startWriting();
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    if (round > 0) {
      ASSERT_TRUE(key(QStringLiteral("ctrl+n")));
      ASSERT_TRUE(waitForSaying(QStringLiteral("editor took the keyboard for editing"))) << describe();
    }
    // A hundred and fifty keys: over twenty seconds of typing that never
    // pauses long enough for the save's own pause, and that a slow machine's
    // first save still lands inside of.
    const QString start = QStringLiteral("round%1 ").arg(round);
    const QString text = QStringLiteral("steady words keep coming without a pause at all, line after line, "
                                        "as a person writes when the thought is clear and the hands keep up");
    auto typing = typeSteadily(start + text);
    ASSERT_TRUE(typing->waitForStarted(5000));
    QElapsedTimer patience;
    patience.start();
    QString seen;
    // The typing reaches the disk while it still goes on.
    while (typing->state() == QProcess::Running && patience.elapsed() < testing::kPatience) {
      const QString stored = storedTextStarting(database(), start);
      if (stored.size() >= start.size() + 12) {
        seen = stored;
        break;
      }
      typing->waitForFinished(100);
    }
    ASSERT_FALSE(seen.isEmpty()) << "nothing typed reached the disk while the typing went on; " << describe();
    ASSERT_EQ(typing->state(), QProcess::Running);
    ::kill(pid_t(program->processId()), SIGKILL);
    ASSERT_TRUE(program->waitForFinished(30000));
    typing->kill();
    typing->waitForFinished(5000);
    releaseKeys(start + text);
    std::printf("round %d: %lld characters on disk before the kill\n", round, static_cast<long long>(seen.size()));

    launch();
    ASSERT_TRUE(waitForSaying(QStringLiteral("editor took the keyboard"))) << describe();
    const QString kept = storedTextStarting(database(), start);
    EXPECT_TRUE(kept.startsWith(seen)) << "seen before the kill: " << seen.toStdString()
                                       << "; kept: " << kept.toStdString();
  }
  quit();
}

} // namespace
} // namespace velmora
