// The model key: the secret store's answers, restoring at start, testing and
// saving a new key, removing it, and the rule every model operation applies.

#include "Velmora/intelligence/Intelligence.h"
#include "Velmora/intelligence/KeychainCredentialStore.h"
#include "Velmora/intelligence/ModelConnection.h"
#include "Velmora/intelligence/NetworkModelTransport.h"

#include <qt6keychain/keychain.h>

#include "tests/Velmora/intelligence/IntelligenceFixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <memory>

namespace velmora {
namespace {

using testing::IntelligenceFixture;
using Reply = testing::ModelTestServer::Reply;

// What qtkeychain answers, read beside what the Secret Service holds, and
// the bytes a read gave: one table each.
TEST(CredentialLoad, TheKeyringsAnswersReadByOneTable) {
  using Kind = KeyringAnswer::Kind;
  // The error alone is ambiguous, so the state of the item itself is read beside it and the verb
  // decides what an absent item means.
  struct AnswerCase {
    KeyringVerb verb;
    QKeychain::Error error;
    KeyringItem item;
    KeyringAnswer expected;
  };
  // The keyring's own words are kept only in a plain failure. The other kinds expect empty text,
  // although the same words are passed in for each row.
  const QString words = QStringLiteral("Object does not exist");
  // The same EntryNotFound means missing for a read, done for a removal and locked when the item
  // is there but locked. NoBackendAvailable wins even over an unlocked item. OtherError follows
  // the item where it says something, and with an absent item on a write it stays a failure.
  const std::vector<AnswerCase> answers = {
      {KeyringVerb::read, QKeychain::NoError, KeyringItem::unlocked, {Kind::done, {}}},
      {KeyringVerb::read, QKeychain::EntryNotFound, KeyringItem::absent, {Kind::missing, {}}},
      {KeyringVerb::read, QKeychain::EntryNotFound, KeyringItem::locked, {Kind::locked, {}}},
      {KeyringVerb::remove, QKeychain::EntryNotFound, KeyringItem::absent, {Kind::done, {}}},
      {KeyringVerb::read, QKeychain::AccessDenied, KeyringItem::locked, {Kind::locked, {}}},
      {KeyringVerb::read, QKeychain::AccessDeniedByUser, KeyringItem::absent, {Kind::missing, {}}},
      {KeyringVerb::write, QKeychain::AccessDenied, KeyringItem::absent, {Kind::locked, {}}},
      {KeyringVerb::read, QKeychain::NoBackendAvailable, KeyringItem::unlocked, {Kind::noKeyring, {}}},
      {KeyringVerb::read, QKeychain::OtherError, KeyringItem::noKeyring, {Kind::noKeyring, {}}},
      {KeyringVerb::write, QKeychain::OtherError, KeyringItem::locked, {Kind::locked, {}}},
      {KeyringVerb::write, QKeychain::OtherError, KeyringItem::absent, {Kind::failed, words}},
      {KeyringVerb::remove, QKeychain::CouldNotDeleteEntry, KeyringItem::unlocked, {Kind::failed, words}},
  };
  // The message prints the verb and error as numbers, which together with the expected kind point
  // to the row that failed.
  for (const AnswerCase& c : answers)
    EXPECT_EQ(interpretKeyring(c.verb, c.error, words, c.item), c.expected) << int(c.verb) << " " << int(c.error);

  // The bytes are optional because a finished read may come without any. That and an empty array
  // are separate rows with the same outcome.
  struct LoadCase {
    KeyringAnswer answer;
    std::optional<QByteArray> data;
    CredentialLoad expected;
  };
  const KeyringFailure unreadable{KeyringFailure::Kind::unreadable, {}};
  // A key is returned just as stored, with its trailing space; trimming belongs to entering a new
  // key. Empty, absent or non-UTF-8 bytes after a successful read count as unreadable and not as
  // missing, so the user isn't told that no key was saved.
  const std::vector<LoadCase> loads = {
      {{Kind::done, {}}, QByteArray("sk-a "), CredentialLoad::saved(QStringLiteral("sk-a "))},
      {{Kind::done, {}}, QByteArray(), CredentialLoad::failed(unreadable)},
      {{Kind::done, {}}, std::nullopt, CredentialLoad::failed(unreadable)},
      {{Kind::done, {}}, QByteArray("\xff\xfe"), CredentialLoad::failed(unreadable)},
      {{Kind::missing, {}}, std::nullopt, CredentialLoad::missing()},
      {{Kind::locked, {}}, std::nullopt, CredentialLoad::locked()},
      {{Kind::noKeyring, {}}, std::nullopt, CredentialLoad::failed({KeyringFailure::Kind::unavailable, {}})},
      {{Kind::failed, words}, std::nullopt, CredentialLoad::failed({KeyringFailure::Kind::error, words})},
  };
  for (const LoadCase& c : loads) EXPECT_EQ(CredentialLoad::of(c.answer, c.data), c.expected) << int(c.answer.kind);
}

// Restoring at start ends in one of four states, and the status, the issue text and requireKey()
// must agree on each.
TEST(Credentials, StartUpReadsTheSavedKeyAndTellsEachOutcome) {
  struct StartCase {
    CredentialLoad stored;
    CredentialState state;
    QString status;
    // Only states that need something from the user have an issue. Ready and missing have none.
    std::optional<QString> issue;
  };
  const std::vector<StartCase> cases = {
      {CredentialLoad::saved(QStringLiteral("sk-a")), CredentialState::ready, QStringLiteral("Ready"), std::nullopt},
      {CredentialLoad::missing(), CredentialState::missing, QStringLiteral("Not configured"), std::nullopt},
      {CredentialLoad::locked(), CredentialState::locked, QStringLiteral("Keyring access needed"),
       QStringLiteral("Your API key is saved in your keyring. Allow Velmora to access it to reconnect.")},
      {CredentialLoad::failed({KeyringFailure::Kind::unavailable, {}}), CredentialState::failed,
       QStringLiteral("Keyring unavailable"),
       QStringLiteral("No keyring is running on this computer, so Velmora can’t read or keep your API key. Start "
                      "your desktop’s keyring, such as GNOME Keyring or KWallet, then open Velmora again.")},
  };
  for (const StartCase& c : cases) {
    IntelligenceFixture f;
    // The fake store must be filled before start(), which is when the key is read.
    f.credentials.stored = c.stored;
    f.start();
    EXPECT_EQ(f.intelligence().credentialStatus().state, c.state);
    EXPECT_EQ(f.intelligence().status(), c.status);
    EXPECT_EQ(f.intelligence().credentialIssue(), c.issue);
    EXPECT_EQ(f.intelligence().configured(), c.state == CredentialState::ready);
    // Three outcomes: the key when ready, the issue as the error when there is one, and the setup
    // error when no key was ever saved. An operation thus fails with the same sentence that the
    // settings show.
    const ModelResult<QString> key = f.intelligence().requireKey();
    if (c.state == CredentialState::ready)
      EXPECT_EQ(key, QStringLiteral("sk-a"));
    else if (c.issue)
      EXPECT_EQ(testing::errorOf(key), ModelError::message(*c.issue));
    else
      EXPECT_EQ(testing::errorOf(key), ModelError::setup());
  }
}

TEST(Credentials, AReadStillWaitingAfterThreeSecondsShowsThePrompt) {
  IntelligenceFixture f;
  // Keeps the read open until releaseLoads(), as a keyring does while its prompt waits for an
  // answer.
  f.credentials.holdLoads = true;
  f.credentials.stored = CredentialLoad::saved(QStringLiteral("sk-a"));
  f.start();
  EXPECT_EQ(f.intelligence().credentialStatus().state, CredentialState::restoring);
  // Meanwhile every model operation says the connection is being restored.
  EXPECT_EQ(testing::errorOf(f.intelligence().requireKey()), ModelError::message(modelTexts::restoring()));
  // The delays are driven by the test and not by a real clock: 2999 ms is just short of the limit,
  // and one more makes it 3000.
  f.delays.advance(std::chrono::milliseconds(2999));
  EXPECT_FALSE(f.intelligence().waitingForKeychain());
  f.delays.advance(std::chrono::milliseconds(1));
  EXPECT_TRUE(f.intelligence().waitingForKeychain());
  f.credentials.releaseLoads();
  ASSERT_TRUE(testing::runUntil([&] { return f.intelligence().configured(); }));
  // The prompt's notice goes away with the answer and needs no further delay.
  EXPECT_FALSE(f.intelligence().waitingForKeychain());
}

// The order is the point: trim, try the key on both model services, save it, and only then use it.
TEST(Credentials, ANewKeyIsTestedTrimmedThenSavedAndUsed) {
  IntelligenceFixture f;
  f.start();
  // Spaces in front and a line break behind, as a pasted key may have.
  auto result = testing::awaitFuture(f.intelligence().configure(QStringLiteral("  sk-x\n")));
  ASSERT_TRUE(result.has_value()) << testing::errorOf(result).text.toStdString();
  // One embeddings request and one reasoning request, in that order. A key that works for only one
  // of them isn't accepted.
  ASSERT_EQ(f.server.requests().size(), 2u);
  // Both requests carry the trimmed key, so the tested key is the same one that is saved below.
  for (const auto& request : f.server.requests()) EXPECT_EQ(request.headers.value("authorization"), "Bearer sk-x");
  EXPECT_EQ(f.server.requests()[0].path, "/v1/embeddings");
  EXPECT_EQ(f.server.requests()[0].inputs(), QStringList{QStringLiteral("A thought about a new beginning.")});
  EXPECT_EQ(f.server.requests()[0].json().value(QStringLiteral("model")).toString(),
            QStringLiteral("text-embedding-3-large"));
  const QJsonObject test = f.server.requests()[1].json();
  EXPECT_EQ(test.value(QStringLiteral("instructions")).toString(),
            QStringLiteral("Return a short title for a connection test."));
  EXPECT_EQ(test.value(QStringLiteral("input")).toString(), QStringLiteral("Connection test"));
  EXPECT_EQ(test.value(QStringLiteral("model")).toString(), QStringLiteral("gpt-5.4-mini-2026-03-17"));
  // Saved exactly once, after the tests.
  EXPECT_EQ(f.credentials.saved, std::vector<QString>{QStringLiteral("sk-x")});
  // A key connected in this session reads "Connected", while one restored at start reads "Ready".
  // The credential state is ready for both.
  EXPECT_EQ(f.intelligence().status(), QStringLiteral("Connected"));
  EXPECT_EQ(f.intelligence().requireKey(), QStringLiteral("sk-x"));
  EXPECT_EQ(f.intelligence().credentialStatus().state, CredentialState::ready);
}

// The key goes into an authorization header, so anything that can't stand there is refused before
// a request is made.
TEST(Credentials, KeysThatAreEmptyOrCouldWriteHeadersAreRefusedWithoutSending) {
  IntelligenceFixture f;
  f.start();
  for (const QString& key : {QStringLiteral("  \n"), QStringLiteral("sk-a\r\nX-Other: 1"), QStringLiteral("sk a"),
                             QStringLiteral("sk-\u0007a")}) {
    auto result = testing::awaitFuture(f.intelligence().configure(key));
    EXPECT_EQ(testing::errorOf(result), ModelError::message(modelTexts::enterKey()));
  }
  EXPECT_TRUE(f.server.requests().empty());
  // A refused key leaves the status as it was, since no connection was tried.
  EXPECT_EQ(f.intelligence().status(), QStringLiteral("Not configured"));
}

// A new key replaces the old one only after every step has worked. Whatever step fails, the old
// key stays in use, the reason is shown and the typed text stays in the field.
TEST(Credentials, AFailedTestOrSaveKeepsTheKeyInUse) {
  struct FailureCase {
    const char* what;
    std::function<void(IntelligenceFixture&)> arrange;
    QString message;
  };
  // The rows follow the steps of a connect: the first request, the second, saving, and reading the
  // saved key back.
  const std::vector<FailureCase> cases = {
      {"rejected", [](IntelligenceFixture& f) { f.server.queue(Reply::raw(401, "{}")); }, modelTexts::keyRejected()},
      {"reasoning check fails",
       [](IntelligenceFixture& f) {
         // Replies are used in the order they were queued: the embeddings check passes and the 429
         // meets the reasoning check.
         f.server.queue(testing::ModelTestServer::embeddingsReply({QStringLiteral("x")}, 4));
         f.server.queue(Reply::raw(429, "{}"));
       },
       modelTexts::usageLimit()},
      {"no keyring to save in",
       [](IntelligenceFixture& f) {
         // No reply is queued here, so the server's default replies let both checks pass and the
         // connect gets as far as saving.
         f.credentials.saveFailure = KeyringFailure{KeyringFailure::Kind::unavailable, {}};
       },
       QStringLiteral("No keyring is running on this computer, so the API key can’t be kept. Start your desktop’s "
                      "keyring, such as GNOME Keyring or KWallet, and try again.")},
      {"a locked keyring",
       [](IntelligenceFixture& f) {
         f.credentials.saveFailure = KeyringFailure{KeyringFailure::Kind::locked, {}};
       },
       QStringLiteral("Couldn’t save the API key: your keyring is locked. Unlock it and try again.")},
      {"the keyring fails",
       [](IntelligenceFixture& f) {
         f.credentials.saveFailure = KeyringFailure{KeyringFailure::Kind::error, QStringLiteral("No such collection")};
       },
       QStringLiteral("Couldn’t save the API key in your keyring (No such collection).")},
      {"read-back differs", [](IntelligenceFixture& f) { f.credentials.readBackDiffers = true; },
       modelTexts::verifyFailed()},
  };
  for (const FailureCase& c : cases) {
    IntelligenceFixture f;
    f.credentials.stored = CredentialLoad::saved(QStringLiteral("sk-old"));
    f.start();
    // Arranged after start(), so the old key has been restored without trouble and only the new
    // connect meets the failure.
    c.arrange(f);
    f.intelligence().connection().setKey(QStringLiteral("sk-new"));
    f.intelligence().connection().connectKey();
    // connectKey() returns no result to wait for; the end of the action shows in working() and its
    // outcome in error().
    ASSERT_TRUE(testing::runUntil([&] { return !f.intelligence().connection().working(); })) << c.what;
    EXPECT_EQ(f.intelligence().connection().error(), c.message) << c.what;
    EXPECT_EQ(f.intelligence().connection().key(), QStringLiteral("sk-new")) << c.what;
    // Back to the status from before the attempt, since the old key still works.
    EXPECT_EQ(f.intelligence().status(), QStringLiteral("Ready")) << c.what;
    EXPECT_EQ(f.intelligence().requireKey(), QStringLiteral("sk-old")) << c.what;
  }
  // Without an earlier key the status says so.
  IntelligenceFixture alone;
  alone.start();
  alone.server.queue(Reply::raw(403, "{}"));
  EXPECT_FALSE(testing::awaitFuture(alone.intelligence().configure(QStringLiteral("sk-new"))).has_value());
  // "Not connected" and not "Not configured": a key was tried and refused, and there is no earlier
  // one to fall back on.
  EXPECT_EQ(alone.intelligence().status(), QStringLiteral("Not connected"));
}

// A removal must win over a read that started before it. Otherwise a late answer from the keyring
// would bring back the key the user has just removed.
TEST(Credentials, DisconnectRemovesTheKeyAndDropsARestoreStillWaiting) {
  IntelligenceFixture f;
  f.credentials.stored = CredentialLoad::saved(QStringLiteral("sk-a"));
  f.credentials.holdLoads = true;
  f.start();
  // Makes sure that the read is really out before the removal starts.
  ASSERT_EQ(f.credentials.loads, 1);
  auto removed = testing::awaitFuture(f.intelligence().disconnect());
  ASSERT_TRUE(removed.has_value());
  EXPECT_EQ(f.credentials.removals, 1);
  // The prompt is answered after the removal: the read is dropped.
  f.credentials.stored = CredentialLoad::saved(QStringLiteral("sk-a"));
  // The released read answers with a saved key, so the missing state below can only come from
  // dropping that answer.
  f.credentials.releaseLoads();
  // The test expects nothing to happen, so there is no condition to wait for. Running the pending
  // events gives a late answer its chance to do harm.
  testing::drainEvents();
  EXPECT_EQ(f.intelligence().credentialStatus().state, CredentialState::missing);
  EXPECT_EQ(f.intelligence().status(), QStringLiteral("Not configured"));
  EXPECT_FALSE(f.intelligence().configured());

  // A failing removal keeps the key in use and says why.
  IntelligenceFixture kept;
  kept.credentials.stored = CredentialLoad::saved(QStringLiteral("sk-a"));
  kept.start();
  // Set after start(), so that the key has been restored and is in use when the removal fails.
  kept.credentials.removeFailure = KeyringFailure{KeyringFailure::Kind::error, {}};
  auto failed = testing::awaitFuture(kept.intelligence().disconnect());
  // With no words from the keyring, the sentence has no brackets; a failure that brings words puts
  // them there, as in the save case above.
  EXPECT_EQ(testing::errorOf(failed),
            ModelError::message(QStringLiteral("Couldn’t remove the API key in your keyring.")));
  EXPECT_EQ(kept.intelligence().requireKey(), QStringLiteral("sk-a"));
}

// The guards sit in the settings model itself: a call that has nothing to act on does nothing, and
// doesn't even start working.
TEST(Credentials, TheSettingsModelActsOnlyWhenItMay) {
  IntelligenceFixture f;
  f.credentials.stored = CredentialLoad::locked();
  f.start();
  ModelConnection& connection = f.intelligence().connection();
  // One connection object serves all callers, so the reference taken above stays the current one.
  EXPECT_EQ(&connection, &f.intelligence().connection());
  // Nothing to connect with an empty field, nothing to remove with no key.
  connection.setKey(QStringLiteral("  "));
  // The field holds only spaces, which count as empty.
  connection.connectKey();
  // The saved key is locked and thus not in use, so there is nothing to disconnect and the keyring
  // isn't asked to remove anything.
  connection.disconnectKey();
  EXPECT_FALSE(connection.working());
  EXPECT_TRUE(f.server.requests().empty());
  EXPECT_EQ(f.credentials.removals, 0);
  // Unlocking reads again; a key that is now released is taken into use.
  f.credentials.stored = CredentialLoad::saved(QStringLiteral("sk-a"));
  connection.unlockSavedKey();
  ASSERT_TRUE(testing::runUntil([&] { return !connection.working(); }));
  EXPECT_TRUE(f.intelligence().configured());
  // Taken after the unlock, so that only a further read would change it.
  const int loads = f.credentials.loads;
  connection.unlockSavedKey(); // ready: nothing to unlock
  EXPECT_EQ(f.credentials.loads, loads);
}

// A read the keyring failed is tried again in place: a second failure says so
// again, through the key's state and not as a failed action; once the keyring
// answers, the key is taken into use.
TEST(Credentials, AFailedReadIsRetriedInPlace) {
  IntelligenceFixture f;
  // The words given here come back in brackets in the issue text.
  const KeyringFailure failure{KeyringFailure::Kind::error, QStringLiteral("The collection is gone")};
  f.credentials.stored = CredentialLoad::failed(failure);
  f.start();
  ModelConnection& connection = f.intelligence().connection();
  const QString issue =
      QStringLiteral("Velmora couldn’t read your keyring (The collection is gone). Retry access; your key hasn’t "
                     "been removed.");
  EXPECT_EQ(f.intelligence().credentialIssue(), issue);
  // Start has already read once, so the retry is measured against this count.
  const int loads = f.credentials.loads;
  connection.unlockSavedKey();
  ASSERT_TRUE(testing::runUntil([&] { return !connection.working(); }));
  // One call makes one read; a second failure doesn't start another by itself.
  EXPECT_EQ(f.credentials.loads, loads + 1);
  EXPECT_EQ(f.intelligence().credentialStatus().state, CredentialState::failed);
  EXPECT_EQ(f.intelligence().credentialIssue(), issue);
  // The failure already shows as the key's state. Reporting it here as well would show the user
  // the same trouble twice.
  EXPECT_EQ(connection.error(), std::nullopt);
  f.credentials.stored = CredentialLoad::saved(QStringLiteral("sk-a"));
  connection.unlockSavedKey();
  ASSERT_TRUE(testing::runUntil([&] { return !connection.working(); }));
  EXPECT_TRUE(f.intelligence().configured());
  // The old failure's text must go with the state, or a working key would still show a warning.
  EXPECT_EQ(f.intelligence().credentialIssue(), std::nullopt);
}

// The page reads the whole state through the seam: the key's state and the
// status come from the intelligence object, the field and the failure from
// the connection. While an action runs, `configured` is what it was when the
// action began, so a connect that has just taken its key never reads as a
// disconnect running.
TEST(Credentials, TheSeamStateFollowsAConnectAndADisconnect) {
  IntelligenceFixture f;
  f.start();
  // Held as the base type, so the test sees only what the page can see.
  ModelConnectionSeam& seam = f.intelligence().connection();
  // One whole state for each change signal. The checks on a running action need these, because by
  // the time the waiting ends the moments in between are gone.
  std::vector<ModelConnectionState> seen;
  QObject::connect(&seam, &ModelConnectionSeam::changed, &seam, [&] { seen.push_back(seam.state()); });
  seam.setKey(QStringLiteral("sk-new"));
  // No events have run since setKey(), so the signal must come during the call itself.
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().key, QStringLiteral("sk-new"));
  EXPECT_EQ(seen.back().credential, CredentialState::missing);
  seam.connectKey();
  ASSERT_TRUE(testing::runUntil([&] { return !seam.state().working; }));
  for (const ModelConnectionState& state : seen)
    if (state.working) {
      // The key comes into use before the action is over, and without the frozen value a snapshot
      // from that moment would say configured.
      EXPECT_FALSE(state.configured) << state.status.toStdString();
    }
  const ModelConnectionState connected = seam.state();
  EXPECT_TRUE(connected.configured);
  EXPECT_EQ(connected.credential, CredentialState::ready);
  EXPECT_EQ(connected.status, QStringLiteral("Connected"));
  // Success clears the field. A refused key stays there, as the end of this test shows.
  EXPECT_TRUE(connected.key.isEmpty());
  EXPECT_FALSE(connected.connectionError);

