/*
 * Keeps the current appearance settings in step with two sources, the settings portal and the
 * application palette. The ReadAll answer and each announced change land in portal_, and a palette
 * change arrives through the event filter. All three then go through reread(), which works the
 * settings out afresh and compares them with current_.
 */
#include "Velmora/shell/AppearanceWatcher.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

#include <utility>

namespace velmora {

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
} // namespace

AppearanceWatcher::AppearanceWatcher(bool askPortal, QObject* parent) : QObject(parent), current_(paletteAppearance()) {
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
  if (askPortal) this->askPortal(QDBusConnection::sessionBus());
}

AppearanceWatcher::AppearanceWatcher(QDBusConnection bus, QObject* parent)
    : QObject(parent), current_(paletteAppearance()) {
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
  askPortal(std::move(bus));
}

void AppearanceWatcher::askPortal(QDBusConnection bus) {
  if (!bus.isConnected()) return;
  // Subscribed before ReadAll is sent, so that a setting changed while the answer is on its way is
  // still announced here.
  bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
              SLOT(portalSettingChanged(QDBusMessage)));
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("ReadAll"));
  call << portalNamespaces();
  auto* pending = new QDBusPendingCallWatcher(bus.asyncCall(call, 2000), this);
  connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answer) {
    answer->deleteLater();
    const QDBusMessage reply = answer->reply();
    // An error, such as no portal on the bus or no answer within 2000 ms, leaves portal_ as it
    // was.
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
      setPortal(portalAppearanceFrom(reply.arguments().first()));
  });
}

void AppearanceWatcher::setPortal(PortalAppearance portal) {
  portal_ = portal;
  reread();
}

void AppearanceWatcher::reread() {
  const AppearanceSettings now = appearanceSettingsFor(portal_, QGuiApplication::palette().color(QPalette::Window));
  if (now == current_) return;
  // Stored before the signal, so a slot that calls current() already sees the new settings.
  current_ = now;
  Q_EMIT changed(current_);
}

bool AppearanceWatcher::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ApplicationPaletteChange && watched == QCoreApplication::instance()) reread();
  return QObject::eventFilter(watched, event);
}

void AppearanceWatcher::portalSettingChanged(const QDBusMessage& message) {
  const QVariantList arguments = message.arguments();
  // SettingChanged carries exactly namespace, key and value; a message of another shape is
  // ignored.
  if (arguments.size() != 3) return;
  if (applyPortalSetting(portal_, arguments[0].toString(), arguments[1].toString(), arguments[2])) reread();
}

} // namespace velmora
