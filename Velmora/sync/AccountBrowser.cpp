/*
 * Carries a sign-in out to the desktop's browser and its callback address back to the session that
 * waits for it. A session registers a handler with AccountCallbacks and then opens its address;
 * deliver() later passes the arriving address to that handler once. Listener ids tie a handler to
 * its session, so an old session can't remove a newer one's handler.
 */
#include "Velmora/sync/AccountBrowser.h"

#include <QDesktopServices>
#include <QPointer>

namespace velmora {

bool AccountCallbacks::isCallback(const QString& argument) {
  const QUrl url(argument, QUrl::StrictMode);
  return url.isValid() && url.scheme() == scheme();
}

std::uint64_t AccountCallbacks::listen(std::function<void(const QUrl&)> handler) {
  handler_ = std::move(handler);
  listener_ = nextListener_++;
  return listener_;
}

void AccountCallbacks::stopListening(std::uint64_t id) {
  // An id that was replaced by a later listen() or already used up by deliver() no longer matches,
  // and the call does nothing.
  if (id != listener_) return;
  handler_ = nullptr;
  listener_ = 0;
}

bool AccountCallbacks::deliver(const QUrl& url) {
  // The handler is taken out before anything is called, so received() and the handler itself find
  // nobody listening, and a listen() made from either one isn't wiped afterwards.
  std::function<void(const QUrl&)> handler = std::move(handler_);
  handler_ = nullptr;
  listener_ = 0;
  Q_EMIT received(url, static_cast<bool>(handler));
  if (!handler) return false;
  handler(url);
  return true;
}

namespace {

class SystemBrowserSession final : public AccountBrowserSession {
public:
  SystemBrowserSession(AccountCallbacks* callbacks, QUrl address, AccountBrowser::Completion completion)
      : callbacks_(callbacks), start_(std::move(address)), completion_(std::move(completion)) {}
  ~SystemBrowserSession() override { cancel(); }

  bool start() override {
    if (!callbacks_) return false;
    // The handler holds its own copy of the completion and no pointer to this session, which may
    // be destroyed while the handler runs.
    auto completion = completion_;
    // Listening starts before the browser opens, so a quick callback finds its handler; if opening
    // fails, cancel() takes the handler away again.
    listener_ = callbacks_->listen([completion](const QUrl& url) { completion(url, std::nullopt); });
    if (QDesktopServices::openUrl(start_)) return true;
    cancel();
    return false;
  }
  void cancel() override {
    if (callbacks_ && listener_) callbacks_->stopListening(listener_);
    listener_ = 0;
  }

private:
  QPointer<AccountCallbacks> callbacks_;
  QUrl start_;
  AccountBrowser::Completion completion_;
  std::uint64_t listener_ = 0;
};

} // namespace

AccountBrowser AccountBrowser::system(AccountCallbacks& callbacks) {
  QPointer<AccountCallbacks> guard(&callbacks);
  return {[guard](const QUrl& address, Completion completion) -> std::unique_ptr<AccountBrowserSession> {
    // Without the router nothing could come back: a session that never starts.
    return std::make_unique<SystemBrowserSession>(guard.data(), address, std::move(completion));
  }};
}

} // namespace velmora
