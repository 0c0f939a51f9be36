/*
 * Runs a child process and turns its two output channels into text that a test can search. The
 * waits, the text accessors and report() go through hear(), which drains both channels and appends
 * to said_ or other_ depending on lines_. mark_ is a position in said_: waitForLine() searches
 * from it, and launch() and forgetSaid() put it back to 0 when they empty the text it indexes.
 * waitUntil() is the loop beneath waitForLine(), alternating between reading the child and running
 * the test's own event loop.
 */
#include "tests/support/ProgramUnderTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>

namespace velmora::testing {

// An unset or non-numeric variable leaves `ok` false and the time as it is, as does any value of 1
// or less. With the variable at 3, slowed(10000) gives 30000.
int slowed(int ms) {
  bool ok = false;
  const int slowdown = qEnvironmentVariableIntValue("VELMORA_JOURNEY_SLOWDOWN", &ok);
  return ms * (ok && slowdown > 1 ? slowdown : 1);
}

QString programPath() {
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../Velmora/velmora"));
}

// Only the variables are set; the folders are not created here. An empty `data` falls back to the
// "data" folder inside `home`.
QProcessEnvironment homeEnvironment(const QString& home, const QString& data) {
  const QDir folder(home);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("HOME"), home);
  environment.insert(QStringLiteral("XDG_DATA_HOME"), data.isEmpty() ? folder.filePath(QStringLiteral("data")) : data);
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("config")));
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.filePath(QStringLiteral("runtime")));
  environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
  return environment;
}

ProgramUnderTest::ProgramUnderTest(Lines lines) : lines_(lines) {
  // waitForReadyRead() wakes for the channel the lines come on.
  setReadChannel(lines == Lines::output ? QProcess::StandardOutput : QProcess::StandardError);
}

ProgramUnderTest::~ProgramUnderTest() {
  if (state() == QProcess::NotRunning) return;
  kill();
  waitForFinished(5000);
}

// Text and mark from an earlier run are dropped first, so the same object can be launched again
// without old lines matching. The environment must be set before start(), which is when the child
// receives it.
bool ProgramUnderTest::launch(const QString& file, const QStringList& arguments,
                              const QProcessEnvironment& environment) {
  said_.clear();
  other_.clear();
  mark_ = 0;
  setProcessEnvironment(environment);
  QProcess::start(file, arguments);
  return waitForStarted(slowed(10000));
}

void ProgramUnderTest::hear() {
  const QByteArray output = readAllStandardOutput();
  const QByteArray errors = readAllStandardError();
  said_ += QString::fromUtf8(lines_ == Lines::output ? output : errors);
  other_ += QString::fromUtf8(lines_ == Lines::output ? errors : output);
}

// The reference is to the live text, which grows with later waits; copy it to keep a moment's
// state.
const QString& ProgramUnderTest::said() {
  hear();
  return said_;
}

const QString& ProgramUnderTest::otherChannel() {
  hear();
  return other_;
}

// Reading first makes sure that output already waiting in the pipe is forgotten too. The other
// channel's text is kept.
void ProgramUnderTest::forgetSaid() {
  hear();
  said_.clear();
  mark_ = 0;
}

void ProgramUnderTest::listenFromNow() {
  hear();
  mark_ = said_.size();
}

std::optional<QRegularExpressionMatch> ProgramUnderTest::waitForLine(const QString& pattern, int ms) {
  // The group makes the anchors hold for the whole pattern: with "a|b", a bare ^a|b$ would also
  // match a line that merely starts with a.
  const QRegularExpression line(QStringLiteral("^(?:") + pattern + QStringLiteral(")$"));
  // `from` skips lines already tried, so each is matched once per call. mark_ moves only on a
  // match, so after a timeout the next call sees those lines again.
  qsizetype from = mark_;
  std::optional<QRegularExpressionMatch> found;
  waitUntil(
      [&] {
        for (qsizetype end = said_.indexOf(u'\n', from); end >= 0; end = said_.indexOf(u'\n', from)) {
          // A copy of the line: a match keeps its subject, and said_ grows.
          QRegularExpressionMatch match = line.match(said_.mid(from, end - from));
          from = end + 1;
          if (match.hasMatch()) {
            mark_ = from;
            found = std::move(match);
            return true;
          }
        }
        return false;
      },
      ms);
  return found;
}

std::optional<QRegularExpressionMatch> ProgramUnderTest::lastLine(const QString& pattern) {
  const QRegularExpression line(QStringLiteral("^(?:") + pattern + QStringLiteral(")$"));
  hear();
  // Backwards from the last whole line.
  for (qsizetype end = said_.lastIndexOf(u'\n'); end >= 0;) {
    // A newline at position 0 has nothing before it, and lastIndexOf() would take -1 as the last
    // character and start over from the end. For "a\nb\n", end is 3 and start is 1, giving "b";
    // then end is 1 and start is -1, giving "a".
    const qsizetype start = end == 0 ? -1 : said_.lastIndexOf(u'\n', end - 1);
    QRegularExpressionMatch match = line.match(said_.mid(start + 1, end - start - 1));
    if (match.hasMatch()) return match;
    if (start < 0) break;
    end = start;
  }
  return std::nullopt;
}

// `holds` is tried at least once, even with `ms` at 0, and may be called again after it answered
// false, so it must bear repeated calls.
bool ProgramUnderTest::waitUntil(const std::function<bool()>& holds, int ms) {
  QElapsedTimer timer;
  timer.start();
  for (;;) {
    hear();
    if (holds()) return true;
    // What it said before it ended is still looked at once.
    if (timer.elapsed() > ms || state() == QProcess::NotRunning) {
      hear();
      return holds();
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    waitForReadyRead(20);
  }
}

bool ProgramUnderTest::waitForEnd(int ms) {
  // The state is checked first because waitForFinished() answers false for a process that has
  // already ended.
  const bool ended = state() == QProcess::NotRunning || waitForFinished(ms);
  hear();
  return ended;
}

bool ProgramUnderTest::terminateAndWait(int ms) {
  terminate();
  return waitForEnd(ms);
}

bool ProgramUnderTest::endedCleanly() const {
  return state() == QProcess::NotRunning && exitStatus() == QProcess::NormalExit && exitCode() == 0;
}

std::string ProgramUnderTest::report(qsizetype tail) {
  hear();
  const QString how = state() == QProcess::Running          ? QStringLiteral("running")
                      : exitStatus() == QProcess::CrashExit ? QStringLiteral("crashed")
                                                            : QStringLiteral("exited with code %1").arg(exitCode());
  // The three texts go into one arg() call, so a "%1" in the program's own output is not taken for
  // a placeholder.
  return QStringLiteral("%1; said:\n%2\nother channel:\n%3")
      .arg(how, said_.right(tail), other_.right(tail))
      .toStdString();
}

} // namespace velmora::testing
