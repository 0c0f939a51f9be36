#pragma once
// The key field of the AI settings page as a model: the typed text, whether
// an action runs, and the failure of the last one. It acts on the
// intelligence object and keeps the page to one action at a time; nothing
// is done while the saved key is still being read.

#include <QObject>
#include <QString>

#include <optional>

namespace velmora {

class Intelligence;

class ModelConnection final : public QObject {
  Q_OBJECT

public:
  explicit ModelConnection(Intelligence& intelligence);

  const QString& key() const { return key_; }
  void setKey(const QString& key);
  bool working() const { return working_; }
  const std::optional<QString>& error() const { return error_; }
  Intelligence& intelligence() const { return intelligence_; }

  // Tests and stores the typed key; on success the field is emptied.
  void connectKey();
  // Removes the key in use.
  void disconnectKey();
  // Reads the saved key again; only when it is locked or could not be read.
  void unlockSavedKey();

Q_SIGNALS:
  // This model or the intelligence object's published state changed.
  void changed();

private:
  void begin();
  void end(std::optional<QString> error);

  Intelligence& intelligence_;
  QString key_;
  bool working_ = false;
  std::optional<QString> error_;
};

} // namespace velmora
