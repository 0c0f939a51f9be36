#pragma once
// An X server of a benchmark's own: Xvfb on a free display number (it picks
// one and says which), with a screen that holds two windows of the
// program's size side by side. It keeps its state when its last client
// leaves, so programs can be started on it one after another. Ended with
// the object.

#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace velmora {

class XvfbServer {
public:
  static bool installed() { return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty(); }

  // False when it did not come up.
  bool start() {
    server_.setProgram(QStringLiteral("Xvfb"));
    server_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                          QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("3440x1000x24"),
                          QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    server_.start();
    if (!server_.waitForStarted(5000)) return false;
    // The display number is written once the server accepts connections.
    QByteArray said;
    while (!said.contains('\n') && server_.state() == QProcess::Running && server_.waitForReadyRead(10000))
      said += server_.readAllStandardOutput();
    bool ok = false;
    const int number = said.trimmed().toInt(&ok);
    if (!ok) return false;
    name_ = QStringLiteral(":%1").arg(number);
    return true;
  }

  ~XvfbServer() {
    if (server_.state() == QProcess::NotRunning) return;
    server_.terminate();
    if (!server_.waitForFinished(5000)) server_.kill();
    server_.waitForFinished(5000);
  }

  const QString& name() const { return name_; }

private:
  QProcess server_;
  QString name_;
};

} // namespace velmora
