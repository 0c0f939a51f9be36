// Suggested titles: the rules (what a reply may say, shortening, the word
// change test, the records file) and naming passes against the test server,
// whose "responses" answers each test scripts.

#include "Velmora/intelligence/Intelligence.h"
#include "Velmora/intelligence/NamingCandidates.h"
#include "Velmora/intelligence/NamingRecords.h"
#include "Velmora/intelligence/NamingRules.h"

#include "tests/Velmora/intelligence/IntelligenceFixture.h"

#include "core/foundation/Graphemes.h"
#include "core/model/Workspace.h"

#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::IntelligenceFixture;
using Reply = testing::ModelTestServer::Reply;
using Kind = naming::ThoughtNamingDecision::Kind;

// Takes the decision as raw text, so a case can pass a spelling the rules refuse, such as "Name".
// An empty QString still becomes a JSON string, so the title field is present but empty, which is
// not the same as the field missing.
QJsonObject replyOf(const char* decision, const QString& title) {
  return QJsonObject{{QStringLiteral("decision"), QString::fromLatin1(decision)}, {QStringLiteral("title"), title}};
}

// Two kinds of refusal are kept apart. A reply whose fields are missing or of the wrong type gives
// unreadableNamingReply(), while one with both fields as text but a decision or title that is not
// allowed gives invalidName().
TEST(NamingRules, WhatAThoughtReplyMaySay) {
  struct Case {
    // Shown by SCOPED_TRACE when the case fails.
    const char* name;
    QJsonObject reply;
    // Empty means the reply must be refused, and then error holds the expected text.
    std::optional<naming::ThoughtNamingDecision> decision;
    QString error;
  };
  // 99 letters and one é make 100 characters but 101 bytes in UTF-8, so this title passes only if
  // the limit counts characters. One more letter, as in the 101 case, is refused.
  const QString hundred = QString(99, QLatin1Char('a')) + QStringLiteral("\u00E9");
  const std::vector<Case> cases = {
      {"wait", replyOf("wait", QString()), naming::ThoughtNamingDecision{Kind::wait, {}}, {}},
      {"keep with spaces", replyOf("keep", QStringLiteral("  ")), naming::ThoughtNamingDecision{Kind::keep, {}}, {}},
      {"name, trimmed",
       replyOf("name", QStringLiteral("  Tomato beds \n")),
       naming::ThoughtNamingDecision{Kind::name, QStringLiteral("Tomato beds")},
       {}},
      {"100 characters", replyOf("name", hundred), naming::ThoughtNamingDecision{Kind::name, hundred}, {}},
      {"101 characters", replyOf("name", hundred + QLatin1Char('b')), std::nullopt, naming::invalidName()},
      {"punctuation only", replyOf("name", QStringLiteral("?!…")), std::nullopt, naming::invalidName()},
      {"a line break inside", replyOf("name", QStringLiteral("Tomato\nbeds")), std::nullopt, naming::invalidName()},
      {"wait with a title", replyOf("wait", QStringLiteral("Beds")), std::nullopt, naming::invalidName()},
      {"another decision", replyOf("Name", QStringLiteral("Beds")), std::nullopt, naming::invalidName()},
      {"no title", QJsonObject{{QStringLiteral("decision"), QStringLiteral("wait")}}, std::nullopt,
       naming::unreadableNamingReply()},
      {"a number for a decision", QJsonObject{{QStringLiteral("decision"), 1}, {QStringLiteral("title"), QString()}},
       std::nullopt, naming::unreadableNamingReply()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto decision = naming::thoughtNamingDecision(c.reply);
    // ASSERT rather than EXPECT, because the next step reads the value or the error and must not
    // do so on the wrong kind of result. A failed ASSERT leaves the test, so later cases are not
    // run.
    if (c.decision) {
      ASSERT_TRUE(decision) << decision.error().text.toStdString();
      EXPECT_EQ(*decision, *c.decision);
    } else {
      ASSERT_FALSE(decision);
      EXPECT_EQ(decision.error().text, c.error);
    }
  }
}

// Writing of up to 12000 characters is sent whole. Beyond that the first 8000 and the last 4000
// are kept, with a marker between them.
TEST(NamingRules, ShorteningKeepsTheEndsOfLongWriting) {
  const QString whole(12000, QLatin1Char('w'));
  EXPECT_EQ(naming::shortenedWriting(whole), whole);
  // 8000 + 1 + 4000 = 12001 characters, one over the limit, so just the single "m" falls into the
  // omitted middle.
  const QString longer = QString(8000, QLatin1Char('h')) + QLatin1Char('m') + QString(4000, QLatin1Char('t'));
  const QString sent = naming::shortenedWriting(longer);
  EXPECT_EQ(sent,
            QString(8000, QLatin1Char('h')) + QStringLiteral("\n[Middle omitted]\n") + QString(4000, QLatin1Char('t')));
  // 8000 + 4000 plus the 18 characters of the marker with its two line breaks. The limit applies
  // to the writing and not to the marker, so the shortened text can be longer than its source, as
  // here: 12018 against 12001.
  EXPECT_EQ(graphemeCount(sent), 12018);
  // The no-break space and the line separator U+2028 count as white space too. Each run becomes
  // one plain space, and the ends are trimmed.
  EXPECT_EQ(naming::normalisedWriting(QStringLiteral("  two\u00A0words \n\t and\u2028more  ")),
            QStringLiteral("two words and more"));
}

// The measure is the number of words both texts share out of the distinct words found in either. 3
// of 5 still counts as the same writing and 2 of 6 as changed. The third case shows that capitals,
// punctuation and a repeated word make no difference. In the last, neither text has a word, so
// there is nothing to divide by, and the answer is "changed".
TEST(NamingRules, WordChangeTest) {
  struct Case {
    QString before, after;
    bool changed;
  };
  const std::vector<Case> cases = {
      {QStringLiteral("alpha beta gamma delta"), QStringLiteral("alpha beta gamma epsilon"), false}, // 3 of 5
      {QStringLiteral("alpha beta gamma delta"), QStringLiteral("alpha beta epsilon zeta"), true},   // 2 of 6
      {QStringLiteral("Alpha, beta! Beta."), QStringLiteral("alpha beta"), false},
      {QString(), QStringLiteral("..."), true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(naming::meaningfullyChanged(c.before, c.after), c.changed) << c.after.toStdString();
}

// A workspace reply carries just a title and is judged far more loosely than a thought's: spaces
// and inner line breaks pass, and only a missing, empty or non-text title gives no value.
TEST(NamingRules, WorkspaceReplyTitles) {
  const auto title = [](const QJsonValue& value) {
    return naming::workspaceReplyTitle(QJsonObject{{QStringLiteral("title"), value}});
  };
  // Taken as the model returned it: no trimming, no other test.
  EXPECT_EQ(title(QStringLiteral("  Garden year ")), QStringLiteral("  Garden year "));
  EXPECT_EQ(title(QStringLiteral("   ")), QStringLiteral("   "));
  EXPECT_EQ(title(QStringLiteral("Garden\nyear")), QStringLiteral("Garden\nyear"));
  // This is an empty JSON string, not null, so it is refused for being empty. The number below is
  // refused for its type.
  EXPECT_EQ(title(QString()), std::nullopt);
  EXPECT_EQ(title(3), std::nullopt);
  EXPECT_EQ(naming::workspaceReplyTitle(QJsonObject{}), std::nullopt);
  // The reply rule sets no upper length. The cut to 90 characters is made when the pass stores the
  // title, as the WorkspaceTitles test shows.
  EXPECT_EQ(title(QString(120, QLatin1Char('g'))), QString(120, QLatin1Char('g'))) << "cut later, kept whole";
}

// Keys are "t:" plus a thought's id or "w:" plus a workspace's id. Text and title are required and
// policyVersion may be absent, but if it is there it must be a number. One entry that breaks this
// makes decode return no records, even if others are good.
TEST(NamingContext, OneBadRecordDiscardsTheFile) {
  const auto records =
      namingContext::decode(R"({"t:A":{"text":"a","title":"A","policyVersion":1},"w:A":{"text":"b","title":"B"}})");
  ASSERT_TRUE(records);
  EXPECT_EQ(records->value(QStringLiteral("t:A")), (NamingRecord{QStringLiteral("a"), QStringLiteral("A"), 1}));
  // An absent version stays absent and is not read as 0. The round trip below also needs this,
  // since encode must not invent a version for such a record.
  EXPECT_EQ(records->value(QStringLiteral("w:A")).policyVersion, std::nullopt);
  EXPECT_EQ(namingContext::decode(namingContext::encode(*records)), records);
  EXPECT_EQ(namingContext::decode(R"({"t:A":{"text":"a"}})"), std::nullopt);
  EXPECT_EQ(namingContext::decode(R"({"t:A":{"text":"a","title":"A","policyVersion":"1"}})"), std::nullopt);
  // Valid JSON, but the top level must be an object.
  EXPECT_EQ(namingContext::decode("[]"), std::nullopt);
}

// ---- passes against the test server ----

struct NamingFixture {
  // The server, host, credentials and hand-driven delays under each pass. Tests reach through it
  // when pass() does not fit, for example to hold a reply.
  IntelligenceFixture f;
  // Answers a "responses" request from its decoded input.
  std::function<QJsonObject(const QJsonObject& input, const QString& text)> answer;
  // The decoded inputs in the order the handler received them. Its size is how tests count what
  // was asked.
  std::vector<QJsonObject> asked;

  // The saved key and the handler are set before start(), so the object finds a key when it starts
  // and its requests meet the handler from the first one.
  NamingFixture() {
    f.credentials.stored = CredentialLoad::saved(QStringLiteral("sk-a"));
    f.server.setHandler([this](const testing::ModelTestServer::Request& request) {
      // Requests to other paths get the server's default reply and are not added to asked, so the
      // counts in the tests cover naming alone.
      if (!request.path.endsWith("/responses")) return f.server.defaultReply(request);
      const QString text = request.json().value(QStringLiteral("input")).toString();
      // The input field is itself JSON written as a string, so it has to be parsed a second time.
      // Text that is not an object yields an empty one.
      const QJsonObject input = QJsonDocument::fromJson(text.toUtf8()).object();
      asked.push_back(input);
      // Without a script the model says "wait", which leaves an untitled thought untitled.
      const QJsonObject reply = answer ? answer(input, text) : replyOf("wait", QString());
      return testing::ModelTestServer::responsesReply({QString::fromUtf8(QJsonDocument(reply).toJson())});
    });
    f.start();
  }

  Collection& library() { return f.host->collection; }

  // Runs one naming pass to its end. The counter is read first and compared afterwards, so the
  // helper works for a second or third pass as well. Advancing by zero fires the delay just
  // scheduled, and runUntil then lets the replies arrive. A failed ASSERT here returns from this
  // helper only, so the calling test goes on.
  void pass() {
    const int before = f.intelligence().namingPasses();
    f.intelligence().scheduleNaming(std::chrono::nanoseconds(0));
    f.delays.advance(std::chrono::milliseconds(0));
    ASSERT_TRUE(testing::runUntil([&] { return f.intelligence().namingPasses() > before; }));
  }

  // The id must be in the library, because the result of find is used without a check.
  const Thought& thought(const QString& id) { return *library().thoughts.find(id); }
  // Edits a copy of the block and stores it back through set. No naming is scheduled here, so a
  // test calls pass() after it.
  void setText(const QString& blockID, const QString& text) {
    Block block = *library().blocks.find(blockID);
    block.text = text;
    library().blocks.set(blockID, block);
  }
  // A thought with one block and a title the model gave it (not chosen).
  void untitled(const QString& id, const QString& text, const QString& title = {}) {
    // The thought is added without a title and given one afterwards, because a title handed to
    // addThought counts as chosen, and chosen titles are not asked about. The block id is the
    // thought's id plus "-b", which is what tests pass to setText.
    testing::addThought(library(), id, QString(), 100, {testing::textBlock(id + QStringLiteral("-b"), text)});
    Thought thought = *library().thoughts.find(id);
    thought.title = title;
    library().thoughts.set(id, thought);
  }
};

// A curated workspace with one kept card whose writing is `text`.
void curated(NamingFixture& m, const QString& id, const QString& text) {
  // Ids are derived from the workspace's: "W" gets the thought "W-t" with the block "W-t-b".
  m.untitled(id + QStringLiteral("-t"), text, QStringLiteral("Card title"));
  Thought card = *m.library().thoughts.find(id + QStringLiteral("-t"));
  card.titleIsUserChosen = true; // the card's thought is not asked about
  m.library().thoughts.set(card.id, card);
  Workspace workspace;
  workspace.id = id;
  // A starting title that no scripted reply uses, so a test can tell whether the workspace was
  // renamed.
  workspace.title = QStringLiteral("Untitled");
  workspace.saved = true;
  workspace.curated = true;
  Card kept;
  kept.ref = ContentRef::thought(card.id);
  kept.kept = true;
  // The card refers to the thought by id, so a later setText on the thought's block changes the
  // writing this workspace is judged by.
  workspace.cards = {kept};
  m.library().workspaces.set(id, workspace);
}

// U can be asked about, C has a chosen title, and E holds only white space, which normalises to
// nothing. One request in the first pass therefore means that both C and E were passed over.
TEST(NamingPass, NamesAThoughtRecordsItAndAsksAgainOnlyForAChangedWord) {
  NamingFixture m;
  m.untitled(QStringLiteral("U"), QStringLiteral("Planting tomatoes in spring"));
  testing::addThought(m.library(), QStringLiteral("C"), QStringLiteral("Chosen"), 90,
                      {testing::textBlock(QStringLiteral("c1"), QStringLiteral("other words"))});
  m.untitled(QStringLiteral("E"), QStringLiteral("  \n "));
  m.answer = [](const QJsonObject&, const QString&) { return replyOf("name", QStringLiteral("Tomato planting")); };
  m.pass();
  EXPECT_EQ(m.thought(QStringLiteral("U")).title, QStringLiteral("Tomato planting"));
  EXPECT_EQ(m.thought(QStringLiteral("C")).title, QStringLiteral("Chosen"));
  ASSERT_EQ(m.asked.size(), 1u) << "chosen titles and blank writing are never sent";
  // The whole object is compared, which also proves that a first request carries no
  // previousWriting field.
  EXPECT_EQ(m.asked[0], (QJsonObject{{QStringLiteral("existingTitle"), QString()},
                                     {QStringLiteral("writing"), QStringLiteral("Planting tomatoes in spring")}}));
  // The record keeps the writing that was judged, the title that came of it and the policy
  // version. Later passes compare against this writing.
  EXPECT_EQ(m.f.intelligence().namingRecords().value(QStringLiteral("t:U")),
            (NamingRecord{QStringLiteral("Planting tomatoes in spring"), QStringLiteral("Tomato planting"), 1}));
  const QString file = m.f.folder.filePath(QStringLiteral("naming-context.json"));
  // The file may appear after the pass has ended, so the test waits for it.
  ASSERT_TRUE(testing::runUntil([&] { return QFile::exists(file); }));

  // Normalised, this is the recorded text again, letter for letter.
  m.setText(QStringLiteral("U-b"), QStringLiteral("Planting   tomatoes\n in spring "));
  m.pass();
  EXPECT_EQ(m.asked.size(), 1u) << "white space alone sends nothing";

  // One word of four differs, so 3 of 5 words are shared, which the word change test would call
  // unchanged. The thought is asked about all the same: for thoughts, any difference left after
  // normalising is enough. The looser test shows its effect on workspaces.
  m.setText(QStringLiteral("U-b"), QStringLiteral("Planting peppers in spring"));
  m.pass();
  ASSERT_EQ(m.asked.size(), 2u);
  EXPECT_EQ(m.asked[1].value(QStringLiteral("previousWriting")).toString(),
            QStringLiteral("Planting tomatoes in spring"));
  EXPECT_EQ(m.asked[1].value(QStringLiteral("existingTitle")).toString(), QStringLiteral("Tomato planting"));
}

// A decision that can be used leaves a record, even when it clears the title or changes nothing. A
// refused one leaves both the title and the records alone, so the thought still counts as not
// judged.
TEST(NamingPass, EachDecisionOnAThoughtTitledByTheModel) {
  struct Case {
    const char* name;
    QJsonObject reply;
    QString title;
    bool recorded;
  };
  const QString hundred(100, QLatin1Char('n'));
  const std::vector<Case> cases = {
      {"wait clears the title", replyOf("wait", QString()), QString(), true},
      {"keep keeps it", replyOf("keep", QString()), QStringLiteral("Old"), true},
      {"a name of 100 characters", replyOf("name", hundred), hundred, true},
      {"101 characters are refused", replyOf("name", hundred + QLatin1Char('n')), QStringLiteral("Old"), false},
      {"punctuation only is refused", replyOf("name", QStringLiteral("...")), QStringLiteral("Old"), false},
      {"an inner line break is refused", replyOf("name", QStringLiteral("A\rB")), QStringLiteral("Old"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fixture for each case, so no record or title carries over from the one before.
    NamingFixture m;
    m.untitled(QStringLiteral("U"), QStringLiteral("Notes about the river"), QStringLiteral("Old"));
    m.answer = [&](const QJsonObject&, const QString&) { return c.reply; };
    m.pass();
    EXPECT_EQ(m.thought(QStringLiteral("U")).title, c.title);
    EXPECT_EQ(m.f.intelligence().namingRecords().contains(QStringLiteral("t:U")), c.recorded);
    // The host counts title assignments. "keep" is recorded but writes no title, so it expects 0,
    // like the refused replies; clearing and renaming expect 1.
    EXPECT_EQ(m.f.host->assignments, c.title == QStringLiteral("Old") ? 0 : 1);
  }
}

// The records written by an earlier run must be loaded by start() itself, without waiting for a
// pass to ask for them.
TEST(NamingPass, TheRecordsFileIsReadWhenTheObjectIsMade) {
  IntelligenceFixture f;
  // The file has to be written and closed before start(), because the object made there is what
  // reads it.
  QFile file(f.folder.filePath(QStringLiteral("naming-context.json")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(R"({"t:U":{"text":"Planting tomatoes","title":"Tomatoes","policyVersion":1}})");
  file.close();
  f.credentials.stored = CredentialLoad::saved(QStringLiteral("sk-a"));
  f.start();
  // Before any pass: the records are in.
  ASSERT_TRUE(testing::runUntil([&] { return !f.intelligence().namingRecords().isEmpty(); }));
  testing::addThought(f.host->collection, QStringLiteral("U"), QStringLiteral("Tomatoes"), 100,
                      {testing::textBlock(QStringLiteral("U-b"), QStringLiteral("Planting tomatoes"))});
  f.intelligence().scheduleNaming(std::chrono::nanoseconds(0));
  f.delays.advance(std::chrono::milliseconds(0));
  ASSERT_TRUE(testing::runUntil([&] { return f.intelligence().namingPasses() == 1; }));
  EXPECT_EQ(f.server.count("/v1/responses"), 0) << "a thought judged in an earlier run is not asked again";
}

// The first failure stops the pass: nothing later is sent, and no record is left for the thought
// that failed. The third case is a valid reply by the rules alone, but the thought has no title to
// keep, so the pass cannot use it.
TEST(NamingPass, AnAnswerThatCannotBeUsedEndsThePass) {
  struct Case {
    const char* name;
    QJsonObject reply;
  };
  const std::vector<Case> cases = {
      {"an unreadable answer", QJsonObject{{QStringLiteral("nonsense"), 1}}},
      {"an invalid name", replyOf("name", QStringLiteral("..."))},
      {"keep for an untitled thought", replyOf("keep", QString())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NamingFixture m;
    m.untitled(QStringLiteral("A"), QStringLiteral("first writing"));
    m.untitled(QStringLiteral("B"), QStringLiteral("second writing"));
    curated(m, QStringLiteral("W"), QStringLiteral("kept writing about the garden"));
    // A was opened last, so it is asked first.
    Thought first = *m.library().thoughts.find(QStringLiteral("A"));
    // untitled() gives both thoughts the same opened time, 100, so A needs a later one to be sure
    // of its place.
    first.opened = Timestamp{500};
    m.library().thoughts.set(first.id, first);
    // Anything but A would get a usable name. B staying untitled and W staying "Untitled"
    // therefore show that they were not asked, not that their answers were refused.
    m.answer = [&](const QJsonObject& input, const QString&) {
      if (input.value(QStringLiteral("writing")).toString() == QStringLiteral("first writing")) return c.reply;
      return replyOf("name", QStringLiteral("Named"));
    };
    m.pass();
    ASSERT_EQ(m.asked.size(), 1u) << "no other thought and no workspace is asked in that pass";
    EXPECT_EQ(m.thought(QStringLiteral("B")).title, QString());
    EXPECT_EQ(m.library().workspaces.find(QStringLiteral("W"))->title, QStringLiteral("Untitled"));
    EXPECT_TRUE(m.f.intelligence().namingRecords().isEmpty());
    // The next pass asks the failed thought first again.
    m.pass();
    // One request in each pass: A fails again and ends the second pass too.
    ASSERT_EQ(m.asked.size(), 2u);
    EXPECT_EQ(m.asked[1].value(QStringLiteral("writing")).toString(), QStringLiteral("first writing"));
  }
}

// An answer belongs to the writing that was sent. If the thought has changed by the time it
// arrives, neither the title nor a record is stored.
TEST(NamingPass, AnEditWhileTheRequestIsOutDropsTheAnswer) {
  NamingFixture m;
  m.untitled(QStringLiteral("U"), QStringLiteral("Planting tomatoes"));
  // Held replies stay at the server until releaseHeld(), which leaves room for an edit between the
  // request and its answer.
  m.f.server.queue(Reply::held(testing::ModelTestServer::responsesReply(
      {QString::fromUtf8(QJsonDocument(replyOf("name", QStringLiteral("Tomatoes"))).toJson())})));
  // The pass is started by hand, because pass() would wait for an end that cannot come while the
  // reply is held.
  m.f.intelligence().scheduleNaming(std::chrono::nanoseconds(0));
  m.f.delays.advance(std::chrono::milliseconds(0));
  ASSERT_TRUE(testing::runUntil([&] { return m.f.server.heldCount() == 1; }));
  m.setText(QStringLiteral("U-b"), QStringLiteral("Planting tomatoes and beans"));
  m.f.server.releaseHeld();
  ASSERT_TRUE(testing::runUntil([&] { return !m.f.intelligence().namingRunning(); }));
  EXPECT_EQ(m.thought(QStringLiteral("U")).title, QString());
  EXPECT_TRUE(m.f.intelligence().namingRecords().isEmpty());
}

// Three thoughts are waiting and the first request is out when the key is removed. The pass must
// stop there, so no title and no record may appear and B and C must not be sent.
TEST(NamingPass, NoWritingLeavesOnceTheKeyIsRemoved) {
  NamingFixture m;
  for (const char* id : {"A", "B", "C"})
    m.untitled(QString::fromLatin1(id), QStringLiteral("Writing of ") + QString::fromLatin1(id));
  m.answer = [](const QJsonObject&, const QString&) { return replyOf("name", QStringLiteral("Named")); };
  m.f.server.queue(Reply::held(testing::ModelTestServer::responsesReply(
      {QString::fromUtf8(QJsonDocument(replyOf("name", QStringLiteral("Named"))).toJson())})));
  m.f.intelligence().scheduleNaming(std::chrono::nanoseconds(0));
  m.f.delays.advance(std::chrono::milliseconds(0));
  ASSERT_TRUE(testing::runUntil([&] { return m.f.server.heldCount() == 1; }));

  // Read before disconnect(), since giving up the request may close its connection during the
  // call.
  const int closed = m.f.server.closedConnections();
  Pending<ModelResult<void>> removed = m.f.intelligence().disconnect();
  ASSERT_TRUE(testing::runUntil([&] { return removed.isFinished(); }));
  ASSERT_TRUE(removed.result());
  // Taken once the removal has finished, so that anything counted above it was sent after the key
  // was gone.
  const std::size_t sent = m.f.server.requests().size();

  // The reply that was out arrives, or its request was given up: either way
  // the pass must not go on to the next thought, and nothing else may start.
  m.f.server.releaseHeld();
  ASSERT_TRUE(testing::runUntil(
      [&] { return m.f.server.requests().size() > sent || m.f.server.closedConnections() > closed; }));
  // A minute of hand-driven time lets a pass or preparation that is still waiting fire, and
  // draining the events lets its request go out. Without both, the unchanged count below would
  // prove little.
  m.f.delays.advance(std::chrono::milliseconds(60000));
  testing::drainEvents();
  EXPECT_EQ(m.f.server.requests().size(), sent) << "writing was sent after Disconnect";
  EXPECT_FALSE(m.f.intelligence().namingRunning());
  EXPECT_TRUE(m.f.intelligence().namingRecords().isEmpty());
  for (const char* id : {"A", "B", "C"}) EXPECT_EQ(m.thought(QString::fromLatin1(id)).title, QString());
}

// Follows a workspace title from reply to library and record. Writing needs at least 26 characters
// to be asked about. The title shown is cut to 90 characters while the record keeps the full
// reply. An empty or non-text title changes nothing and leaves no record, but the pass still
// completes.
TEST(NamingPass, WorkspaceTitles) {
  struct Case {
    const char* name;
    QString text;
    // A JSON value and not a QString, so that a case can reply with a number.
    QJsonValue title;
    bool asked;
    QString result;
    QString recorded; // empty: no record
  };
  const QString long120 = QString(120, QLatin1Char('x'));
  const std::vector<Case> cases = {
      {"25 characters are too few",
       QString(25, QLatin1Char('a')),
       QStringLiteral("T"),
       false,
       QStringLiteral("Untitled"),
       {}},
      {"26 are enough", QString(26, QLatin1Char('a')), QStringLiteral("Short"), true, QStringLiteral("Short"),
       QStringLiteral("Short")},
      {"120 are cut to 90, recorded whole", QStringLiteral("kept writing about the garden"), long120, true,
       long120.left(90), long120},
      {"a title of spaces is taken as it is", QStringLiteral("kept writing about the garden"), QStringLiteral("  "),
       true, QStringLiteral("  "), QStringLiteral("  ")},
      {"an empty title is skipped",
       QStringLiteral("kept writing about the garden"),
       QString(),
       true,
       QStringLiteral("Untitled"),
       {}},
      {"a title that is not text is skipped",
       QStringLiteral("kept writing about the garden"),
       7,
       true,
       QStringLiteral("Untitled"),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NamingFixture m;
    curated(m, QStringLiteral("W"), c.text);
    // No decision field: for a workspace the title alone is the reply.
    m.answer = [&](const QJsonObject&, const QString&) { return QJsonObject{{QStringLiteral("title"), c.title}}; };
    m.pass();
    EXPECT_EQ(m.asked.size(), c.asked ? 1u : 0u);
    EXPECT_EQ(m.library().workspaces.find(QStringLiteral("W"))->title, c.result);
    const NamingRecords& records = m.f.intelligence().namingRecords();
    EXPECT_EQ(records.contains(QStringLiteral("w:W")), !c.recorded.isEmpty());
    if (!c.recorded.isEmpty()) {
      EXPECT_EQ(records.value(QStringLiteral("w:W")).title, c.recorded);
    }
  }
}

// For a workspace the word change test decides, so small edits send nothing. This is looser than
// for thoughts, where one changed word is enough.
TEST(NamingPass, AWorkspaceIsAskedAgainOnlyWhenItsWordsMoved) {
  NamingFixture m;
  curated(m, QStringLiteral("W"), QStringLiteral("alpha beta gamma delta and more"));
  m.answer = [](const QJsonObject&, const QString&) {
    return QJsonObject{{QStringLiteral("title"), QStringLiteral("Greek")}};
  };
  m.pass();
  ASSERT_EQ(m.asked.size(), 1u);
  m.setText(QStringLiteral("W-t-b"), QStringLiteral("alpha beta gamma epsilon and more")); // 5 of 7 shared
  m.pass();
  EXPECT_EQ(m.asked.size(), 1u);
  // Shares 1 of 10 words with the first text and 2 of 9 with the second. Both are below the 2 of 6
  // that already counts as changed, so the workspace is asked about whichever text it is compared
  // with.
  m.setText(QStringLiteral("W-t-b"), QStringLiteral("alpha epsilon zeta eta theta"));
  m.pass();
  EXPECT_EQ(m.asked.size(), 2u);
}

TEST(NamingPass, NothingRunsWithoutAKeyOrOnAReadOnlyLibrary) {
  NamingFixture m;
  m.untitled(QStringLiteral("U"), QStringLiteral("Planting tomatoes"));
  // The fixture has a saved key and U could be named, so the read-only library is what holds the
  // pass back here.
  m.f.host->readOnlyLibrary = true;
  m.f.intelligence().scheduleNaming(std::chrono::nanoseconds(0));
  // pass() cannot be used, since it waits for a count that must stay at 0. Advancing well past the
  // zero delay and draining the events gives a pass every chance to start before the checks.
  m.f.delays.advance(std::chrono::milliseconds(10000));
  testing::drainEvents();
  EXPECT_TRUE(m.asked.empty());
  EXPECT_EQ(m.f.intelligence().namingPasses(), 0);
  EXPECT_EQ(m.thought(QStringLiteral("U")).title, QString());
}

} // namespace
} // namespace velmora
