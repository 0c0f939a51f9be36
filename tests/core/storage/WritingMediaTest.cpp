#include "core/storage/WritingMedia.h"
#include "core/foundation/JsonCoding.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

TEST(WritingMediaJson, RoundTripsAndOmitsAbsentFields) {
  WritingMedia media;
  media.name = QStringLiteral("Summer photo.png");
  media.mimeType = QString();
  EXPECT_EQ(encodeJson(media), QByteArray(R"({"mimeType":"","name":"Summer photo.png"})"));

  media.assetID = QString(64, QLatin1Char('a'));
  media.byteCount = 5'000'000'000;
  media.width = 640;
  media.height = 480;
  const auto json = encodeJson(media);
  ASSERT_TRUE(json);
  EXPECT_EQ(decodeJson<WritingMedia>(*json), media);
}

TEST(WritingMediaJson, RequiresNameAndMimeTypeAndReadsNullAsAbsent) {
  const auto bare = decodeJson<WritingMedia>(R"({"name":"a","mimeType":"image/png","width":null,"other":true})");
  ASSERT_TRUE(bare);
  EXPECT_EQ(*bare, (WritingMedia{std::nullopt, std::nullopt, QStringLiteral("a"), QStringLiteral("image/png")}));
  for (const char* json :
       {R"({"mimeType":"image/png"})", R"({"name":"a"})", R"({"name":"a","mimeType":null})",
        R"({"name":"a","mimeType":"x","byteCount":1.5})", R"({"name":"a","mimeType":"x","assetID":1})"})
    EXPECT_FALSE(decodeJson<WritingMedia>(json)) << json;
}

TEST(WritingMedia, AbsentEqualsOnlyAbsent) {
  WritingMedia a{std::nullopt, std::nullopt, QStringLiteral("a"), QStringLiteral("x")};
  WritingMedia b = a;
  b.byteCount = 0;
  EXPECT_NE(a, b);
}

} // namespace
