/*
 * Decides from a request's head alone what is to be done with it, before a body is read. The plan
 * is either a finished reply or instructions to read a JSON body, stream an upload or send a file,
 * with closures that run later. Sign-in addresses are open to callers without a token; the others
 * first pass through device, which turns the bearer token into the device and account that the
 * handlers work for. Database failures go through failed, so they are logged and answered in one
 * way.
 */
#include "sync-service/service/ServiceRoutes.h"

#include "sync-service/service/ServiceSecrets.h"

#include "core/foundation/JsonCoding.h"
#include "core/foundation/JsonWriter.h"

namespace velmora::service {

namespace {

ServiceReply notFound() {
  return ServiceReply::error(404, QStringLiteral("There is nothing at this address on the sync service."));
}

ServiceReply wrongMethod(const char* allowed) {
  ServiceReply reply =
      ServiceReply::error(405, QStringLiteral("This address takes %1 only.").arg(QString::fromLatin1(allowed)));
  // HTTP requires a 405 to list the methods that would work.
  reply.extraFields.push_back({"Allow", allowed});
  return reply;
}

bool is(const HttpRequestHead& head, const char* method) {
  return head.method == method;
}

} // namespace

ServiceRoutes::ServiceRoutes(ServiceDatabase& db, SignIn& signIn, AssetStore& assets, AccountUsage& usage,
                             ServiceLog log, RouteLimits limits)
    : db_(db),
      accounts_(db),
      signIn_(signIn),
      assets_(assets),
      log_(std::move(log)),
      limits_(limits),
      exchanges_(db, usage, limits.exchange) {}

// The detail goes to the log only, and the client gets a general sentence. A full disk has its own
// status, 507, so it can be told from other failures.
ServiceReply ServiceRoutes::failed(const DatabaseFailure& failure) const {
  log_(QStringLiteral("The database failed: ") + failure.detail);
  if (failure.full) return ServiceReply::error(507, SignIn::fullDiskSentence());
  return ServiceReply::error(500, QStringLiteral("The service’s database failed. Try again."));
}

RoutePlan ServiceRoutes::plan(const HttpRequestHead& head, const QString& source) {
  const std::optional<std::vector<QByteArray>> segments = pathSegments(head.path);
  // The version counts as a segment, so "/v1/auth/start" has three, and the sizes compared below
  // are one more than the names after it.
  if (!segments || segments->size() < 2 || (*segments)[0] != "v1") return notFound();
  const std::vector<QByteArray>& path = *segments;

  if (path[1] == "auth" && path.size() == 3) {
    const QByteArray& step = path[2];
    if (step == "options") return is(head, "GET") ? RoutePlan(signIn_.options()) : wrongMethod("GET");
    // Wraps a handler that returns its reply at once. The closure keeps a copy of handle, because
    // it is called after plan has returned and its locals are gone.
    auto body = [&](std::function<ServiceReply(QByteArrayView)> handle) -> RoutePlan {
      if (!is(head, "POST")) return wrongMethod("POST");
      return ReadJsonBody{limits_.signInBody, source,
                          [handle](QByteArray bytes, const Answer& answer) { answer(handle(bytes)); }, true};
    };
    if (step == "start") return body([this, source](QByteArrayView b) { return signIn_.start(b, source); });
    if (step == "preview") return body([this](QByteArrayView b) { return signIn_.previewGrant(b); });
    if (step == "complete") return body([this](QByteArrayView b) { return signIn_.complete(b); });
    return notFound();
  }
  if (path[1] == "auth" && path.size() == 4 && path[2] == "email") {
    if (path[3] != "send" && path[3] != "verify") return notFound();
    if (!is(head, "POST")) return wrongMethod("POST");
    // sendCode gets the answer callback instead of returning a reply, so it can answer after this
    // closure has ended; verifyCode returns its reply, which is passed on directly.
    if (path[3] == "send")
      return ReadJsonBody{
          limits_.signInBody, source,
          [this, source](QByteArray bytes, const Answer& answer) { signIn_.sendCode(bytes, source, answer); }, true};
    return ReadJsonBody{
        limits_.signInBody, source,
        [this, source](QByteArray bytes, const Answer& answer) { answer(signIn_.verifyCode(bytes, source)); }, true};
  }

  // The address is checked first, then the method, then the token. An unknown address or a wrong
  // method is thus answered without a database lookup.
  const bool known = (path[1] == "account" && path.size() == 2) || (path[1] == "devices" && path.size() == 3) ||
                     ((path[1] == "rows" || path[1] == "activity") && path.size() == 3 && path[2] == "exchange") ||
                     (path[1] == "assets" && path.size() == 3);
  if (!known) return notFound();
  const char* allowed = path[1] == "account"   ? "GET"
                        : path[1] == "devices" ? "DELETE"
                        : path[1] == "assets"  ? "GET, HEAD, PUT"
                                               : "POST";
  // For assets, allowed is a list meant for the Allow field and matches no single method, so its
  // three methods are compared one by one.
  const bool allowedMethod =
      path[1] == "assets" ? (is(head, "GET") || is(head, "HEAD") || is(head, "PUT")) : head.method == allowed;
  if (!allowedMethod) return wrongMethod(allowed);

  // Everything past this point acts for a known device, and only within that device's account.
  auto who = device(head);
  if (auto* refusal = std::get_if<ServiceReply>(&who)) return *refusal;
  const DeviceRecord& caller = std::get<DeviceRecord>(who);
  if (path[1] == "account") return account(caller);
  if (path[1] == "devices") return removeDevice(caller, path[2]);
  if (path[1] == "assets") return asset(head, caller, path[2]);
  const RowSpace space = path[1] == "rows" ? RowSpace::library : RowSpace::activity;
  // The account's ID is copied into the closure: caller refers to a local of plan and would dangle
  // by the time the body has arrived.
  return ReadJsonBody{limits_.exchangeBody, caller.accountID,
                      [this, space, accountID = caller.accountID](QByteArray bytes, const Answer& answer) {
                        exchanges_.exchange(accountID, space, std::move(bytes), answer);
                      }};
}

// Finds the device a request's token belongs to, or the reply that refuses it. A missing field, a
// malformed token and an unknown one get the same 401, so the answer doesn't tell which it was.
std::variant<DeviceRecord, ServiceReply> ServiceRoutes::device(const HttpRequestHead& head) {
  const ServiceReply refused =
      ServiceReply::error(401, QStringLiteral("This computer’s access isn’t valid here. Sign in again."));
  const QByteArray authorization = head.field("authorization").value_or(QByteArray());
  if (!authorization.startsWith("Bearer ") && !authorization.startsWith("bearer ")) return refused;
  // "Bearer " is 7 characters long; the token is what follows.
  const QString token = QString::fromUtf8(authorization.mid(7)).trimmed();
  // Bounds the length to 1 through 512 before anything is hashed or looked up.
  if (!isUrlSafeText(token, 1, 512)) return refused;
  // The lookup goes by digest, so tokens have to be stored under the same secretDigest; changing
  // it would sign every device out.
  auto found = accounts_.deviceWithToken(secretDigest(token));
  // Two layers: a failed query is the service's fault and gives 500 or 507, while a query that
  // worked and found nothing gives 401.
  if (!found) return failed(found.error());
  if (!*found) return refused;
  return **found;
}

RoutePlan ServiceRoutes::account(const DeviceRecord& caller) {
  auto account = accounts_.withID(caller.accountID);
  if (!account) return failed(account.error());
  auto devices = accounts_.devices(caller.accountID);
  if (!devices) return failed(devices.error());
  JsonWriter writer;
  writer.beginObject();
  // Without an account record the email is left out and the devices are still listed.
  if (*account) writer.field("email", (*account)->email);
  writer.key("devices");
  writer.beginArray();
  for (const DeviceRecord& device : *devices) {
    writer.beginObject();
    writer.field("createdAt", isoDate(device.createdMs));
    writer.field("id", device.id);
    writer.field("name", device.name);
    writer.endObject();
  }
  writer.endArray();
  writer.endObject();
  return ServiceReply::json(writer.take());
}

RoutePlan ServiceRoutes::removeDevice(const DeviceRecord& caller, const QByteArray& id) {
  const QString deviceID = QString::fromUtf8(id);
  // The caller's account goes along with the ID, so another account's device is answered like one
  // that doesn't exist. On success the result holds the device's name for the log.
  auto removed = accounts_.removeDevice(caller.accountID, deviceID);
  if (!removed) return failed(removed.error());
  if (!*removed) return ServiceReply::error(404, QStringLiteral("This account has no such device."));
  // Who it was, as the sign-in's line says it: the account's address.
  auto account = accounts_.withID(caller.accountID);
  // The device is already removed here, so a failed lookup must not turn the answer into an error;
  // the log then names the account by its ID.
  const QString who = account && *account ? (*account)->email : caller.accountID;
  if (deviceID == caller.id)
    log_(QStringLiteral("%1 signed out on “%2”.").arg(who, **removed));
  else
    log_(QStringLiteral("%1 removed “%2” from the account on “%3”.").arg(who, **removed, caller.name));
  return ServiceReply::ok();
}

RoutePlan ServiceRoutes::asset(const HttpRequestHead& head, const DeviceRecord& caller, const QByteArray& id) {
  const QString assetID = QString::fromUtf8(id);
  // Checked before the ID is used for a path or an upload, since it comes straight from the
  // request.
  if (!AssetStore::isAssetID(assetID))
    return ServiceReply::error(404, QStringLiteral("There is no file by that name."));
  if (is(head, "PUT")) {
    // Tells a missing length from a length of 0: the first gets 411, the second goes on as an
    // empty file.
    if (!head.field("content-length"))
      return ServiceReply::error(411, QStringLiteral("A file is sent with its length."));
    const std::int64_t length = head.contentLength.value_or(0);
    // A file of exactly assetBytes is still accepted. The check uses the announced length, so a
    // larger file is refused before its bytes are read.
    if (length > limits_.assetBytes)
      return ServiceReply::error(413, QStringLiteral("A file may have at most %1 bytes.").arg(limits_.assetBytes));
    // The store may refuse with a reply of its own, which is passed on unchanged; otherwise the
    // upload moves into the plan, which then owns it.
    auto upload = assets_.beginUpload(caller.accountID, assetID, length);
    if (auto* refusal = std::get_if<ServiceReply>(&upload)) return std::move(*refusal);
    return StreamUpload{std::get<std::unique_ptr<AssetUpload>>(std::move(upload))};
  }
  const std::optional<std::int64_t> size = assets_.size(caller.accountID, assetID);
  if (!size) return ServiceReply::error(404, QStringLiteral("There is no file by that name."));
  // The reply's body stays empty because the file is sent from its path; the size goes in as the
  // announced length, so HEAD and GET state the same number.
  SendFile send{ServiceReply{200, {}, "application/octet-stream", {}, *size},
                assets_.path(caller.accountID, assetID),
                is(head, "HEAD"),
                std::nullopt,
                {}};
  // A file not yet known to be whole is checked against its ID, which doubles as the expected
  // digest. A good result is noted, so later requests skip the check; a bad one discards the file.
  // The inode says which file was read, as the path alone could by then name another.
  if (!assets_.knownWhole(send.path)) {
    send.digest = assetID;
    // Runs after plan has returned, hence the copied IDs; it also uses this object, which must
    // still exist then.
    send.checked = [this, accountID = caller.accountID, assetID](bool whole, std::uint64_t inode) {
      if (whole)
        assets_.noteWhole(assets_.path(accountID, assetID), inode);
      else
        assets_.discard(accountID, assetID, inode);
    };
  }
  return send;
}

} // namespace velmora::service
