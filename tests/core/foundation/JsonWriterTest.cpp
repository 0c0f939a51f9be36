// The writer's output buffer: long texts go out in pieces, and one writer
// serves many documents, small ones (copied out) and large ones (handed over).
#include "core/foundation/JsonCoding.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

TEST(JsonWriter, LongTextsAcrossPiecesKeepSurrogatePairs) {
  // Pairs at every position around the writer's piece boundaries.
  for (int before : {16 * 1024 - 2, 16 * 1024 - 1, 16 * 1024, 32 * 1024 - 1}) {
    const QString text = QString(before, u'a') + QString::fromUtf8("😀") + QStringLiteral("\"z");
    const QByteArray json = encodeJson(text).value();
    EXPECT_EQ(json, '"' + QByteArray(before, 'a') + "😀\\\"z\"");
    EXPECT_EQ(decodeJson<QString>(json).value(), text);
  }
}

TEST(JsonWriter, OneWriterForManyDocumentsLargeAndSmall) {
  JsonWriter writer;
  const QString large(400 * 1024, u'x');
  for (const QString& text : {QStringLiteral("a"), large, QStringLiteral("b"), large, QStringLiteral("c")}) {
    writer.write(std::vector<QString>{text});
    EXPECT_EQ(writer.take(), "[\"" + text.toUtf8() + "\"]");
  }
}

TEST(JsonWriter, SortsLargeObjectsInPlace) {
  // Thirty members written in reverse, each holding an object written in reverse.
  JsonWriter writer;
  writer.beginObject();
  for (int i = 29; i >= 0; --i) {
    writer.key(QStringLiteral("k%1").arg(i, 2, 10, QLatin1Char('0')));
    writer.beginObject();
    writer.field("b", i);
    writer.field("a", QStringLiteral("v"));
    writer.endObject();
  }
  writer.endObject();
  QByteArray expected = "{";
  for (int i = 0; i < 30; ++i)
    expected += (i ? "," : "") + QStringLiteral("\"k%1\":{\"a\":\"v\",\"b\":%2}").arg(i, 2, 10, QLatin1Char('0')).arg(i).toUtf8();
  EXPECT_EQ(writer.take(), expected + "}");
}

} // namespace
