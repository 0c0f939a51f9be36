#pragma once
// The AI settings page's model over the intelligence object: the typed key,
// whether an action runs, and the failure of the last one, together with the
// object's published state. It keeps the page to one action at a time;
// nothing is done while the saved key is still being read.

#include "Velmora/store/ModelConnectionSeam.h"

#include <QString>

#include <optional>

namespace velmora {

class Intelligence;

class ModelConnection final : public ModelConnectionSeam {
  Q_OBJECT

public:
  explicit ModelConnection(Intelligence& intelligence);

  const QString& key() const { return key_; }
  bool working() const { return working_; }
  const std::optional<QString>& error() const { return error_; }
  Intelligence& intelligence() const { return intelligence_; }

  // ModelConnectionSeam; changed() also follows the intelligence object.
  ModelConnectionState state() const override;
  void setKey(const QString& key) override;
  // Tests and stores the typed key; on success the field is emptied.
  void connectKey() override;
  // Removes the key in use.
  void disconnectKey() override;
  // Reads the saved key again; only when it is locked or could not be read.
  void unlockSavedKey() override;

private:
  void begin();
  void end(std::optional<QString> error);

  Intelligence& intelligence_;
  QString key_;
  bool working_ = false;
  // Whether a key was in use when the running action began.
  bool configuredAtBegin_ = false;
  std::optional<QString> error_;
};

} // namespace velmora
