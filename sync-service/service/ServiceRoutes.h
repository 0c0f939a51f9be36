#pragma once
// What the service does with each request, decided from its head: answer
// at once, read a JSON body (up to a limit) and hand it to a handler, stream
// the body into an attachment file, or send a file.
//
//   GET  v1/auth/options                 POST v1/auth/start, email/send,
//   GET  v1/account                           email/verify, preview, complete
//   DELETE v1/devices/<id>               POST v1/rows/exchange
//   HEAD, GET, PUT v1/assets/<sha256>    POST v1/activity/exchange
//
// Everything but sign-in needs "Authorization: Bearer <token>" of a device
// (401 otherwise). An unknown path is 404, a known path with another method
// 405 (with Allow), a body over the route's limit 413, an upload without a
// length 411, one past the account's quota 507; every refusal is a JSON
// error. A file is sent (or, for HEAD, said to be there) only once its
// bytes are known to match its name: the plan then asks the connection to
// check them first.

#include "sync-service/service/AccountTable.h"
#include "sync-service/service/AssetStore.h"
#include "sync-service/service/HttpRequestHead.h"
#include "sync-service/service/RowExchange.h"
#include "sync-service/service/ServiceReply.h"
#include "sync-service/service/SignIn.h"

#include <functional>
#include <memory>
#include <variant>

namespace velmora::service {

using Answer = std::function<void(ServiceReply)>;

struct ReadJsonBody {
  qsizetype limit = 0;
  // Whose memory budget the body counts against (see BodyBudget.h).
  QString holder;
  std::function<void(QByteArray body, const Answer& answer)> handle;
  // A sign-in step's: held in the sign-in pool, apart from exchanges.
  bool signIn = false;
};

struct StreamUpload {
  std::unique_ptr<AssetUpload> upload;
};

struct SendFile {
  ServiceReply head; // status, type and the file's length
  QString path;
  bool headOnly = false;
  // When set, the file is sent only once its bytes were found to have this
  // SHA-256 digest (lower-case hexadecimal); `checked` is told what the
  // check found, with the checked file's inode.
  std::optional<QString> digest;
  std::function<void(bool whole, std::uint64_t inode)> checked;
};

using RoutePlan = std::variant<ServiceReply, ReadJsonBody, StreamUpload, SendFile>;

struct RouteLimits {
  qsizetype signInBody = 64 * 1024;
  qsizetype exchangeBody = 32 * 1024 * 1024;
  std::int64_t assetBytes = AssetStore::kMaxBytes;
  ExchangeLimits exchange;
};

class ServiceRoutes {
public:
  ServiceRoutes(ServiceDatabase& db, SignIn& signIn, AssetStore& assets, AccountUsage& usage, ServiceLog log,
                RouteLimits limits = {});

  // `source`: who the request came from (sourceOf()).
  RoutePlan plan(const HttpRequestHead& head, const QString& source);

private:
  std::variant<DeviceRecord, ServiceReply> device(const HttpRequestHead& head);
  RoutePlan account(const DeviceRecord& device);
  RoutePlan removeDevice(const DeviceRecord& device, const QByteArray& id);
  RoutePlan asset(const HttpRequestHead& head, const DeviceRecord& device, const QByteArray& id);
  ServiceReply failed(const DatabaseFailure& failure) const;

  ServiceDatabase& db_;
  AccountTable accounts_;
  SignIn& signIn_;
  AssetStore& assets_;
  ServiceLog log_;
  RouteLimits limits_;
  RowExchanges exchanges_;
};

} // namespace velmora::service
