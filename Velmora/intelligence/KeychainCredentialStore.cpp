#include "Velmora/intelligence/KeychainCredentialStore.h"

#include "Velmora/keyring/KeyringProbe.h"

#include <qt6keychain/keychain.h>

#include <QPromise>

#include <memory>

namespace velmora {

namespace {

struct JobAnswer {
  int error = QKeychain::NoError;
  QString words;
  QByteArray data;
};

// Starts a job and answers with what it said, meant beside what the Secret
// Service holds under the key when it failed. The job deletes itself once
// it has answered; it has no parent, since the keychain service answers
// later into the job, and a job deleted with its store mid-flight would be
// written after it was freed. Whoever waits on the future gives its own
// context.
QFuture<std::pair<KeyringAnswer, QByteArray>> runJob(QKeychain::Job* job, KeyringVerb verb) {
  auto promise = std::make_shared<QPromise<std::pair<KeyringAnswer, QByteArray>>>();
  promise->start();
  QFuture<std::pair<KeyringAnswer, QByteArray>> future = promise->future();
  job->setAutoDelete(true);
  job->setInsecureFallback(false);
  QObject::connect(job, &QKeychain::Job::finished, job, [promise, verb](QKeychain::Job* done) {
    JobAnswer answer{done->error(), done->errorString(), {}};
    if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done)) answer.data = read->binaryData();
    const auto give = [promise, verb, answer](KeyringItem item) {
      promise->addResult(std::pair(interpretKeyring(verb, answer.error, answer.words, item), answer.data));
      promise->finish();
    };
    if (answer.error == QKeychain::NoError) return give(KeyringItem::unlocked);
    probeKeyringItemLater(KeychainCredentialStore::service(), KeychainCredentialStore::account())
        .then(QtFuture::Launch::Sync, give);
  });
  job->start();
  return future;
}

} // namespace

QFuture<CredentialLoad> KeychainCredentialStore::load() {
  auto* job = new QKeychain::ReadPasswordJob(service());
  job->setKey(account());
  return runJob(job, KeyringVerb::read).then(QtFuture::Launch::Sync, [](const std::pair<KeyringAnswer, QByteArray>& read) {
    return CredentialLoad::of(read.first,
                              read.first.kind == KeyringAnswer::Kind::done ? std::optional(read.second) : std::nullopt);
  });
}

QFuture<ModelResult<void>> KeychainCredentialStore::save(const QString& key) {
  auto* job = new QKeychain::WritePasswordJob(service());
  job->setKey(account());
  job->setBinaryData(key.toUtf8());
  // A write counts only once the same key reads back.
  auto promise = std::make_shared<QPromise<ModelResult<void>>>();
  promise->start();
  QFuture<ModelResult<void>> future = promise->future();
  runJob(job, KeyringVerb::write).then(this, [this, key, promise](const std::pair<KeyringAnswer, QByteArray>& written) {
    if (written.first.kind != KeyringAnswer::Kind::done) {
      promise->addResult(std::unexpected(
          ModelError::message(modelTexts::keyringFailure(QStringLiteral("save"), keyringFailureOf(written.first)))));
      promise->finish();
      return;
    }
    load().then(this, [key, promise](const CredentialLoad& readBack) {
      if (readBack == CredentialLoad::saved(key)) promise->addResult(ModelResult<void>{});
      else promise->addResult(std::unexpected(ModelError::message(modelTexts::verifyFailed())));
      promise->finish();
    });
  });
  return future;
}

QFuture<ModelResult<void>> KeychainCredentialStore::remove() {
  auto* job = new QKeychain::DeletePasswordJob(service());
  job->setKey(account());
  return runJob(job, KeyringVerb::remove)
      .then(QtFuture::Launch::Sync, [](const std::pair<KeyringAnswer, QByteArray>& removed) -> ModelResult<void> {
        if (removed.first.kind == KeyringAnswer::Kind::done) return {};
        return std::unexpected(
            ModelError::message(modelTexts::keyringFailure(QStringLiteral("remove"), keyringFailureOf(removed.first))));
      });
}

} // namespace velmora
