/*
 * Carries out an account's exchanges: joins each pushed row into the register stored under its
 * key, writes what changed in one transaction and answers with the rows after the client's cursor.
 * The work runs in slices posted to the event loop, each a call of RowExchanges::step() that lets
 * the account's front Run parse, take some rows or write. Until the writing, results live only in
 * the Run, so a refused row leaves the database as it was. Exchanges of one account run one after
 * another, so none joins onto rows another one here is about to replace.
 */
#include "sync-service/service/RowExchange.h"

#include "sync-service/service/AssetReferences.h"

#include "core/activity/ActivitySyncReset.h"
#include "core/activity/ActivitySyncValidation.h"
#include "core/foundation/JsonCoding.h"
#include "core/foundation/JsonReader.h"
#include "core/foundation/JsonWriter.h"
#include "core/sync/SyncKeys.h"
#include "core/sync/SyncRegisterJoin.h"
#include "core/sync/SyncRow.h"
#include "core/sync/SyncValueCheck.h"
#include "core/sync/SyncValueText.h"

#include <map>

namespace velmora::service {

namespace {

bool isActivityKey(const QString& key) {
  // The prefix is nine characters long, so “activity:” with nothing after it is no key.
  return (key.startsWith(u"activity:") && key.size() > 9) || key == ActivitySync::resetKey;
}

bool belongsTo(RowSpace space, const QString& key) {
  if (!SyncProjection::isValidKey(key)) return false;
  // The other space turns away everything that starts with “activity”, colon or not, so a
  // malformed key such as “activityx” doesn't end up there as an ordinary row.
  return space == RowSpace::activity ? isActivityKey(key) : !isActivityKey(key) && !key.startsWith(u"activity");
}

// A key as a refusal names it: quoted, and cut short.
QString named(const QString& key) {
  return u'“' + (key.size() > 80 ? key.left(80) + u'…' : key) + u'”';
}

ServiceReply tooManyVersions(const QString& key) {
  return ServiceReply::error(400,
                             QStringLiteral("The row ") + named(key) +
                                 QStringLiteral(" would hold more than %1 versions.").arg(kMaxSyncRegisterVersions));
}

// What a row takes in the account's quota: the row and its entries for the files it names.
std::int64_t rowBytes(const QString& key, const QString& state) {
  // Counted in UTF-8 bytes, not in QString's UTF-16 units: “é” takes two.
  const std::int64_t keyBytes = key.toUtf8().size();
  return AccountUsage::rowCost(keyBytes, state.toUtf8().size()) +
         std::int64_t(AssetReferences::namedIn(state).size()) * AccountUsage::referenceCost(keyBytes);
}

std::optional<std::int64_t> cursorNumber(const QString& cursor) {
  bool ok = false;
  const qlonglong number = cursor.toLongLong(&ok);
  if (!ok || number < 0 || cursor.isEmpty() || cursor.size() > 19) return std::nullopt;
  // toLongLong() also accepts a sign and surrounding spaces, as in “+5” or “ 5”; a cursor is bare
  // ASCII digits. Nineteen digits too large for 64 bits already failed the conversion.
  for (QChar c : cursor)
    if (c < u'0' || c > u'9') return std::nullopt;
  return number;
}

// The clock entries of a register's versions: what comparing them costs.
std::int64_t clockEntries(const SyncRegister& syncRegister) {
  std::int64_t entries = 0;
  for (const SyncVersion& version : syncRegister.versions) entries += std::int64_t(version.clock.size());
  return entries;
}

} // namespace

// One exchange from its body to its answer, keeping its progress between slices. It refers to the
// database, the usage and the limits of its RowExchanges without owning them, so it must not
// outlive them.
class RowExchanges::Run {
public:
  Run(ServiceDatabase& db, AccountUsage& usage, const ExchangeLimits& limits, QString accountID, RowSpace space,
      QByteArray body, std::function<void(ServiceReply)> answer)
      : db_(db),
        rows_(db),
        references_(db),
        usage_(usage),
        limits_(limits),
        accountID_(std::move(accountID)),
        space_(space),
        body_(std::move(body)),
        answer_(std::move(answer)) {}

