#include "Velmora/intelligence/KeychainCredentialStore.h"

#include "Velmora/keyring/KeyringProbe.h"
#include "core/foundation/Pending.h"

#include <qt6keychain/keychain.h>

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
Pending<std::pair<KeyringAnswer, QByteArray>> runJob(QKeychain::Job* job, KeyringVerb verb) {
  auto promise = std::make_shared<Promise<std::pair<KeyringAnswer, QByteArray>>>();
  Pending<std::pair<KeyringAnswer, QByteArray>> future = promise->pending();
  job->setAutoDelete(true);
  job->setInsecureFallback(false);
  QObject::connect(job, &QKeychain::Job::finished, job, [promise, verb](QKeychain::Job* done) {
    JobAnswer answer{done->error(), done->errorString(), {}};
    if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done)) answer.data = read->binaryData();
    const auto give = [promise, verb, answer](KeyringItem item) {
      promise->fulfil(std::pair(interpretKeyring(verb, answer.error, answer.words, item), answer.data));
    };
    if (answer.error == QKeychain::NoError) return give(KeyringItem::unlocked);
    probeKeyringItemLater(KeychainCredentialStore::service(), KeychainCredentialStore::account()).map(give);
  });
  job->start();
  return future;
}

} // namespace

Pending<CredentialLoad> KeychainCredentialStore::load() {
  auto* job = new QKeychain::ReadPasswordJob(service());
  job->setKey(account());
  return runJob(job, KeyringVerb::read).map([](const std::pair<KeyringAnswer, QByteArray>& read) {
    return CredentialLoad::of(read.first,
                              read.first.kind == KeyringAnswer::Kind::done ? std::optional(read.second) : std::nullopt);
  });
}

Pending<ModelResult<void>> KeychainCredentialStore::save(const QString& key) {
  auto* job = new QKeychain::WritePasswordJob(service());
  job->setKey(account());
  job->setBinaryData(key.toUtf8());
  // A write counts only once the same key reads back.
  auto promise = std::make_shared<Promise<ModelResult<void>>>();
  Pending<ModelResult<void>> future = promise->pending();
  runJob(job, KeyringVerb::write).then(this, [this, key, promise](const std::pair<KeyringAnswer, QByteArray>& written) {
    if (written.first.kind != KeyringAnswer::Kind::done) {
      promise->fulfil(std::unexpected(
          ModelError::message(modelTexts::keyringFailure(QStringLiteral("save"), keyringFailureOf(written.first)))));
      return;
    }
    load().then(this, [key, promise](const CredentialLoad& readBack) {
      if (readBack == CredentialLoad::saved(key))
        promise->fulfil(ModelResult<void>{});
      else
        promise->fulfil(std::unexpected(ModelError::message(modelTexts::verifyFailed())));
    });
  });
  return future;
}

Pending<ModelResult<void>> KeychainCredentialStore::remove() {
  auto* job = new QKeychain::DeletePasswordJob(service());
  job->setKey(account());
  return runJob(job, KeyringVerb::remove)
      .map([](const std::pair<KeyringAnswer, QByteArray>& removed) -> ModelResult<void> {
        if (removed.first.kind == KeyringAnswer::Kind::done) return {};
        return std::unexpected(
            ModelError::message(modelTexts::keyringFailure(QStringLiteral("remove"), keyringFailureOf(removed.first))));
      });
}

} // namespace velmora