  // Leaves only the disconnect's snapshots for the next loop; those of the connect would fail its
  // check.
  seen.clear();
  seam.disconnectKey();
  ASSERT_TRUE(testing::runUntil([&] { return !seam.state().working; }));
  for (const ModelConnectionState& state : seen)
    if (state.working) {
      // The mirror case: the value stays true until the removal has finished, even once the key is
      // gone.
      EXPECT_TRUE(state.configured) << state.status.toStdString();
    }
  EXPECT_FALSE(seam.state().configured);
  EXPECT_EQ(seam.state().credential, CredentialState::missing);

  // A refused key: the failure is the connection's, the field keeps the text.
  f.server.queue(Reply::raw(401, "{}"));
  seam.setKey(QStringLiteral("sk-bad"));
  seam.connectKey();
  ASSERT_TRUE(testing::runUntil([&] { return !seam.state().working; }));
  // The reason sits beside the field it concerns. With the earlier key removed, nothing is in use
  // after this refusal.
  EXPECT_EQ(seam.state().connectionError, modelTexts::keyRejected());
  EXPECT_EQ(seam.state().key, QStringLiteral("sk-bad"));
  EXPECT_FALSE(seam.state().configured);
}

// The real secret store (or its absence here): a store closed while its read
// is out must neither be answered into nor leave the read unanswered.
TEST(KeychainCredentialStore, AReadOutlivesItsStoreAndStillAnswers) {
  // Held by pointer so that the test can destroy it while the read is still out.
  auto store = std::make_unique<KeychainCredentialStore>();
  Pending<CredentialLoad> read = store->load();
  // No events have run since load(), so the store goes before its answer can be delivered here.
  store.reset();
  // A real keyring may take its time, so the wait is long, but it has an end: a read that is never
  // answered fails the test instead of hanging it.
  const QDeadlineTimer patience(std::chrono::seconds(60));
  while (!read.isFinished() && !patience.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_TRUE(read.isFinished());
  // Any answer will do, a key or a failure, since that depends on the machine. What matters is
  // that the read ends with a result and isn't cancelled along with its store.
  EXPECT_FALSE(read.isCanceled());
}

} // namespace
} // namespace velmora
