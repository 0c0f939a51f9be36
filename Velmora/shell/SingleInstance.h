#pragma once
// One running program per user and library: the first launch listens on a
// local socket named after the library folder; a later launch finds it,
// asks it to bring its window forward and ends. This also keeps two
// processes off one library.

#include <QObject>
#include <QString>

class QLocalServer;

namespace velmora {

class SingleInstance final : public QObject {
  Q_OBJECT
public:
  // The socket name for a library folder (per user, per folder).
  static QString serverName(const QString& libraryFolder);

  explicit SingleInstance(QString libraryFolder, QObject* parent = nullptr);

  // True when another instance answered (and was asked to raise its window);
  // the caller then ends. Otherwise this instance starts listening.
  bool handOverToRunning();

Q_SIGNALS:
  void raiseRequested();

private:
  QString name_;
  QLocalServer* server_ = nullptr;
};

} // namespace velmora