  // One slice of the work; true once the exchange was answered.
  bool step() {
    // A document present means begin() has run. The slice that takes the last row also writes, and
    // an exchange that pushes no rows goes from parsing straight to writing, which is how a client
    // only fetches.
    std::optional<ServiceReply> reply = document_ ? nextRows() : begin();
    if (!reply && document_ && next_ == rows_in_.size()) reply = write();
    if (!reply) return false;
    answer_(std::move(*reply));
    return true;
  }

private:
  // What this exchange did to one key so far.
  struct KeyState {
    std::optional<QString> stored;  // the row's state in the database
    std::optional<QString> current; // after this exchange's rows so far
    bool echo = false;              // the current state is exactly what was pushed
  };

  // The body parsed, its rows found (read one by one later, in slices).
  std::optional<ServiceReply> begin() {
    const ServiceReply notAnExchange =
        ServiceReply::error(400, QStringLiteral("The exchange must be JSON with “records” and “cursor”."));
    auto document = JsonDocument::parse(body_);
    body_ = QByteArray();
    if (!document) return notAnExchange;
    // Moved to its member before the rows are looked up, because the views gathered below point
    // into it; it has to stay in place until the last row is taken.
    document_ = std::move(*document);
    QString cursor;
    try {
      const JsonValue root = document_->root();
      cursor = root.required<QString>("cursor");
      const JsonValue records = root.requiredMember("records");
      if (!records.isArray()) return notAnExchange;
      rows_in_.reserve(records.elementCount());
      records.forEachElement([&](const JsonValue& row) {
        rows_in_.push_back({row.requiredMember("key").toUtf8(), row.requiredMember("state").toUtf8()});
      });
    } catch (const JsonDecodeFailure&) {
      // A missing or mistyped member, in the root or in any row, ends up here, so one bad row
      // refuses the whole exchange.
      return notAnExchange;
    }
    cursor_ = cursorNumber(cursor);
    if (!cursor_) return ServiceReply::error(400, QStringLiteral("The cursor isn’t one this service gave."));
    if (static_cast<qsizetype>(rows_in_.size()) > limits_.requestRows)
      return ServiceReply::error(413, QStringLiteral("An exchange takes at most %1 rows.").arg(limits_.requestRows));
    return std::nullopt;
  }

  // The budgets are tested between rows, not within one, so a slice may overshoot by its last row:
  // with a sliceCost of 100 and rows costing 60, it takes two and stops at 120.
  std::optional<ServiceReply> nextRows() {
    std::int64_t cost = 0;
    qsizetype valueBytes = 0;
    while (next_ < rows_in_.size() && cost < limits_.sliceCost && valueBytes < limits_.sliceValueBytes) {
      const RowText& row = rows_in_[next_++];
      if (auto refused = take(QString::fromUtf8(row.key), row.state, cost, valueBytes)) return refused;
    }
    return std::nullopt;
  }

