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
//
// A hand-over counts once the running copy says it took it ("ok"). A copy
// that is ending (its quit under way) takes none: it stops listening and
// drops the launches connected to it, keeping the guard until its process
// ends, so a later launch waits for it and then opens the library itself.
// A launch that waited kHandOverWait for a holder that neither answers nor
// ends opens the library itself too (read-only while the other holds it)
// rather than showing nothing.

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
  // How long a later launch waits for the first one to listen and answer,
  // or end.
  static constexpr std::chrono::milliseconds kHandOverWait{10000};

  // The socket name for a library folder (per user, per folder).
  static QString serverName(const QString& libraryFolder);

  // `handOverWait`: kHandOverWait but in tests.
  explicit SingleInstance(QString libraryFolder, std::chrono::milliseconds handOverWait = kHandOverWait,
                          QObject* parent = nullptr);
  ~SingleInstance() override;

  // True when another instance took the hand-over: it was asked to raise its
  // window and given `callback`, and the caller ends. Otherwise this launch
  // goes on to open the library: holding the guard and listening, or (after
  // waiting for a holder that never answered nor ended) without them.
  bool handOverToRunning(const std::optional<QUrl>& callback = std::nullopt);

  // The program is ending: later launches wait for it to end instead of
  // handing over to it; and the quit was cancelled: they hand over again.
  void refuseHandOvers();
  void acceptHandOvers();
  bool listening() const;

Q_SIGNALS:
  void raiseRequested();
  // A later launch's callback address, exactly as it was given.
  void callbackReceived(const QUrl& url);

private:
  enum class Answer { taken, refused, none };
  Answer askRunningToRaise(const std::optional<QUrl>& callback, std::chrono::milliseconds patience) const;
  void readLine(const QByteArray& line);
  void listen();
  void takeClients();

  QString name_;
  std::chrono::milliseconds handOverWait_;
  std::unique_ptr<QLockFile> guard_;
  QLocalServer* server_ = nullptr;
  bool refusing_ = false;
};

} // namespace velmora
