#include "Velmora/shell/AppearanceWatcher.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QEvent>

namespace velmora {

AppearanceWatcher::AppearanceWatcher(std::function<AppearanceSettings()> read, QObject* parent)
    : QObject(parent), read_(std::move(read)), current_(read_()) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected())
    bus.connect(QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
                QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"), this,
                SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

void AppearanceWatcher::reread() {
  AppearanceSettings now = read_();
  if (now == current_) return;
  current_ = now;
  Q_EMIT changed(current_);
}

bool AppearanceWatcher::eventFilter(QObject* watched, QEvent* event) {
  if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange) reread();
  return QObject::eventFilter(watched, event);
}

void AppearanceWatcher::portalSettingChanged(const QString& space, const QString&, const QDBusVariant&) {
  if (space == QStringLiteral("org.freedesktop.appearance") || space == QStringLiteral("org.gnome.desktop.interface"))
    reread();
}

} // namespace velmora
