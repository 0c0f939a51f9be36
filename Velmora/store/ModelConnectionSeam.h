#pragma once
// The model-service key as the AI settings page sees it: where the saved key
// stands, the text typed into the key field, and the three operations the
// page calls. The operations start their own work and return at once; every
// change of what state() returns is announced by changed().
//
// The default keeps the typed key and does nothing else: there is no model
// client to hand it to, so the page reads "Not connected". The model client
// supplies the real object through IntelligenceSeam::connection().

#include "Velmora/store/KeyringFailure.h"

#include <QObject>
#include <QString>

#include <optional>

namespace velmora {

// Where the saved key stands: it could not be read (with why), it is being
// read, it is in use, there is none, or the keyring holds it back (a key is
// saved there, locked).
enum class CredentialState { failed, restoring, ready, missing, locked };

struct ModelConnectionState {
  CredentialState credential = CredentialState::missing;
  // Why, while `credential` is failed.
  KeyringFailure keyringFailure;
  // The desktop is showing its prompt for the keyring.
  bool waitingForKeychain = false;
  // A key is in use.
  bool configured = false;
  // The model client's own status line.
  QString status = QStringLiteral("Not connected");
  // The model client's last failure.
  std::optional<QString> clientError;
  // The key field's text; emptied by a connect that succeeded.
  QString key;
  // A connect, disconnect or unlock is running.
  bool working = false;
  // The failure of the last connect, disconnect or unlock.
  std::optional<QString> connectionError;

  friend bool operator==(const ModelConnectionState&, const ModelConnectionState&) = default;
};

// The sentence about a saved key that cannot be read; only in the failed and
// locked states.
std::optional<QString> credentialIssue(const ModelConnectionState& state);

// The key trimmed of whitespace and line breaks is not empty.
bool hasKeyText(const QString& key);

class ModelConnectionSeam : public QObject {
  Q_OBJECT
public:
  ~ModelConnectionSeam() override = default;

  virtual ModelConnectionState state() const { return state_; }
  // The key field's text changed.
  virtual void setKey(const QString& key);
  // Checks and stores the typed key; ignored while working or restoring, or
  // without key text.
  virtual void connectKey() {}
  // Removes the key in use; ignored while working or restoring, or with no
  // key in use.
  virtual void disconnectKey() {}
  // Reads the saved key again; ignored while working, and unless the state is
  // failed or locked.
  virtual void unlockSavedKey() {}

Q_SIGNALS:
  void changed();

private:
  ModelConnectionState state_;
};

} // namespace velmora
