#pragma once
// The project's sync service (velmora-sync-service's server) in the test's
// own process, for tests that need a service that behaves: a data folder
// of its own, a free loopback port, served from the test's event loop (the
// waits of the tests run it), holding one account with one device whose
// token the test chose, as a sign-in would have left them. restart() ends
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
#include <QUrl>

#include <map>
#include <memory>

namespace velmora::testing {

class SyncServiceInProcess {
public:
  SyncServiceInProcess(QString accountID, QString deviceID, QString token,
                       QString email = QStringLiteral("writer@example.com"))
      : accountID_(std::move(accountID)) {
    start(0);
    auto account = server_->database().prepare("INSERT INTO accounts (id, email, created) VALUES (?1, ?2, 0)");
    if (account) (void)account->bind(1, accountID_).bind(2, email).run();
    service::AccountTable(server_->database())
        .addDevice({std::move(deviceID), accountID_, QStringLiteral("Desk"), 0}, service::secretDigest(token));
  }

  QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_->port())); }

  void restart() {
    const quint16 port = server_->port();
    server_.reset();
    start(port);
  }

  // The library's rows the account holds now, by key.
  std::map<QString, SyncRegister> rows() {
    std::map<QString, SyncRegister> held;
    (void)service::RowTable(server_->database())
        .forEachAfter(accountID_, service::RowSpace::library, 0, [&](const service::StoredRow& row) {
          held[row.key] = SyncProjection::decode<SyncRegister>(row.state).value_or(SyncRegister{});
          return true;
        });
    return held;
  }

  bool holdsFile(const QString& assetID) const {
    return QFileInfo(folder_.filePath(QStringLiteral("assets/") + accountID_ + u'/' + assetID)).isFile();
  }

private:
  void start(quint16 port) {
    service::ServerSettings settings;
    settings.dataFolder = folder_.path();
    settings.port = port;
    auto started = service::SyncServer::start(settings, mailer_, [](const QString&) {},
                                             [] { return QDateTime::currentMSecsSinceEpoch(); });
    if (started) server_ = std::move(*started);
  }

  QTemporaryDir folder_;
  QString accountID_;
  service::LogCodeMailer mailer_{[](const QString&) {}};
  std::unique_ptr<service::SyncServer> server_;
};

} // namespace velmora::testing
