#pragma once
// A test that runs the real program as a child process of its own test
// executable: the child's environment (the test's X display, its own home
// and data folders, no session bus, so no keyring) and what it says on its
// standard output, read line by line.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>
#include <string>

namespace velmora::testing {

inline QProcessEnvironment programChildEnvironment(const QString& displayName, const QTemporaryDir& home) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("DISPLAY"), displayName);
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  environment.insert(QStringLiteral("HOME"), home.path());
  environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
  environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
  return environment;
}

struct ProgramChildOutput {
  // Everything the child said so far, and how many of its lines a wait
  // has already matched.
  QString said;
  qsizetype checked = 0;

  // Waits, serving this process's events meanwhile (the test's servers live
  // here), until the child says a line after the last matched one that
  // matches `pattern` whole; returns its match.
  std::optional<QRegularExpressionMatch> nextLine(QProcess& program, const QString& pattern, int ms) {
    const QRegularExpression expression(QStringLiteral("^") + pattern + QStringLiteral("$"));
    QElapsedTimer timer;
    timer.start();
    for (;;) {
      said += QString::fromUtf8(program.readAllStandardOutput());
      const QStringList lines = said.split(QLatin1Char('\n'));
      for (qsizetype i = checked; i + 1 < lines.size(); ++i) {
        const QRegularExpressionMatch match = expression.match(lines[i]);
        if (match.hasMatch()) {
          checked = i + 1;
          return match;
        }
      }
      if (timer.elapsed() > ms || program.state() == QProcess::NotRunning) return std::nullopt;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      program.waitForReadyRead(20);
    }
  }

  // Whether it runs, what it said and its errors, for a failure message.
  std::string childReport(QProcess& program) {
    said += QString::fromUtf8(program.readAllStandardOutput());
    return QStringLiteral("running %1, said:\n%2\nerrors:\n%3")
        .arg(program.state() == QProcess::Running)
        .arg(said, QString::fromUtf8(program.readAllStandardError()))
        .toStdString();
  }
};

} // namespace velmora::testing
