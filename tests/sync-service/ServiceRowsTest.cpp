// The row exchanges of the sync service: rows pass from device to device
// and across a restart, concurrent versions of one record stay side by side
// (the service's copy is a replica joined by the clients' own rules), many
// devices writing at once lose nothing, replies page with a cursor, and an
// exchange with any row that breaks the rules is refused whole. The
// program's own transport is the client in one of them.
#include "ServiceFixture.h"

#include "Velmora/sync/transport/SyncTransport.h"

#include <QNetworkReply>

namespace velmora::service::testing {
namespace {

using ServiceRows = ServiceFixture;

// A state that doesn't decode becomes a register with no versions, so a check on its versions
// fails as a plain test failure instead of reading an empty optional.
SyncRegister registerOf(const QString& state) {
  return SyncProjection::decode<SyncRegister>(state).value_or(SyncRegister{});
}

// One row is followed through four steps: the desk writes it, the laptop joins its own version to
// it, the service restarts, and the desk catches up from the cursor it was given at the start.
TEST_F(ServiceRows, RowsPassBetweenDevicesKeepBothConcurrentVersionsAndSurviveARestart) {
  const SignedIn desk = signIn(QStringLiteral("writer@example.com"), secret('d'));
  const SignedIn laptop = signIn(QStringLiteral("writer@example.com"), secret('l'));
  const SignedIn stranger = signIn(QStringLiteral("other@example.com"), secret('s'));

  const SyncRow fromDesk = row(QStringLiteral("trash:B1"), QStringLiteral("DESK"), 1, QStringLiteral("10"));
  // The cursor of this reply is kept for use after the restart, so it has to mark a place before
  // the laptop's write.
  Exchanged first = exchange(desk, {fromDesk}, QStringLiteral("0"));
  ASSERT_EQ(first.status, 200);
  EXPECT_TRUE(first.rows.empty()) << "the desk isn't sent back what it just sent";
  EXPECT_FALSE(first.more);

  // The laptop, knowing nothing of the desk's version, writes its own.
  const SyncRow fromLaptop = row(QStringLiteral("trash:B1"), QStringLiteral("LAPTOP"), 1, QStringLiteral("20"));
  // Cursor "0" reads from the beginning. The laptop gets the row back although it sent the same
  // key, because the joined state holds the desk's version, which it lacks.
  Exchanged second = exchange(laptop, {fromLaptop}, QStringLiteral("0"));
  ASSERT_EQ(second.status, 200);
  // The count is asserted first because operator[] on the map would otherwise add an empty state
  // for a missing key.
  ASSERT_EQ(second.rows.count(QStringLiteral("trash:B1")), 1u);
  const SyncRegister both = registerOf(second.rows[QStringLiteral("trash:B1")]);
  ASSERT_EQ(both.versions.size(), 2u) << second.rows[QStringLiteral("trash:B1")].toStdString();
  // DESK and LAPTOP each wrote their first version without seeing the other's, so neither
  // supersedes the other and both values, 10 and 20, remain.
  EXPECT_TRUE(hasConflict(both));

  EXPECT_TRUE(exchange(stranger, {}, QStringLiteral("0")).rows.empty()) << "another account sees none of it";

  restart();
  // The laptop's write came after the desk's cursor was given, so the joined row lies past it. The
  // restart in between means that rows, cursor and token must all come from what the service
  // stored.
  Exchanged later = exchange(desk, {}, first.cursor);
  ASSERT_EQ(later.status, 200) << "the token still opens the account";
  EXPECT_EQ(registerOf(later.rows[QStringLiteral("trash:B1")]), both);
  EXPECT_TRUE(exchange(desk, {}, later.cursor).rows.empty()) << "nothing new after the cursor";
  // One row is right even with two versions in it: a register is a single row, whatever it holds.
  EXPECT_EQ(exchange(desk, {}, QStringLiteral("999999")).rows.size(), 1u)
      << "a cursor the service never gave starts again from the beginning";
}

// What must hold here doesn't depend on the order in which the requests arrive: a writer's higher
// count wins over its lower one, and different writers never displace each other.
TEST_F(ServiceRows, ManyDevicesWritingAtOnceLoseNothing) {
  std::vector<SignedIn> devices;
  for (char fill : {'a', 'b', 'c', 'd'}) devices.push_back(signIn(QStringLiteral("writer@example.com"), secret(fill)));
  // Every device sends 20 exchanges without waiting: each a record of its
  // own and a version of the one record they all write.
  std::vector<QNetworkReply*> inFlight;
  // Four devices times 20 rounds make 80 requests with 160 rows in all, queued before any answer
  // is waited for.
  for (int round = 0; round < 20; ++round) {
    for (std::size_t d = 0; d < devices.size(); ++d) {
      const QString peer = QStringLiteral("P%1").arg(d);
      // The first row's key is unique to its device and round, such as trash:P0-0, so a lost
      // exchange shows as a missing record. The second row counts up under one key: in round 0 a
      // device writes its version 1, in round 19 its version 20.
      SyncExchangeEnvelope envelope{
          {row(QStringLiteral("trash:%1-%2").arg(peer).arg(round), peer, 1, QStringLiteral("1")),
           row(QStringLiteral("trash:shared"), peer, round + 1, QString::number(round))},
          QStringLiteral("0"),
          std::nullopt};
      // The request is posted directly and its reply only collected, because waiting for an
      // exchange to be answered would let just one be under way at a time.
      QNetworkRequest req(QUrl(address() + QStringLiteral("/v1/rows/exchange")));
      req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
      req.setRawHeader("Authorization", "Bearer " + devices[d].token.toUtf8());
      inFlight.push_back(network.post(req, envelope.encoded()));
    }
  }
  ASSERT_TRUE(runUntil(
      [&] { return std::all_of(inFlight.begin(), inFlight.end(), [](QNetworkReply* r) { return r->isFinished(); }); }));
  // A reply that ended without an HTTP answer has no status attribute and reads as 0, so a dropped
  // connection fails here too.
  for (QNetworkReply* reply : inFlight)
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);

