/*
 * Runs the desktop notification client over a private D-Bus against a small server that records
 * what it is sent. The client's answers arrive through the event loop, so a test starts a call,
 * stores the answer in an optional and lets waitFor run events until it is filled. The first test
 * follows one reminder from adding through sending and clicking to removal, with a clock it moves
 * itself. The other two check that the client still answers when the bus has no server or there is
 * no bus.
 */
#include "Velmora/dates/DesktopNotifications.h"
#include "tests/support/PrivateBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Runs the event loop until the condition holds or eight seconds have passed. The loop has to turn
// here because a blocking wait would keep the D-Bus replies from arriving. The condition is asked
// once more at the end, so success in the last round still counts.
bool waitFor(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 8000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

using velmora::testing::PrivateBus;

// The notification server: answers the calls the client makes and records
// them; can click a notification.
class TestNotificationServer final : public QDBusVirtualObject {
public:
  // The markup flag decides whether "body-markup" is among the announced capabilities, which tells
  // a client that the body is read as markup.
  explicit TestNotificationServer(QDBusConnection bus, bool markup) : bus_(std::move(bus)), markup_(markup) {}

  QString introspect(const QString&) const override { return {}; }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    // Recorded before the name is looked at, so calls the server does not handle are listed too.
    calls.push_back(message.member());
    if (message.member() == u"GetServerInformation") {
      connection.send(message.createReply(
          {QStringLiteral("test"), QStringLiteral("velmora"), QStringLiteral("1"), QStringLiteral("1.2")}));
    } else if (message.member() == u"GetCapabilities") {
      QStringList capabilities{QStringLiteral("actions")};
      if (markup_) capabilities.push_back(QStringLiteral("body-markup"));
      // The whole string list is wrapped as one reply value, since the method returns a single
      // array.
      connection.send(message.createReply(QVariantList{capabilities}));
    } else if (message.member() == u"Notify") {
      notifications.push_back(message.arguments());
      // The id is the count after adding, so the first notification gets 1, the number the test
      // later clicks and expects to see closed.
      connection.send(message.createReply(QVariantList{QVariant::fromValue(uint(notifications.size()))}));
    } else if (message.member() == u"CloseNotification") {
      closed.push_back(message.arguments().value(0).toUInt());
      // The call returns nothing, but an empty reply is still sent so that the caller is not left
      // waiting.
      connection.send(message.createReply());
    } else {
      // Tells Qt that this object did not handle the call.
      return false;
    }
    return true;
  }

  // Sends the signal a server emits when the user picks an action. The id is not checked, so a
  // test can also click a notification that was never shown.
  void click(uint id, const QString& action) {
    QDBusMessage signal =
        QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                   QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
    signal << id << action;
    bus_.send(signal);
  }

  QStringList calls;
  std::vector<QVariantList> notifications;
  std::vector<uint> closed;

private:
  QDBusConnection bus_;
  bool markup_;
};

