#pragma once
// Follows the desktop's appearance while the program runs. It starts from
// what the application palette says, asks the settings portal without
// waiting for it, and takes each setting the portal announces later; a
// change of the application palette (the desktop's theme) is read too.
// `changed` is emitted only when the settings differ from the last ones.

#include "Velmora/shell/Appearance.h"

#include <QDBusConnection>
#include <QObject>

class QDBusMessage;

namespace velmora {

class AppearanceWatcher final : public QObject {
  Q_OBJECT
public:
  // `askPortal` false keeps to the palette (tests); true asks the session
  // bus's portal.
  explicit AppearanceWatcher(bool askPortal = true, QObject* parent = nullptr);
  // Asks the portal on `bus`.
  explicit AppearanceWatcher(QDBusConnection bus, QObject* parent = nullptr);

  const AppearanceSettings& current() const { return current_; }
  // What the portal said so far; emits `changed` when the settings differ.
  void setPortal(PortalAppearance portal);

Q_SIGNALS:
  void changed(velmora::AppearanceSettings settings);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
  // Takes the whole message: a slot naming its argument types would be
  // refused while no one in the process has used a D-Bus variant yet.
  void portalSettingChanged(const QDBusMessage& message);

private:
  void askPortal(QDBusConnection bus);
  void reread();

  PortalAppearance portal_;
  AppearanceSettings current_;
};

} // namespace velmora
