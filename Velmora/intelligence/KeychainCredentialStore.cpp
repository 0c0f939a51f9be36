#include "Velmora/intelligence/KeychainCredentialStore.h"

#include <qt6keychain/keychain.h>

#include <QPromise>

#include <memory>

namespace velmora {

namespace {

// Starts a job whose answer fulfils the promise; the job deletes itself once
// it has answered. Jobs have no parent: the keychain service answers later
// into the job, so a job deleted with its store mid-flight would be written
// after it was freed. Whoever waits on the future gives its own context.
template <class Job, class T, class Answer>
QFuture<T> runJob(Job* job, Answer answer) {
  auto promise = std::make_shared<QPromise<T>>();
  promise->start();
  QFuture<T> future = promise->future();
  job->setAutoDelete(true);
  job->setInsecureFallback(false);
  QObject::connect(job, &QKeychain::Job::finished, job, [promise, job, answer = std::move(answer)] {
    promise->addResult(answer(*job));
    promise->finish();
  });
  job->start();
  return future;
}

} // namespace

std::int32_t KeychainCredentialStore::statusOf(int keychainError) {
  switch (static_cast<QKeychain::Error>(keychainError)) {
  case QKeychain::NoError: return keychainStatus::success;
  case QKeychain::EntryNotFound: return keychainStatus::itemNotFound;
  case QKeychain::AccessDeniedByUser: return keychainStatus::userCancelled;
  case QKeychain::AccessDenied: return keychainStatus::authenticationFailed;
  case QKeychain::NoBackendAvailable: return keychainStatus::notAvailable;
  case QKeychain::CouldNotDeleteEntry:
  case QKeychain::NotImplemented:
  case QKeychain::OtherError: return keychainStatus::other;
  }
  return keychainStatus::other;
}

QFuture<CredentialLoad> KeychainCredentialStore::load() {
  auto* job = new QKeychain::ReadPasswordJob(service());
  job->setKey(account());
  return runJob<QKeychain::ReadPasswordJob, CredentialLoad>(job, [](QKeychain::ReadPasswordJob& done) {
    const std::int32_t status = statusOf(done.error());
    return CredentialLoad::decode(status, status == keychainStatus::success ? std::optional(done.binaryData()) : std::nullopt);
  });
}

QFuture<ModelResult<void>> KeychainCredentialStore::save(const QString& key) {
  auto* job = new QKeychain::WritePasswordJob(service());
  job->setKey(account());
  job->setBinaryData(key.toUtf8());
  auto written = runJob<QKeychain::WritePasswordJob, std::int32_t>(
      job, [](QKeychain::WritePasswordJob& done) { return statusOf(done.error()); });
  // A write counts only once the same key reads back.
  auto promise = std::make_shared<QPromise<ModelResult<void>>>();
  promise->start();
  QFuture<ModelResult<void>> future = promise->future();
  written.then(this, [this, key, promise](std::int32_t status) {
    if (status != keychainStatus::success) {
      promise->addResult(std::unexpected(ModelError::message(modelTexts::keychainFailure(QStringLiteral("save"), status))));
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
  return runJob<QKeychain::DeletePasswordJob, ModelResult<void>>(job, [](QKeychain::DeletePasswordJob& done) -> ModelResult<void> {
    const std::int32_t status = statusOf(done.error());
    if (status == keychainStatus::success || status == keychainStatus::itemNotFound) return {};
    return std::unexpected(ModelError::message(modelTexts::keychainFailure(QStringLiteral("remove"), status)));
  });
}

} // namespace velmora