TEST(DesktopNotifications, DueRemindersAreSentOnceEscapedClosedOnRemovalAndClicksOpen) {
  PrivateBus bus;
  if (!bus.running()) GTEST_SKIP() << "no dbus-daemon";
  QDBusConnection serverBus = bus.connect(QStringLiteral("notification-server"));
  TestNotificationServer server(serverBus, true);
  // The object is registered before the service name, so whoever sees the name can already reach
  // the object.
  ASSERT_TRUE(serverBus.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &server));
  ASSERT_TRUE(serverBus.registerService(QStringLiteral("org.freedesktop.Notifications")));

  Timestamp now = Timestamp::fromUnixSeconds(1'800'000'000);
  // The client reads the clock through a reference to now, so assigning to now moves its time
  // without waiting.
  DesktopNotifications client(bus.connect(QStringLiteral("velmora")), [&] { return now; });
  std::optional<NotificationAuthorization> status;
  client.authorization().then(&client, [&](NotificationAuthorization s) { status = s; });
  ASSERT_TRUE(waitFor([&] { return status.has_value(); }));
  EXPECT_EQ(*status, NotificationAuthorization::authorized);

  // Due two seconds after now, at 1'800'000'002. The body holds "<" and "&" so that escaping shows
  // in what the server receives.
  const ReminderRequest request{QStringLiteral("velmora.reminder.C1"),
                                QStringLiteral("Plans"),
                                QStringLiteral("a < b & c"),
                                QStringLiteral("B1"),
                                QStringLiteral("T1"),
                                std::int64_t(now.unixSeconds()) + 2};
  // Two layers: the optional tells whether an answer has come, the expected inside it whether
  // adding worked.
  std::optional<std::expected<void, QString>> added;
  client.add(request).then(&client, [&](const std::expected<void, QString>& result) { added = result; });
  ASSERT_TRUE(waitFor([&] { return added.has_value(); }));
  ASSERT_TRUE(added->has_value());
  std::optional<std::vector<ReminderRequest>> waiting;
  client.pendingRequests().then(&client, [&](const std::vector<ReminderRequest>& r) { waiting = r; });
  ASSERT_TRUE(waitFor([&] { return waiting.has_value(); }));
  EXPECT_EQ(*waiting, std::vector<ReminderRequest>{request});

  // Not yet due.
  client.rearm();
  QCoreApplication::processEvents();
  EXPECT_TRUE(server.notifications.empty());
  // The clock now equals the due time exactly, and that already counts as due.
  now = now.adding(2);
  client.rearm();
  ASSERT_TRUE(waitFor([&] { return !server.notifications.empty(); }));
  // Arming again after the sending must not send a second time, so the count below stays at one.
  client.rearm();
  QCoreApplication::processEvents();
  ASSERT_EQ(server.notifications.size(), 1u);
  const QVariantList& notify = server.notifications[0];
  // The values are read by their place in the Notify call: 0 is the program name, 3 the title, 4
  // the body and 5 the actions.
  EXPECT_EQ(notify.value(0).toString(), QStringLiteral("Velmora"));
  EXPECT_EQ(notify.value(3).toString(), QStringLiteral("Plans"));
  // The server announced body markup, so "<" and "&" arrive as entities and are shown as typed.
  EXPECT_EQ(notify.value(4).toString(), QStringLiteral("a &lt; b &amp; c"));
  // Actions come as pairs of key and label; "default" is the key that the click below sends back.
  EXPECT_EQ(notify.value(5).toStringList(), (QStringList{QStringLiteral("default"), QStringLiteral("Open")}));

  // A click on another action or an unknown id opens nothing.
  std::vector<QVariantMap> clicks;
  QObject::connect(&client, &DesktopNotifications::clicked, &client,
                   [&](const QVariantMap& info) { clicks.push_back(info); });
  // The two clicks to be ignored go first. Signals from one connection arrive in order, so once
  // the valid click is seen the others have been handled, and a count of one proves they were
  // dropped.
  server.click(1, QStringLiteral("other"));
  server.click(77, QStringLiteral("default"));
  server.click(1, QStringLiteral("default"));
  ASSERT_TRUE(waitFor([&] { return !clicks.empty(); }));
  QCoreApplication::processEvents();
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].value(QStringLiteral("blockID")).toString(), QStringLiteral("B1"));

  // The reminder has already been shown, so removing it must also close its notification on the
  // server, under id 1.
  client.remove({request.identifier});
  ASSERT_TRUE(waitFor([&] { return !server.closed.empty(); }));
  EXPECT_EQ(server.closed, std::vector<uint>{1});
  serverBus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
  // Qt keeps connections by name for the whole process, so both are dropped here and a later test
  // does not find them.
  QDBusConnection::disconnectFromBus(QStringLiteral("notification-server"));
  QDBusConnection::disconnectFromBus(QStringLiteral("velmora"));
}

TEST(DesktopNotifications, WithoutAServerPermissionIsDeniedAndAddsFailWithASentence) {
  PrivateBus bus;
  if (!bus.running()) GTEST_SKIP() << "no dbus-daemon";
  // The bus runs but nobody owns the notification service name, so the denial comes from the
  // missing server.
  DesktopNotifications client(bus.connect(QStringLiteral("velmora-alone")), [] { return Timestamp{}; });
  std::optional<NotificationAuthorization> status;
  client.authorization().then(&client, [&](NotificationAuthorization s) { status = s; });
  ASSERT_TRUE(waitFor([&] { return status.has_value(); }));
  EXPECT_EQ(*status, NotificationAuthorization::denied);
  std::optional<std::expected<void, QString>> added;
  client.add({QStringLiteral("velmora.reminder.X"), {}, {}, QStringLiteral("B"), {}, 1})
      .then(&client, [&](const std::expected<void, QString>& result) { added = result; });
  ASSERT_TRUE(waitFor([&] { return added.has_value(); }));
  ASSERT_FALSE(added->has_value());
  // The failure carries the client's fixed sentence and not a raw D-Bus error.
  EXPECT_EQ(added->error(), NotificationTexts::noServer);
  QDBusConnection::disconnectFromBus(QStringLiteral("velmora-alone"));
}

// No session bus at all: the calls still answer (denied, and the sentence),
// so a pass, and the quit that waits on it, always ends.
TEST(DesktopNotifications, WithoutABusPermissionIsDeniedAndAddsFailWithASentence) {
  // No connection was opened under this name, so Qt gives back a disconnected one, and the test
  // does not depend on whether the machine has a session bus.
  DesktopNotifications client(QDBusConnection(QStringLiteral("velmora-no-session-bus")), [] { return Timestamp{}; });
  std::optional<NotificationAuthorization> status;
  client.authorization().then(&client, [&](NotificationAuthorization s) { status = s; });
  ASSERT_TRUE(waitFor([&] { return status.has_value(); }));
  EXPECT_EQ(*status, NotificationAuthorization::denied);
  std::optional<std::expected<void, QString>> added;
  client.add({QStringLiteral("velmora.reminder.Y"), {}, {}, QStringLiteral("B"), {}, 1})
      .then(&client, [&](const std::expected<void, QString>& result) { added = result; });
  ASSERT_TRUE(waitFor([&] { return added.has_value(); }));
  ASSERT_FALSE(added->has_value());
  EXPECT_EQ(added->error(), NotificationTexts::noServer);
}

} // namespace