  // The whole library is read back page by page. The cursor must move on with each reply, and only
  // a reply without "more" ends the loop; stopping earlier could take a page for the whole.
  std::map<QString, QString> all;
  QString cursor = QStringLiteral("0");
  for (;;) {
    Exchanged page = exchange(devices[0], {}, cursor);
    all.insert(page.rows.begin(), page.rows.end());
    cursor = page.cursor;
    if (!page.more) break;
  }
  EXPECT_EQ(all.size(), 81u) << "80 records of their own and the shared one";
  const SyncRegister shared = registerOf(all[QStringLiteral("trash:shared")]);
  ASSERT_EQ(shared.versions.size(), 4u) << "each device's latest version, side by side";
  // The last round is 19 and wrote count 20, so a lower number would mean that an older version
  // had outlived the newest one.
  for (const SyncVersion& version : shared.versions) EXPECT_EQ(version.clock.begin()->second, 20);
}

TEST_F(ServiceRows, RepliesPageByRowsWithACursor) {
  // The limit is changed before restart(), so that the service starts again with pages of three
  // rows.
  routeLimits.exchange.replyRows = 3;
  restart();
  const SignedIn desk = signIn(QStringLiteral("writer@example.com"), secret('d'));
  const SignedIn laptop = signIn(QStringLiteral("writer@example.com"), secret('l'));
  std::vector<SyncRow> rows;
  for (int i = 0; i < 7; ++i)
    rows.push_back(row(QStringLiteral("trash:B%1").arg(i), QStringLiteral("DESK"), 1, QStringLiteral("1")));
  ASSERT_EQ(exchange(desk, rows, QStringLiteral("0")).status, 200);

  std::vector<std::size_t> pages;
  std::set<QString> seen;
  QString cursor = QStringLiteral("0");
  // Seven rows at three a page give 3, 3 and 1. The third reply must already say there is no more,
  // or a fourth, empty page would be counted.
  for (bool more = true; more;) {
    Exchanged page = exchange(laptop, {}, cursor);
    pages.push_back(page.rows.size());
    // Nothing is written between the pages, so a key that comes twice means that a cursor stepped
    // back over rows already sent.
    for (const auto& [key, state] : page.rows) EXPECT_TRUE(seen.insert(key).second) << "each row once";
    cursor = page.cursor;
    more = page.more;
  }
  EXPECT_EQ(pages, (std::vector<std::size_t>{3, 3, 1}));
  EXPECT_EQ(seen.size(), 7u);
}

TEST_F(ServiceRows, AnExchangeWithOneBadRowKeepsNothingOfIt) {
  const SignedIn desk = signIn(QStringLiteral("writer@example.com"), secret('d'));
  const SyncRow good = row(QStringLiteral("trash:B1"), QStringLiteral("DESK"), 1, QStringLiteral("1"));
  // This row is the only one that may remain at the end. It also gives the contradicting case
  // below a held version to disagree with.
  ASSERT_EQ(exchange(desk, {row(QStringLiteral("trash:B9"), QStringLiteral("DESK"), 1, QStringLiteral("9"))},
                     QStringLiteral("0"))
                .status,
            200);

  // Only the id is empty; the clock and the value are well formed, so the refusal can come from
  // nothing else.
  SyncRow emptyID = good;
  emptyID.key = QStringLiteral("trash:B2");
  emptyID.state = QStringLiteral("{\"versions\":[{\"clock\":{\"DESK\":1},\"id\":\"\",\"value\":\"1\"}]}");
  struct Case {
    const char* name;
    std::vector<SyncRow> rows;
    QString cursor;
    QString path;
  };
  const QString rowsPath = QStringLiteral("v1/rows/exchange");
  // The good row stands first in each case, so a service that stored rows as it read them would
  // leave trash:B1 behind. The contradicting case repeats DESK's version 1 of trash:B9 with the
  // value 8 where 9 is held: one version can't have two values.
  const Case cases[] = {
      {"a key outside the namespace",
       {good, row(QStringLiteral("note:x"), QStringLiteral("DESK"), 1, QStringLiteral("1"))},
       QStringLiteral("0"),
       rowsPath},
      {"a value its key can't read",
       {good, row(QStringLiteral("trash:B3"), QStringLiteral("DESK"), 1, QStringLiteral("\"soon\""))},
       QStringLiteral("0"),
       rowsPath},
      {"an activity record among the library's",
       {good, row(QStringLiteral("activity-reset:history"), QStringLiteral("DESK"), 1,
                  QStringLiteral("{\"generation\":\"g\"}"))},
       QStringLiteral("0"),
       rowsPath},
      {"a library record among the activity's", {good}, QStringLiteral("0"), QStringLiteral("v1/activity/exchange")},
      {"a version without an id", {good, emptyID}, QStringLiteral("0"), rowsPath},
      {"a state that isn't a register",
       {good, {QStringLiteral("trash:B4"), QStringLiteral("[1]")}},
       QStringLiteral("0"),
       rowsPath},
      {"a version contradicting the held one",
       {good, row(QStringLiteral("trash:B9"), QStringLiteral("DESK"), 1, QStringLiteral("8"))},
       QStringLiteral("0"),
       rowsPath},
      {"a cursor the service never gives", {good}, QStringLiteral("-1"), rowsPath},
  };
  for (const Case& c : cases) EXPECT_EQ(exchange(desk, c.rows, c.cursor, c.path).status, 400) << c.name;
  // These bodies go out as raw text because an encoded envelope couldn't take their shapes: one
  // lacks the cursor, one isn't JSON, and one has an object where the list of records belongs.
  for (const QByteArray& body :
       {QByteArray("{\"records\":[]}"), QByteArray("not json"), QByteArray("{\"records\":{},\"cursor\":\"0\"}")}) {
    const Reply reply = request("POST", rowsPath, body, desk.token);
    EXPECT_EQ(reply.status, 400) << body.toStdString();
    EXPECT_FALSE(reply.error().isEmpty());
  }
  // Sending no rows and reading from "0" shows all that the account's library holds, the desk's
  // own row included.
  const Exchanged held = exchange(desk, {}, QStringLiteral("0"));
  EXPECT_EQ(held.rows.size(), 1u) << "only the row sent before";
  EXPECT_EQ(registerOf(held.rows.at(QStringLiteral("trash:B9"))).versions.at(0).value, QStringLiteral("9"));

  // The activity ledger has a space of its own, without "more".
  const Reply activity =
      request("POST", QStringLiteral("v1/activity/exchange"),
              SyncExchangeEnvelope{{row(QStringLiteral("activity-reset:history"), QStringLiteral("DESK"), 1,
                                        QStringLiteral("{\"generation\":\"g\"}"))},
                                   QStringLiteral("0"),
                                   std::nullopt}
                  .encoded(),
              desk.token);
  EXPECT_EQ(activity.status, 200);
  // The body is compared byte for byte, so a "more" member would fail it. The list is empty
  // because the desk isn't sent its own row back.
  EXPECT_EQ(activity.body, "{\"cursor\":\"2\",\"records\":[]}");
}

TEST_F(ServiceRows, TheProgramsOwnTransportDeliversThroughTheService) {
  const SignedIn desk = signIn(QStringLiteral("writer@example.com"), secret('d'));
  const SignedIn laptop = signIn(QStringLiteral("writer@example.com"), secret('l'));
  SyncTransportOptions quick;
  // The short poll lets the second transport notice the first one's write soon, within the time
  // runUntil waits.
  quick.pollIntervalMs = 20;
  SyncTransport a(folder.filePath(QStringLiteral("desk/Sync/a.sqlite")), QUrl(address()), desk.token, desk.accountID,
                  quick);
  SyncTransport b(folder.filePath(QStringLiteral("laptop/Sync/a.sqlite")), QUrl(address()), laptop.token,
                  laptop.accountID, quick);
  // Asking an unfinished future for its result would block this thread and its event loop, so the
  // loop is run until the future is done.
  const auto finished = [](auto future) {
    runUntil([&] { return future.isFinished(); });
    return future.result();
  };
  ASSERT_TRUE(finished(a.connect()));
  ASSERT_TRUE(finished(b.connect()));
  const SyncRow written = row(QStringLiteral("trash:B1"), QStringLiteral("DESK"), 1, QStringLiteral("42"));
  ASSERT_TRUE(finished(a.write({written})));
  // Delivery takes an unknown number of polls, so the rows are read again until the record is
  // there. The registers are compared decoded, since two texts can stand for the same register.
  ASSERT_TRUE(runUntil([&] {
    const auto rows = finished(b.rows(std::nullopt)).value_or(std::vector<SyncRow>{});
    return rows.size() == 1 && registerOf(rows[0].state) == registerOf(written.state);
  }));
  // The writer may learn that its row was accepted only after the other side has read it, so its
  // status is waited for as well.
  EXPECT_TRUE(runUntil([&] { return a.status().pending == 0 && a.status().hasSynced; }));
  EXPECT_FALSE(a.status().issue.has_value());
  a.close();
  b.close();
}

} // namespace
} // namespace velmora::service::testing
