#pragma once
// One running program per user and library: the first launch listens on a
// local socket named after the library folder; a later launch finds it,
// asks it to bring its window forward (and hands it the sign-in callback
// address the desktop started it with, if any) and ends. This also keeps two
// processes off one library, also when the library's own lock can't be
// written (a full disk).
//
// Deciding who is first is atomic: a lock file beside the socket (taken
// with an exclusive create, held for the life of the process, stale once its
// process is gone) names the one instance that may listen. Two launches at
// the same instant therefore never both start a server: the one without the
// lock waits until the other listens and hands over to it.

#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

class QLocalServer;
class QLockFile;

namespace velmora {

class SingleInstance final : public QObject {
  Q_OBJECT
public:
  // How long a later launch waits for the first one to start listening.
  static constexpr std::chrono::milliseconds kHandOverWait{10000};

  // The socket name for a library folder (per user, per folder).
  static QString serverName(const QString& libraryFolder);

  explicit SingleInstance(QString libraryFolder, QObject* parent = nullptr);
  ~SingleInstance() override;

  // True when another instance holds the guard; it was asked to raise its
  // window and given `callback` (or, when it never answered, this launch
  // gives up), and the caller ends. Otherwise this instance holds the guard
  // and listens.
  bool handOverToRunning(const std::optional<QUrl>& callback = std::nullopt);

Q_SIGNALS:
  void raiseRequested();
  // A later launch's callback address, exactly as it was given.
  void callbackReceived(const QUrl& url);

private:
  bool askRunningToRaise(const std::optional<QUrl>& callback) const;
  void readLine(const QByteArray& line);
  void listen();

  QString name_;
  std::unique_ptr<QLockFile> guard_;
  QLocalServer* server_ = nullptr;
};

} // namespace velmora
