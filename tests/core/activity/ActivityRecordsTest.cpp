/*
 * Checks how the activity records, from kinds and targets up to the whole ledger, are written as
 * JSON, read back and compared. Two sample events feed the tests, one with just the required
 * fields and one with the optional ones set too. A record is typically encoded, its keys or exact
 * text are checked, and the decoded copy must equal the original. Broken JSON, written by hand or
 * made by changing one key of a good event, must be refused. Because the round trips rest on
 * operator==, separate inequality checks show that it notices small differences.
 */
#include "core/activity/ActivityLedger.h"
#include "core/foundation/JsonCoding.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

using namespace velmora;

namespace {

// Sets the ten fields the reader insists on and leaves the optional ones unset.
ActivityEvent bareEvent() {
  ActivityEvent event;
  // A fixed literal, not derived from the fields below, so a test can change those and keep the
  // id.
  event.id = QStringLiteral("OP/thought:T//20000/initial");
  event.operationID = QStringLiteral("OP");
  event.generation = QStringLiteral("initial");
  event.deviceID = QStringLiteral("D");
  event.target = ActivityTarget::thought(QStringLiteral("T"));
  event.kind = ActivityKind::edited;
  event.time = {1234.5};
  event.zone = QStringLiteral("Europe/Berlin");
  event.offset = 3600;
  event.title = QStringLiteral("Title");
  return event;
}

// Adds ten optional fields to the ten of bareEvent(), which gives the 20 keys counted in the round
// trip test.
ActivityEvent fullEvent() {
  ActivityEvent event = bareEvent();
  event.sequence = 7;
  event.captureEpoch = QStringLiteral("initial");
  event.taskID = QStringLiteral("B");
  event.scheduledDay = TaskDay{2024, 2, 29};
  event.previousTitle = QStringLiteral("Old");
  event.taskTitle = QStringLiteral("Task");
  event.workspaceID = QStringLiteral("W");
  event.workspaceTitle = QStringLiteral("Canvas");
  // Deliberately out of alphabetical order: a codec that sorted the members would fail the round
  // trip.
  event.members = std::vector<QString>{QStringLiteral("T2"), QStringLiteral("T1")};
  event.reverses = QStringLiteral("OP0");
  return event;
}

// QJsonObject returns its keys sorted, so the expected lists are alphabetical and say nothing
// about the order in the text.
QStringList keysOf(const QByteArray& json) {
  return QJsonDocument::fromJson(json).object().keys();
}

TEST(ActivityKinds, TitlesAndScopes) {
  EXPECT_EQ(displayTitle(ActivityKind::rescheduled), QStringLiteral("Rescheduled"));
  EXPECT_EQ(displayTitle(ActivityKind::undone), QStringLiteral("Undone"));
  EXPECT_EQ(displayTitle(ActivityScope::all), QStringLiteral("All activity"));
  for (ActivityKind kind : allCases<ActivityKind>()) {
    EXPECT_TRUE(includes(ActivityScope::all, kind));
    // Together with the next check this splits the kinds in two: each one belongs to exactly one
    // of the scopes changes and opened.
    EXPECT_EQ(includes(ActivityScope::changes, kind), kind != ActivityKind::opened);
    EXPECT_EQ(includes(ActivityScope::opened, kind), kind == ActivityKind::opened);
  }
}

TEST(ActivityTargetRecord, IdsRefsAndJson) {
  // The id prefix and the JSON key can differ ("import" against "imported"), and a task refers to
  // a block. Workspaces and imports have no content reference.
  struct Case {
    ActivityTarget target;
    const char* id;
    const char* json;
    std::optional<ContentRef> ref;
  } cases[] = {
      {ActivityTarget::thought("T"), "thought:T", R"({"thought":{"_0":"T"}})", ContentRef::thought("T")},
      {ActivityTarget::task("B"), "task:B", R"({"task":{"_0":"B"}})", ContentRef::block("B")},
      {ActivityTarget::workspace("W"), "workspace:W", R"({"workspace":{"_0":"W"}})", std::nullopt},
      {ActivityTarget::imported("I"), "import:I", R"({"imported":{"_0":"I"}})", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.target.id(), QLatin1String(c.id));
    EXPECT_EQ(c.target.ref(), c.ref) << c.id;
    EXPECT_EQ(encodeJson(c.target), QByteArray(c.json));
    EXPECT_EQ(decodeJson<ActivityTarget>(c.json), c.target);
  }

  // Just the known case names are counted: "other" beside "thought" still makes one, "other" alone
  // makes none, and "thought" with "task" makes two.
  EXPECT_EQ(decodeJson<ActivityTarget>(R"({"thought":{"_0":"T","x":1},"other":{}})"), ActivityTarget::thought("T"));
  for (const char* json : {"{}", R"({"thought":{"_0":"T"},"task":{"_0":"B"}})", R"({"other":{"_0":"T"}})"}) {
    const auto read = decodeJson<ActivityTarget>(json);
    ASSERT_FALSE(read) << json;
    EXPECT_EQ(read.error().message, QStringLiteral("Invalid number of keys found, expected one.")) << json;
  }
  // One known key passes the count, but its "_0" must still be present and a string.
  EXPECT_FALSE(decodeJson<ActivityTarget>(R"({"thought":{}})"));
  EXPECT_FALSE(decodeJson<ActivityTarget>(R"({"thought":{"_0":1}})"));
}

TEST(ActivityEventRecord, WritesRequiredKeysAndReadsBackEqual) {
  const auto bare = encodeJson(bareEvent());
  ASSERT_TRUE(bare);
  // Unset optional fields are left out altogether, not written as null.
  EXPECT_EQ(keysOf(*bare), (QStringList{"deviceID", "generation", "id", "kind", "offset", "operationID", "target",
                                        "time", "title", "zone"}));
  EXPECT_EQ(decodeJson<ActivityEvent>(*bare), bareEvent());
  const auto full = encodeJson(fullEvent());
  ASSERT_TRUE(full);
  EXPECT_EQ(keysOf(*full).size(), 20);
  EXPECT_EQ(decodeJson<ActivityEvent>(*full), fullEvent());

  ActivityEvent offset = fullEvent();
  offset.offset = 7200;
  EXPECT_NE(offset, fullEvent());
}

TEST(ActivityEventRecord, ReadingRules) {
  QJsonObject base = QJsonDocument::fromJson(*encodeJson(bareEvent())).object();
  // Returns the bare event's JSON with one key replaced, or removed when the value is Undefined,
  // so a failure points to that key.
  auto with = [&](const char* key, QJsonValue value) {
    QJsonObject changed = base;
    if (value.isUndefined())
      changed.remove(QLatin1String(key));
    else
      changed.insert(QLatin1String(key), value);
    return QJsonDocument(changed).toJson(QJsonDocument::Compact);
  };
  EXPECT_EQ(decodeJson<ActivityEvent>(with("unknown", 1)), bareEvent());
  // Null in an optional field reads as unset.
  EXPECT_EQ(decodeJson<ActivityEvent>(with("taskID", QJsonValue::Null)), bareEvent());
  for (const char* key :
       {"id", "operationID", "generation", "deviceID", "target", "kind", "time", "zone", "offset", "title"})
    EXPECT_FALSE(decodeJson<ActivityEvent>(with(key, QJsonValue::Undefined))) << key;
  EXPECT_FALSE(decodeJson<ActivityEvent>(with("kind", "visited")));
  // A fraction is refused, not rounded, and the day in the next line fails because it lacks its
  // "day".
  EXPECT_FALSE(decodeJson<ActivityEvent>(with("offset", 1.5)));
  EXPECT_FALSE(decodeJson<ActivityEvent>(with("scheduledDay", QJsonObject{{"year", 2024}, {"month", 1}})));
}

TEST(ActivityPolicyRecord, FreshPolicyJsonAndSetEquality) {
  const ActivityPolicy fresh = ActivityPolicy::fresh({10}, true);
  const auto json = encodeJson(fresh);
  ASSERT_TRUE(json);
  // Comparing the whole text also fixes the key order and shows that unset optional fields are
  // absent while the empty pause list is written.
  EXPECT_EQ(
      *json,
      QByteArray(
          R"({"enabled":true,"generation":"initial","includeOpened":true,"pauses":[],"revision":0,"started":10})"));
  EXPECT_EQ(decodeJson<ActivityPolicy>(*json), fresh);

  ActivityPolicy full = fresh;
  full.captureEpoch = QStringLiteral("E2");
  full.retiredEpochs = ActivityPolicy::RetiredEpochs{{QStringLiteral("E1"), {{QStringLiteral("D"), 41}}}};
  full.openOnlyEpochs = std::set<QString>{QStringLiteral("E0"), QStringLiteral("E1")};
  full.cleared = Timestamp{5};
  // One pause has both its times, the other has no second time, so both forms go through the round
  // trip.
  full.pauses = {{{1}, Timestamp{2}}, {{3}, std::nullopt}};
  EXPECT_EQ(decodeJson<ActivityPolicy>(*encodeJson(full)), full);

  // The keys come in another order and "E1" is listed twice; read into a set, the epochs are still
  // E0 and E1.
  const char* reordered = R"({"enabled":true,"generation":"initial","includeOpened":true,"pauses":[],"revision":0,
                              "started":10,"captureEpoch":"E2","openOnlyEpochs":["E1","E0","E1"],
                              "retiredEpochs":{"E1":{"D":41}},"cleared":5})";
  ActivityPolicy expected = full;
  expected.pauses.clear();
  EXPECT_EQ(decodeJson<ActivityPolicy>(reordered), expected);

  // In turn: no pause list, a pause without its times, and a fractional number for a device in the
  // retired epochs.
  for (const char* broken :
       {R"({"enabled":true,"generation":"g","includeOpened":true,"revision":0,"started":1})",
        R"({"enabled":true,"generation":"g","includeOpened":true,"pauses":[{}],"revision":0,"started":1})",
        R"({"enabled":true,"generation":"g","includeOpened":true,"pauses":[],"revision":0,"started":1,
                                 "retiredEpochs":{"E":{"D":1.5}}})"})
    EXPECT_FALSE(decodeJson<ActivityPolicy>(broken)) << broken;
}

