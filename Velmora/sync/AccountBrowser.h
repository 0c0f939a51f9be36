#pragma once
// How the sign-in flow opens the service's web sign-in: a factory of
// sessions (AccountBrowser) and the session it makes (AccountBrowserSession),
// so the flow depends on two operations and a completion and tests can give
// a browser of their own.
//
// A session is made for a start address and a completion, and not started;
// start() shows the sign-in and says whether it could; cancel() ends the
// session, after which its completion is never called. The completion gets
// the callback address, or an error (userCancelled when the person closed
// the sign-in, where the browser can tell).
//
// system() opens the address in the desktop's browser. The service sends the
// browser back to "com.velmora.auth://complete?…"; the desktop starts this
// program with that address, the new process hands it to the running one
// and ends, and the running one gives it to AccountCallbacks, which passes
// it to the session waiting for it. The desktop's browser never says it was
// closed: the session waits until cancelled. cancel() stops listening; the
// browser's tab stays.

#include <QObject>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

struct AccountBrowserError {
  bool userCancelled = false;
  QString detail;
};

class AccountBrowserSession {
public:
  virtual ~AccountBrowserSession() = default;
  virtual bool start() = 0;
  virtual void cancel() = 0;
};

// Callback addresses arriving from outside the process, for the one session
// that waits for them; with none waiting they are dropped.
class AccountCallbacks final : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

  static QString scheme() { return QStringLiteral("com.velmora.auth"); }
  // Whether a program argument is a callback address (its scheme is ours).
  static bool isCallback(const QString& argument);

  // The waiting session's handler, replacing any earlier one; the id stops it.
  std::uint64_t listen(std::function<void(const QUrl&)> handler);
  void stopListening(std::uint64_t id);
  bool listening() const { return static_cast<bool>(handler_); }

  // Hands `url` to the waiting session, which stops waiting; false when none
  // waited and the address was dropped.
  bool deliver(const QUrl& url);

Q_SIGNALS:
  // Every delivered address, whether a session took it.
  void received(const QUrl& url, bool taken);

private:
  std::function<void(const QUrl&)> handler_;
  std::uint64_t listener_ = 0;
  std::uint64_t nextListener_ = 1;
};

struct AccountBrowser {
  using Completion = std::function<void(std::optional<QUrl> callback, std::optional<AccountBrowserError> error)>;
  std::function<std::unique_ptr<AccountBrowserSession>(const QUrl& start, Completion completion)> make;

  // The desktop's browser, its callback through `callbacks` (which must
  // outlive every session made).
  static AccountBrowser system(AccountCallbacks& callbacks);
};

} // namespace velmora
