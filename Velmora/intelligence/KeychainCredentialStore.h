#pragma once
// The model key in the desktop's secret store (the Secret Service, through
// qtkeychain's jobs): service "com.orvane.prototype.openai", key "api-key",
// the value the key's UTF-8 bytes. There is no insecure fallback: when no
// secret store answers, the key is kept nowhere, and the page says so.
//
// A job that fails is read beside what the Secret Service holds under the
// key (KeyringProbe.h), asked without a prompt, so that no keyring, a
// locked key and nothing saved are told apart (KeyringAnswer.h).

#include "Velmora/intelligence/ModelCredentialStore.h"

#include <QObject>

namespace velmora {

class KeychainCredentialStore final : public QObject, public ModelCredentialStore {
public:
  explicit KeychainCredentialStore(QObject* parent = nullptr) : QObject(parent) {}

  Pending<CredentialLoad> load() override;
  Pending<ModelResult<void>> save(const QString& key) override;
  Pending<ModelResult<void>> remove() override;

  static QString service() { return QStringLiteral("com.orvane.prototype.openai"); }
  static QString account() { return QStringLiteral("api-key"); }
};

} // namespace velmora
