#include "Velmora/sync/KeychainSyncCredentialStore.h"

#include "Velmora/keyring/KeyringAnswer.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace velmora {

namespace {

struct KeychainAnswer {
  QKeychain::Error error = QKeychain::OtherError;
  QString words;
  QByteArray data;
};

// The answer of one job, filled on the GUI thread and waited for elsewhere.
struct KeychainWait {
  std::mutex mutex;
  std::condition_variable done;
  std::optional<KeychainAnswer> answer;

  void give(KeychainAnswer value) {
    std::lock_guard lock(mutex);
    if (answer) return;
    answer = std::move(value);
    done.notify_all();
  }
};

// Makes `make`'s job on the GUI thread, starts it and hands its answer over.
void startKeychainJob(const std::function<QKeychain::Job*()>& make, const std::shared_ptr<KeychainWait>& wait) {
  QKeychain::Job* job = make();
  job->setAutoDelete(true);
  job->setInsecureFallback(false);
  QObject::connect(job, &QKeychain::Job::finished, job, [wait](QKeychain::Job* finished) {
    KeychainAnswer answer{finished->error(), finished->errorString(), {}};
    if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(finished)) answer.data = read->binaryData();
    wait->give(std::move(answer));
  });
  // Deleted unanswered (the application ending): the waiter is released.
  QObject::connect(job, &QObject::destroyed, job, [wait] { wait->give({QKeychain::OtherError, {}, {}}); });
  job->start();
}

KeychainAnswer runKeychainJob(std::function<QKeychain::Job*()> make) {
  auto wait = std::make_shared<KeychainWait>();
  QCoreApplication* application = QCoreApplication::instance();
  if (!application) return {QKeychain::NoBackendAvailable, {}, {}};
  if (QThread::currentThread() == application->thread()) {
    // A loop of its own, kept on purpose: a caller on the GUI thread needs
    // the answer before it returns, and the program makes these calls on
    // a worker (below); no window, menu or dialog waits in it.
    QEventLoop loop;
    startKeychainJob(make, wait);
    while (true) {
      {
        std::lock_guard lock(wait->mutex);
        if (wait->answer) return *wait->answer;
      }
      loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
  }
  // A call dropped without running (the application went away) answers too.
  struct Unstarted {
    std::shared_ptr<KeychainWait> wait;
    bool started = false;
    ~Unstarted() {
      if (!started) wait->give({QKeychain::OtherError, {}, {}});
    }
  };
  auto unstarted = std::make_shared<Unstarted>();
  unstarted->wait = wait;
  QMetaObject::invokeMethod(
      application,
      [make = std::move(make), wait, unstarted] {
        unstarted->started = true;
        startKeychainJob(make, wait);
      },
      Qt::QueuedConnection);
  unstarted.reset();
  std::unique_lock lock(wait->mutex);
  wait->done.wait(lock, [&] { return wait->answer.has_value(); });
  return *wait->answer;
}

// A failed answer as the controller records it.
SyncFailure failureOf(const KeyringAnswer& answer) {
  switch (answer.kind) {
  case KeyringAnswer::Kind::noKeyring: return SyncFailure::of(SyncUIError::keyringUnavailable);
  case KeyringAnswer::Kind::locked: return SyncFailure::of(SyncUIError::keychain);
  case KeyringAnswer::Kind::done:
  case KeyringAnswer::Kind::missing:
  case KeyringAnswer::Kind::failed: break;
  }
  return SyncFailure::saying(
      QStringLiteral("Velmora couldn’t use your keyring (%1). Your saved writing is safe.").arg(answer.words));
}

KeyringAnswer answered(KeyringVerb verb, const KeychainAnswer& answer, KeyringItem item) {
  return interpretKeyring(verb, answer.error, answer.words, item);
}

} // namespace

std::expected<std::optional<SyncCredential>, SyncFailure> KeychainSyncCredentialStore::load(bool allowInteraction) {
  const KeyringItem item = probeKeyringItem(service(), account());
  // Without a prompt only an unlocked item is read.
  if (!allowInteraction && item != KeyringItem::unlocked) {
    if (item == KeyringItem::absent) return std::optional<SyncCredential>();
    return std::unexpected(failureOf(answered(KeyringVerb::read, {QKeychain::OtherError, {}, {}}, item)));
  }
  const KeychainAnswer answer = runKeychainJob([] {
    auto* job = new QKeychain::ReadPasswordJob(service());
    job->setKey(account());
    return job;
  });
  const KeyringAnswer read = answered(KeyringVerb::read, answer, item);
  if (read.kind == KeyringAnswer::Kind::missing) return std::optional<SyncCredential>();
  if (read.kind != KeyringAnswer::Kind::done) return std::unexpected(failureOf(read));
  auto credential = SyncCredential::decoded(answer.data);
  // A damaged item is reported in the decoder's words and kept.
  if (!credential) return std::unexpected(SyncFailure::saying(credential.error().description()));
  return std::optional<SyncCredential>(std::move(*credential));
}

std::expected<void, SyncFailure> KeychainSyncCredentialStore::save(const SyncCredential& credential) {
  const QByteArray data = credential.encoded();
  const KeychainAnswer written = runKeychainJob([data] {
    auto* job = new QKeychain::WritePasswordJob(service());
    job->setKey(account());
    job->setBinaryData(data);
    return job;
  });
  if (written.error != QKeychain::NoError)
    return std::unexpected(failureOf(answered(KeyringVerb::write, written, probeKeyringItem(service(), account()))));
  auto back = load(true);
  if (!back) return std::unexpected(back.error());
  if (!*back || (*back)->token != credential.token) return std::unexpected(SyncFailure::of(SyncUIError::keychain));
  return {};
}

std::expected<void, SyncFailure> KeychainSyncCredentialStore::remove() {
  const KeychainAnswer removed = runKeychainJob([] {
    auto* job = new QKeychain::DeletePasswordJob(service());
    job->setKey(account());
    return job;
  });
  if (removed.error == QKeychain::NoError || removed.error == QKeychain::EntryNotFound) return {};
  return std::unexpected(failureOf(answered(KeyringVerb::remove, removed, probeKeyringItem(service(), account()))));
}

} // namespace velmora