  // Checks one row and joins it into its key's state; the refusal otherwise.
  std::optional<ServiceReply> take(const QString& key, std::string_view pushed, std::int64_t& cost,
                                   qsizetype& valueBytes) {
    if (!belongsTo(space_, key))
      return ServiceReply::error(400, named(key) + QStringLiteral(" isn’t a key of this exchange."));
    auto value = decodeJson<SyncRegister>(QByteArrayView(pushed.data(), qsizetype(pushed.size())));
    if (!value)
      return ServiceReply::error(400,
                                 QStringLiteral("The row ") + named(key) + QStringLiteral(" doesn’t hold a register."));
    // Tested before the join, which then never works on more pushed versions than the limit.
    if (value->versions.size() > kMaxSyncRegisterVersions) return tooManyVersions(key);
    cost += clockEntries(*value);
    // Joining into an empty register serves as the check of the versions. The outcome, not the
    // pushed text, is what gets validated, merged and compared from here on.
    auto checked = joined(SyncRegister{}, *value);
    if (!checked)
      return ServiceReply::error(400, QStringLiteral("The row ") + named(key) +
                                          QStringLiteral(" holds an invalid version."));
    // The two checks fail with errors of their own kinds; only whether a value passes counts here.
    for (const SyncVersion& version : checked->versions) {
      // A version without a value has nothing to validate and is joined like the others.
      if (!version.value) continue;
      valueBytes += version.value->size();
      const bool passes = space_ == RowSpace::activity ? ActivitySync::validate(key, *version.value).has_value()
                                                       : SyncProjection::validate(key, *version.value).has_value();
      if (!passes)
        return ServiceReply::error(400, QStringLiteral("The row ") + named(key) +
                                            QStringLiteral(" holds a value that can’t be read."));
    }

    // The database is read only the first time a key comes up. A key pushed twice in one exchange
    // joins onto the result of the first push, and write() puts it once.
    auto [at, first] = keys_.try_emplace(key);
    KeyState& state = at->second;
    if (first) {
      auto stored = rows_.state(accountID_, space_, key);
      if (!stored) return failed(stored.error());
      state.stored = state.current = *stored;
      order_.push_back(key);
    }
    std::optional<SyncRegister> held;
    // A stored state that can't be decoded counts as an empty register, so the pushed one takes
    // its place instead of the exchange failing.
    if (state.current) held = SyncProjection::decode<SyncRegister>(*state.current).value_or(SyncRegister{});
    if (held && held->versions.size() > kMaxSyncRegisterVersions) return tooManyVersions(key);
    if (held) cost += clockEntries(*held);
    auto merged = held ? joined(*held, *checked) : std::expected<SyncRegister, SyncDataError>(*checked);
    if (!merged)
      return ServiceReply::error(400, QStringLiteral("The row ") + named(key) +
                                          QStringLiteral(" contradicts the versions this service holds."));
    if (merged->versions.size() > kMaxSyncRegisterVersions) return tooManyVersions(key);
    // Set before the early return below, so a push that changes nothing still counts as an echo.
    // If the service holds versions the client didn't push, the result differs from the push, and
    // the row is sent back. With several pushes of one key, the last decides.
    state.echo = *merged == *checked;
    // Leaving the state alone keeps the row's number, so other clients aren't sent it again.
    if (held && *merged == *held) return std::nullopt;
    auto text = SyncProjection::encode(*merged);
    if (!text) return failed(DatabaseFailure{QStringLiteral("a register could not be written"), false});
    // Each push adds its difference to the state before it, so the steps sum up to final minus
    // stored: from 500 bytes to 620 and then 700 adds 120 and 80, together 200. A shrinking row
    // makes it negative.
    growth_ += rowBytes(key, *text) - (state.current ? rowBytes(key, *state.current) : 0);
    state.current = std::move(*text);
    return std::nullopt;
  }

  ServiceReply write() {
    // Judged once on the net growth of all rows, so one row's growth may be offset by another's
    // shrinking.
    if (!usage_.fits(accountID_, growth_)) return ServiceReply::error(507, AccountUsage::writingFullSentence());
    // The counter, the rows, their references and the reply's listing share one transaction, so
    // the reply shows the rows just written and its cursor belongs to that same state.
    auto answered = db_.transaction<ServiceReply>([&]() -> Stored<ServiceReply> {
      auto counter = rows_.counter(accountID_);
      if (!counter) return std::unexpected(counter.error());
      std::int64_t number = *counter;
      for (const QString& key : order_) {
        const KeyState& state = keys_.at(key);
        if (state.current == state.stored) continue;
        // Changed rows take consecutive numbers in the order first pushed: with the counter at 40,
        // two of them become 41 and 42, and the counter is then set to 42. A client whose cursor
        // is 40 finds both.
        if (auto put = rows_.put(accountID_, space_, {key, *state.current, ++number}); !put)
          return std::unexpected(put.error());
        if (auto named = references_.update(accountID_, space_, key, state.stored, state.current); !named)
          return std::unexpected(named.error());
      }
      if (number != *counter)
        if (auto set = rows_.setCounter(accountID_, number); !set) return std::unexpected(set.error());
      return reply(number);
    });
    if (!answered) return failed(answered.error());
    // Only after the transaction succeeded; a failed one must leave the usage as it was.
    usage_.addRows(accountID_, growth_);
    return *answered;
  }

