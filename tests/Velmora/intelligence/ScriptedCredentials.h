#pragma once
// A secret store the intelligence tests script: what a read answers (at once
// or when released), whether a write fails or reads back something else, and
// what was written and removed.

#include "Velmora/intelligence/ModelCredentialStore.h"
#include "core/foundation/Pending.h"

#include <memory>
#include <optional>
#include <vector>

namespace velmora::testing {

class ScriptedCredentials final : public ModelCredentialStore {
public:
  CredentialLoad stored = CredentialLoad::missing();
  // Reads wait until releaseLoads() while set.
  bool holdLoads = false;
  std::optional<KeyringFailure> saveFailure;
  std::optional<KeyringFailure> removeFailure;
  // A write that reads back other bytes than it wrote.
  bool readBackDiffers = false;
  std::vector<QString> saved;
  int removals = 0;
  int loads = 0;

  Pending<CredentialLoad> load() override {
    ++loads;
    auto promise = std::make_shared<Promise<CredentialLoad>>();
    Pending<CredentialLoad> future = promise->pending();
    if (holdLoads)
      held_.push_back(promise);
    else
      answer(*promise);
    return future;
  }
  void releaseLoads() {
    auto held = std::move(held_);
    held_.clear();
    for (auto& promise : held) answer(*promise);
  }

  Pending<ModelResult<void>> save(const QString& key) override {
    if (saveFailure)
      return done(
          std::unexpected(ModelError::message(modelTexts::keyringFailure(QStringLiteral("save"), *saveFailure))));
    saved.push_back(key);
    stored = CredentialLoad::saved(readBackDiffers ? key + QStringLiteral("?") : key);
    if (readBackDiffers) return done(std::unexpected(ModelError::message(modelTexts::verifyFailed())));
    return done({});
  }

  Pending<ModelResult<void>> remove() override {
    if (removeFailure)
      return done(
          std::unexpected(ModelError::message(modelTexts::keyringFailure(QStringLiteral("remove"), *removeFailure))));
    ++removals;
    stored = CredentialLoad::missing();
    return done({});
  }

private:
  void answer(Promise<CredentialLoad>& promise) { promise.fulfil(stored); }
  static Pending<ModelResult<void>> done(ModelResult<void> result) {
    Promise<ModelResult<void>> promise;
    Pending<ModelResult<void>> future = promise.pending();
    promise.fulfil(std::move(result));
    return future;
  }
  std::vector<std::shared_ptr<Promise<CredentialLoad>>> held_;
};

} // namespace velmora::testing
