#pragma once
// The project's sync service (velmora-sync-service's server) in the test's
// own process, for tests that need a service that behaves: a data folder
// of its own, a free loopback port, a thread of its own (so it answers
// while the test waits on something else), holding one account with one
// device whose token the test chose, as a sign-in would have left them.
// Everything that touches the service runs on its thread. restart() ends
// the service and starts it again on the same folder and port. Tests that
// need a service misbehaving on purpose use SyncTestServer.h instead.

#include "sync-service/service/AccountTable.h"
#include "sync-service/service/RowTable.h"
#include "sync-service/service/ServiceSecrets.h"
#include "sync-service/service/SyncServer.h"

#include "core/sync/SyncValueText.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>

namespace velmora::testing {

class SyncServiceInProcess {
public:
  SyncServiceInProcess(QString accountID, QString deviceID, QString token,
                       QString email = QStringLiteral("writer@example.com"))
      : accountID_(std::move(accountID)) {
    thread_.setObjectName(QStringLiteral("SyncServiceInProcess"));
    context_.moveToThread(&thread_);
    thread_.start();
    onThread([&] {
      start(0);
      auto account = server_->database().prepare("INSERT INTO accounts (id, email, created) VALUES (?1, ?2, 0)");
      if (account) (void)account->bind(1, accountID_).bind(2, email).run();
      service::AccountTable(server_->database())
          .addDevice({std::move(deviceID), accountID_, QStringLiteral("Desk"), 0}, service::secretDigest(token));
    });
  }
  ~SyncServiceInProcess() {
    onThread([&] { server_.reset(); });
    thread_.quit();
    thread_.wait();
  }

  QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port_)); }

  void restart() {
    onThread([&] {
      server_.reset();
      start(port_);
    });
  }

  // The library's rows the account holds now, by key.
  std::map<QString, SyncRegister> rows() {
    std::map<QString, SyncRegister> held;
    onThread([&] {
      (void)service::RowTable(server_->database())
          .forEachAfter(accountID_, service::RowSpace::library, 0, [&](const service::StoredRow& row) {
            held[row.key] = SyncProjection::decode<SyncRegister>(row.state).value_or(SyncRegister{});
            return true;
          });
    });
    return held;
  }

  bool holdsFile(const QString& assetID) const {
    return QFileInfo(folder_.filePath(QStringLiteral("assets/") + accountID_ + u'/' + assetID)).isFile();
  }

private:
  void onThread(const std::function<void()>& work) {
    QMetaObject::invokeMethod(&context_, work, Qt::BlockingQueuedConnection);
  }

  void start(quint16 port) {
    service::ServerSettings settings;
    settings.dataFolder = folder_.path();
    settings.port = port;
    auto started = service::SyncServer::start(
        settings, mailer_, [](const QString&) {}, [] { return QDateTime::currentMSecsSinceEpoch(); });
    if (!started) return;
    server_ = std::move(*started);
    port_ = server_->port();
  }

  QThread thread_;
  QObject context_;
  quint16 port_ = 0;
  QTemporaryDir folder_;
  QString accountID_;
  service::LogCodeMailer mailer_{[](const QString&) {}};
  std::unique_ptr<service::SyncServer> server_;
};

} // namespace velmora::testing