  // The rows after the cursor, inside the writing transaction.
  Stored<ServiceReply> reply(std::int64_t number) {
    // A cursor past the account's counter can't belong to the present numbering, so the client
    // gets everything from the start: cursor 90 with the counter at 42 reads after 0.
    const std::int64_t after = *cursor_ > number ? 0 : *cursor_;
    std::int64_t last = after;
    bool more = false;
    qsizetype bytes = 0;
    std::vector<SyncRow> out;
    auto listed = rows_.forEachAfter(accountID_, space_, after, [&](const StoredRow& row) {
      const auto state = keys_.find(row.key);
      // The client already has this row, so it is left out, but the cursor still moves past it.
      // That needs the rows to come in rising order of their numbers; otherwise the cursor could
      // skip one not yet sent.
      if (state != keys_.end() && state->second.echo) {
        last = row.number;
        return true;
      }
      const qsizetype cost = row.key.size() + row.state.size() + 32;
      // The first row goes out even when it alone exceeds replyBytes, or the cursor could never
      // get past it. Stopping happens before the cursor moves, so the next exchange begins with
      // the row that didn't fit.
      if (static_cast<int>(out.size()) >= limits_.replyRows || (!out.empty() && bytes + cost > limits_.replyBytes)) {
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
    if (space_ == RowSpace::library) writer.field("more", more);
    writer.field("records", out);
    writer.endObject();
    return ServiceReply::json(writer.take());
  }

  // A full database is answered like a used-up quota, with 507 and the same sentence; other
  // failures are a 500.
  static ServiceReply failed(const DatabaseFailure& failure) {
    if (failure.full) return ServiceReply::error(507, AccountUsage::writingFullSentence());
    return ServiceReply::error(500, QStringLiteral("The service’s database failed: ") + failure.detail);
  }

  ServiceDatabase& db_;
  RowTable rows_;
  AssetReferences references_;
  AccountUsage& usage_;
  const ExchangeLimits& limits_;
  QString accountID_;
  RowSpace space_;
  QByteArray body_;
  std::function<void(ServiceReply)> answer_;
  // The parsed body, and each row's key and state as UTF-8 inside it.
  struct RowText {
    std::string_view key;
    std::string_view state;
  };
  std::optional<JsonDocument> document_;
  std::vector<RowText> rows_in_;
  std::optional<std::int64_t> cursor_;
  // The first row not yet taken; once it equals the number of rows, step() writes.
  std::size_t next_ = 0;
  std::map<QString, KeyState> keys_;
  std::vector<QString> order_; // keys in the order first pushed
  std::int64_t growth_ = 0;
};

RowExchanges::RowExchanges(ServiceDatabase& db, AccountUsage& usage, ExchangeLimits limits)
    : db_(db), usage_(usage), limits_(limits) {}

// Defined here because destroying the queued runs needs the complete Run, which only this file
// has.
RowExchanges::~RowExchanges() = default;

void RowExchanges::exchange(const QString& accountID, RowSpace space, QByteArray body,
                            std::function<void(ServiceReply)> answer) {
  auto& waiting = runs_[accountID];
  waiting.push_back(std::make_unique<Run>(db_, usage_, limits_, accountID, space, std::move(body), std::move(answer)));
  // Only the first run in a queue posts a step. With others waiting, a step is already on its way,
  // and a second chain would run the account at double pace. Posting also means the answer never
  // comes before this call returns. With context_ as the receiver, calls still queued are dropped
  // once it is destroyed.
  if (waiting.size() == 1)
    QMetaObject::invokeMethod(
        &context_, [this, accountID] { step(accountID); }, Qt::QueuedConnection);
}

void RowExchanges::step(const QString& accountID) {
  const auto found = runs_.find(accountID);
  if (found == runs_.end()) return;
  // The answer is given inside this call, while the run is still at the front. An exchange started
  // from it for the same account therefore just joins the queue, and the step posted below gets to
  // it.
  if (found->second.front()->step()) {
    found->second.pop_front();
    if (found->second.empty()) {
      runs_.erase(found);
      return;
    }
  }
  // Posting again instead of looping lets other events and other accounts' slices in between.
  QMetaObject::invokeMethod(
      &context_, [this, accountID] { step(accountID); }, Qt::QueuedConnection);
}

} // namespace velmora::service
