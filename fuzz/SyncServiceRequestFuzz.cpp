// libFuzzer entry point for the sync service's reading of requests: any
// bytes are read as a request head, whole and cut in two (where, the first
// byte says), and a head that reads is routed and, for a JSON route, handled
// with the bytes after it as its body; an upload takes them as the file.
// An exchange is answered after the event loop ran its slices. Each input
// meets a fresh in-memory database holding one account whose
// device token is "fuzzdevicetokenfuzzdevicetokenfuzzdevice", so the
// exchanges and the account's routes are reached too.
//
// What must hold: a cut head never reads differently from the whole (a
// prefix that reads is read the same, one refused is refused whole); a head
// takes no more bytes than it was given and names a path from "/"; every
// refusal of the reader has its status and a sentence; every answer has a
// status of 200…599 and, when JSON, a body that parses as an object.
#include "sync-service/service/AccountTable.h"
#include "sync-service/service/AssetReferences.h"
#include "sync-service/service/HttpRequestHead.h"
#include "sync-service/service/ServiceRoutes.h"
#include "sync-service/service/ServiceSecrets.h"
#include "sync-service/service/SignIn.h"

#include "core/foundation/JsonReader.h"

#include "ReaderInvariants.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

using namespace velmora;
using namespace velmora::service;

namespace {

void requireAnswer(const ServiceReply& reply) {
  fuzzing::require(reply.status >= 200 && reply.status <= 599);
  if (reply.contentType != "application/json" || reply.body.isEmpty()) return;
  auto document = JsonDocument::parse(reply.body);
  fuzzing::require(document.has_value() && document->root().isObject());
}

class ImmediateMailer final : public CodeMailer {
public:
  void send(const QString&, const QString& code, int, std::function<void(std::optional<QString>)> done) override {
    fuzzing::require(code.size() == 6);
    done(std::nullopt);
  }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static int argc = 1;
  static char name[] = "SyncServiceRequestFuzz";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  static QTemporaryDir assetsFolder;
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  HttpLimits limits;
  limits.headBytes = 4096;
  limits.fieldCount = 20;

  const HttpHeadResult whole = readRequestHead(bytes, limits);
  if (!bytes.isEmpty()) {
    const qsizetype cut = static_cast<unsigned char>(bytes[0]) % bytes.size();
    const HttpHeadResult part = readRequestHead(bytes.first(cut), limits);
    if (const auto* read = std::get_if<HttpHeadRead>(&part)) {
      const auto* same = std::get_if<HttpHeadRead>(&whole);
      fuzzing::require(same && same->consumed == read->consumed && same->head.path == read->head.path &&
                       same->head.method == read->head.method && same->head.contentLength == read->head.contentLength);
    }
    if (std::holds_alternative<HttpRefusal>(part)) fuzzing::require(std::holds_alternative<HttpRefusal>(whole));
  }
  if (const auto* refusal = std::get_if<HttpRefusal>(&whole)) {
    fuzzing::require(refusal->status == 400 || refusal->status == 417 || refusal->status == 431 ||
                     refusal->status == 501 || refusal->status == 505);
    fuzzing::require(!refusal->sentence.isEmpty());
    return 0;
  }
  const auto* read = std::get_if<HttpHeadRead>(&whole);
  if (!read) return 0;
  fuzzing::require(read->consumed > 0 && read->consumed <= bytes.size());
  fuzzing::require(read->head.path.startsWith('/') && !read->head.method.isEmpty());
  fuzzing::require(!read->head.contentLength || *read->head.contentLength > 0);

  auto db = ServiceDatabase::open(QStringLiteral(":memory:"));
  fuzzing::require(db.has_value());
  fuzzing::require(AssetReferences(**db).prepare().has_value());
  AccountTable accounts(**db);
  auto account = accounts.add(QStringLiteral("writer@example.com"), 1'800'000'000'000);
  fuzzing::require(account.has_value());
  fuzzing::require(accounts
                       .addDevice({QStringLiteral("DEVICE"), account->id, QStringLiteral("Desk"), 1'800'000'000'000},
                                  secretDigest(QStringLiteral("fuzzdevicetokenfuzzdevicetokenfuzzdevice")))
                       .has_value());
  ImmediateMailer mailer;
  SignIn signIn(
      **db, mailer, [] { return std::int64_t(1'800'000'000'000); }, [](const QString&) {}, QByteArray(32, 'k'));
  AccountUsage usage(64 * 1024 * 1024);
  AssetStore assets(assetsFolder.path(), usage, [](const QString&) {});
  RouteLimits routeLimits;
  routeLimits.exchange.replyRows = 5;
  ServiceRoutes routes(
      **db, signIn, assets, usage, [](const QString&) {}, routeLimits);

  const QByteArrayView rest = bytes.sliced(read->consumed);
  RoutePlan plan = routes.plan(read->head, QStringLiteral("127.0.0.1"));
  if (const auto* refusal = std::get_if<ServiceReply>(&plan)) {
    requireAnswer(*refusal);
  } else if (auto* reader = std::get_if<ReadJsonBody>(&plan)) {
    bool answered = false;
    reader->handle(rest.first(std::min(rest.size(), reader->limit)).toByteArray(), [&](ServiceReply answer) {
      requireAnswer(answer);
      answered = true;
    });
    while (!answered) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  } else if (auto* upload = std::get_if<StreamUpload>(&plan)) {
    upload->upload->write(rest);
    const ServiceReply stored = upload->upload->finish();
    fuzzing::require(stored.status == 201 || stored.status == 400 || stored.status == 507);
  } else if (auto* send = std::get_if<SendFile>(&plan)) {
    // Only a file whose bytes were found to match its name is sent unchecked.
    fuzzing::require(send->digest.has_value() == bool(send->checked));
  }
  return 0;
}
