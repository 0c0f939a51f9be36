#pragma once
// Follows the desktop's appearance while the program runs: the settings
// portal announces each changed setting, and the application palette
// changes when the desktop's theme does. Either way the settings are read
// again and `changed` is emitted only when they differ from the last ones.

#include "Velmora/shell/Appearance.h"

#include <QObject>

#include <functional>

class QDBusVariant;

namespace velmora {

class AppearanceWatcher final : public QObject {
  Q_OBJECT
public:
  // `read` gives the current settings (by default: ask the portal and the
  // palette).
  explicit AppearanceWatcher(std::function<AppearanceSettings()> read = currentAppearance, QObject* parent = nullptr);

  const AppearanceSettings& current() const { return current_; }
  // Reads the settings again; emits `changed` when they differ.
  void reread();

Q_SIGNALS:
  void changed(velmora::AppearanceSettings settings);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
  void portalSettingChanged(const QString& space, const QString& key, const QDBusVariant& value);

private:
  std::function<AppearanceSettings()> read_;
  AppearanceSettings current_;
};

} // namespace velmora