TEST(ActivityLedgerRecord, JsonAndEquality) {
  ActivityLedger ledger{ActivityPolicy::fresh({10}, true), std::nullopt, {}};
  // An unset sequence is left out, but an empty event map is still written.
  EXPECT_EQ(keysOf(*encodeJson(ledger)), (QStringList{"events", "policy"}));

  ledger.sequence = 7;
  ledger.events.set(fullEvent().id, fullEvent());
  const auto json = encodeJson(ledger);
  ASSERT_TRUE(json);
  EXPECT_EQ(decodeJson<ActivityLedger>(*json), ledger);

  ActivityLedger noSequence = ledger;
  noSequence.sequence.reset();
  EXPECT_NE(noSequence, ledger);
  // The id stays the same and just the zone differs, so ledger equality has to look into the
  // events, not merely at their ids.
  ActivityLedger changedEvent = ledger;
  ActivityEvent event = fullEvent();
  event.zone = QStringLiteral("UTC");
  changedEvent.events.set(event.id, event);
  EXPECT_NE(changedEvent, ledger);

  EXPECT_FALSE(decodeJson<ActivityLedger>(R"({"policy":{}, "events":{}})"));
  // Policy and events are valid here, which leaves the sequence given as a string as the reason
  // for the refusal.
  EXPECT_FALSE(decodeJson<ActivityLedger>(QByteArray(R"({"events":{}, "policy":)") + *encodeJson(ledger.policy) +
                                          R"(, "sequence":"7"})"));
}

} // namespace
