/*
 * Pins the JSON form of AppSession: what is written, what may be left out, and what makes reading
 * fail.
 */
#include "core/model/AppSession.h"
#include "core/foundation/JsonCoding.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

TEST(AppSession, DefaultWritesOnlyOnCanvas) {
  EXPECT_EQ(encodeJson(AppSession{}), QByteArray(R"({"onCanvas":false})"));
  const AppSession full{ContentRef::block(QStringLiteral("B")), QStringLiteral("W"), true};
  EXPECT_EQ(decodeJson<AppSession>(*encodeJson(full)), full);
}

TEST(AppSession, ReadingRules) {
  EXPECT_EQ(decodeJson<AppSession>(R"({"onCanvas":true,"workspaceID":"W"})"),
            (AppSession{std::nullopt, QStringLiteral("W"), true}));
  // A null reads like an absent key, and an unknown key is ignored.
  EXPECT_EQ(decodeJson<AppSession>(R"({"onCanvas":false,"focused":null,"workspaceID":null,"other":1})"), AppSession{});
  // A workspace ID that holds a null string is still a value, so it differs from having none.
  EXPECT_NE((AppSession{std::nullopt, QString(), false}), AppSession{});

  // onCanvas is required and must be a boolean; a wrong type in an optional field fails the whole
  // read.
  for (const char* json : {R"({})", R"({"focused":{"thought":{"_0":"A"}}})", R"({"onCanvas":0})",
                           R"({"onCanvas":true,"workspaceID":5})", R"({"onCanvas":true,"focused":{}})"})
    EXPECT_FALSE(decodeJson<AppSession>(json)) << json;
}

} // namespace
