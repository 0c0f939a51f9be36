#include "sync-service/service/RowExchange.h"

#include "core/activity/ActivitySyncReset.h"
#include "core/activity/ActivitySyncValidation.h"
#include "core/foundation/JsonCoding.h"
#include "core/foundation/JsonWriter.h"
#include "core/sync/SyncExchangeEnvelope.h"
#include "core/sync/SyncKeys.h"
#include "core/sync/SyncRegisterJoin.h"
#include "core/sync/SyncValueCheck.h"
#include "core/sync/SyncValueText.h"

#include <map>
#include <set>

namespace velmora::service {

namespace {

bool isActivityKey(const QString& key) {
  return (key.startsWith(u"activity:") && key.size() > 9) || key == ActivitySync::resetKey;
}

bool belongsTo(RowSpace space, const QString& key) {
  if (!SyncProjection::isValidKey(key)) return false;
  return space == RowSpace::activity ? isActivityKey(key) : !isActivityKey(key) && !key.startsWith(u"activity");
}

// A key as a refusal names it: quoted, and cut short.
QString named(const QString& key) { return u'“' + (key.size() > 80 ? key.left(80) + u'…' : key) + u'”'; }

struct Pushed {
  QString key;
  SyncRegister value; // joined with nothing: sorted, checked
};

std::optional<std::int64_t> cursorNumber(const QString& cursor) {
  bool ok = false;
  const qlonglong number = cursor.toLongLong(&ok);
  if (!ok || number < 0 || cursor.isEmpty() || cursor.size() > 19) return std::nullopt;
  for (QChar c : cursor)
    if (c < u'0' || c > u'9') return std::nullopt;
  return number;
}

} // namespace

ServiceReply exchangeRows(ServiceDatabase& db, const QString& accountID, RowSpace space, QByteArrayView body,
                          const ExchangeLimits& limits) {
  auto envelope = SyncExchangeEnvelope::decoded(body.toByteArray());
  if (!envelope) return ServiceReply::error(400, QStringLiteral("The exchange must be JSON with “records” and “cursor”."));
  const std::optional<std::int64_t> cursor = cursorNumber(envelope->cursor);
  if (!cursor) return ServiceReply::error(400, QStringLiteral("The cursor isn’t one this service gave."));
  if (static_cast<qsizetype>(envelope->records.size()) > limits.requestRows)
    return ServiceReply::error(413, QStringLiteral("An exchange takes at most %1 rows.").arg(limits.requestRows));

  // The two checks fail with errors of their own kinds; only whether a value passes counts here.
  const auto check = [space](QStringView key, QStringView value) {
    return space == RowSpace::activity ? ActivitySync::validate(key, value).has_value()
                                       : SyncProjection::validate(key, value).has_value();
  };
  std::vector<Pushed> pushed;
  pushed.reserve(envelope->records.size());
  for (const SyncRow& row : envelope->records) {
    if (!belongsTo(space, row.key))
      return ServiceReply::error(400, named(row.key) + QStringLiteral(" isn’t a key of this exchange."));
    auto value = SyncProjection::decode<SyncRegister>(row.state);
    if (!value) return ServiceReply::error(400, QStringLiteral("The row ") + named(row.key) + QStringLiteral(" doesn’t hold a register."));
    auto checked = joined(SyncRegister{}, *value);
    if (!checked)
      return ServiceReply::error(400, QStringLiteral("The row ") + named(row.key) + QStringLiteral(" holds an invalid version."));
    for (const SyncVersion& version : checked->versions)
      if (version.value && !check(row.key, *version.value))
        return ServiceReply::error(400, QStringLiteral("The row ") + named(row.key) +
                                            QStringLiteral(" holds a value that can’t be read."));
    pushed.push_back({row.key, std::move(*checked)});
  }

  RowTable rows(db);
  std::optional<ServiceReply> refused;
  auto answered = db.transaction<ServiceReply>([&]() -> Stored<ServiceReply> {
    auto counter = rows.counter(accountID);
    if (!counter) return std::unexpected(counter.error());
    std::int64_t number = *counter;
    // Keys whose stored state is exactly what this exchange pushed.
    std::set<QString> echoes;
    for (const Pushed& row : pushed) {
      auto heldText = rows.state(accountID, space, row.key);
      if (!heldText) return std::unexpected(heldText.error());
      std::optional<SyncRegister> held;
      if (*heldText) held = SyncProjection::decode<SyncRegister>(**heldText).value_or(SyncRegister{});
      auto merged = held ? joined(*held, row.value) : std::expected<SyncRegister, SyncDataError>(row.value);
      if (!merged) {
        refused = ServiceReply::error(400, QStringLiteral("The row ") + named(row.key) +
                                               QStringLiteral(" contradicts the versions this service holds."));
        return std::unexpected(DatabaseFailure{});
      }
      if (*merged == row.value) echoes.insert(row.key);
      else echoes.erase(row.key);
      if (held && *merged == *held) continue;
      auto text = SyncProjection::encode(*merged);
      if (!text) return std::unexpected(DatabaseFailure{QStringLiteral("a register could not be written")});
      if (auto put = rows.put(accountID, space, {row.key, *text, ++number}); !put) return std::unexpected(put.error());
    }
    if (number != *counter)
      if (auto set = rows.setCounter(accountID, number); !set) return std::unexpected(set.error());

    const std::int64_t after = *cursor > number ? 0 : *cursor;
    std::int64_t last = after;
    bool more = false;
    qsizetype bytes = 0;
    std::vector<SyncRow> out;
    auto listed = rows.forEachAfter(accountID, space, after, [&](const StoredRow& row) {
      if (echoes.contains(row.key)) {
        last = row.number;
        return true;
      }
      const qsizetype cost = row.key.size() + row.state.size() + 32;
      if (static_cast<int>(out.size()) >= limits.replyRows || (!out.empty() && bytes + cost > limits.replyBytes)) {
        more = true;
        return false;
      }
      bytes += cost;
      out.push_back({row.key, row.state});
      last = row.number;
      return true;
    });
    if (!listed) return std::unexpected(listed.error());

    JsonWriter writer;
    writer.beginObject();
    writer.field("cursor", QString::number(last));
    if (space == RowSpace::library) writer.field("more", more);
    writer.field("records", out);
    writer.endObject();
    return ServiceReply::json(writer.take());
  });
  if (refused) return *refused;
  if (!answered) return ServiceReply::error(500, QStringLiteral("The service’s database failed: ") + answered.error().detail);
  return *answered;
}

} // namespace velmora::service
