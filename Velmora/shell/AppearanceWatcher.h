#pragma once
// Follows the desktop's appearance while the program runs. It starts from
// what the application palette says, asks the settings portal without
// waiting for it, and takes each setting the portal announces later; a
// change of the application palette (the desktop's theme) is read too.
// `changed` is emitted only when the settings differ from the last ones.

#include "Velmora/shell/Appearance.h"

#include <QObject>

class QDBusVariant;

namespace velmora {

class AppearanceWatcher final : public QObject {
  Q_OBJECT
public:
  // `askPortal` false keeps to the palette (tests).
  explicit AppearanceWatcher(bool askPortal = true, QObject* parent = nullptr);

  const AppearanceSettings& current() const { return current_; }
  // What the portal said so far; emits `changed` when the settings differ.
  void setPortal(PortalAppearance portal);

Q_SIGNALS:
  void changed(velmora::AppearanceSettings settings);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
  void portalSettingChanged(const QString& space, const QString& key, const QDBusVariant& value);

private:
  void reread();

  PortalAppearance portal_;
  AppearanceSettings current_;
};

} // namespace velmora
