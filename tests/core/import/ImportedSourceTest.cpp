/*
 * Pins the JSON form of an import's origin record: which keys are written, which may be missing
 * when read, and which failures give no value. Encoding is compared byte for byte, then a round
 * trip shows that decoding restores an equal record. Decoding is also tried on hand-written JSON
 * with missing, extra or wrongly typed keys.
 */
#include "core/import/ImportedSource.h"
#include "core/foundation/JsonCoding.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

TEST(ImportedSourceJson, WritesOptionalKeysOnlyWhenPresent) {
  ImportedSource source = ImportedSource::notion(QStringLiteral("p1"), std::nullopt, QStringLiteral("A/B.html"),
                                                 QStringLiteral("f"), QStringLiteral("batch"));
  EXPECT_EQ(source.provider, QStringLiteral("notion"));
  EXPECT_EQ(encodeJson(source),
            QByteArray(R"({"batchID":"batch","conversionVersion":2,"fingerprint":"f","originalPath":"A/B.html",)"
                       R"("pageID":"p1","provider":"notion"})"));
  source.originalURL = QStringLiteral("https://www.notion.so/p1");
  const auto json = encodeJson(source);
  ASSERT_TRUE(json);
  EXPECT_EQ(decodeJson<ImportedSource>(*json), source);
}

TEST(ImportedSourceJson, AMissingVersionIsAbsentAndNotEqualToVersionTwo) {
  // The unknown key "extra" must not make decoding fail.
  const auto old = decodeJson<ImportedSource>(
      R"({"provider":"notion","pageID":"p","originalPath":"x","fingerprint":"f","batchID":"b","extra":1})");
  ASSERT_TRUE(old);
  EXPECT_FALSE(old->conversionVersion);
  EXPECT_FALSE(old->originalURL);
  ImportedSource current = *old;
  current.conversionVersion = 2;
  EXPECT_NE(*old, current);
}

TEST(ImportedSourceJson, FailsWithoutARequiredKeyOrWithAWrongType) {
  // The closing brace is left off so that each case below can append another key before closing
  // the object.
  const QByteArray complete = R"({"provider":"notion","pageID":"p","originalPath":"x","fingerprint":"f","batchID":"b")";
  for (const char* key : {"provider", "pageID", "originalPath", "fingerprint", "batchID"}) {
    QByteArray json = complete + "}";
    // Renaming the key keeps the JSON well formed, so a failure can only come from the missing
    // key.
    json.replace(QByteArray("\"") + key + "\"", "\"other\"");
    EXPECT_FALSE(decodeJson<ImportedSource>(json)) << key;
  }
  EXPECT_FALSE(decodeJson<ImportedSource>(complete + R"(,"conversionVersion":"2"})"));
  EXPECT_FALSE(decodeJson<ImportedSource>(complete + R"(,"originalURL":5})"));
}

} // namespace
