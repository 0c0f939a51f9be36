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
    expected += (i ? "," : "") +
                QStringLiteral("\"k%1\":{\"a\":\"v\",\"b\":%2}").arg(i, 2, 10, QLatin1Char('0')).arg(i).toUtf8();
  EXPECT_EQ(writer.take(), expected + "}");
}

} // namespace

// ---- streaming to a sink ----

namespace {

// Collects what a streaming writer sends; can refuse after a number of bytes.
class CollectingSink final : public JsonSink {
public:
  explicit CollectingSink(std::size_t refuseAfter = SIZE_MAX) : refuseAfter_(refuseAfter) {}
  bool write(std::string_view bytes) override {
    ++writes;
    if (received.size() + bytes.size() > refuseAfter_) return false;
    received.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return true;
  }
  QByteArray received;
  int writes = 0;

private:
  std::size_t refuseAfter_;
};

// A document of nested containers: objects promised in key order, and small
// ones that are not ("b" before "a"), kept until they close and are sorted.
void writeStreamSample(JsonWriter& writer) {
  writer.beginOrderedObject();
  writer.key("list");
  writer.beginArray();
  for (int i = 0; i < 40; ++i) {
    writer.beginObject();
    writer.field("b", i);
    writer.field("a", QString(i, u'é'));
    writer.endObject();
  }
  writer.endArray();
  writer.key("map");
  writer.beginOrderedObject();
  for (int i = 0; i < 60; ++i) {
    writer.key(QStringLiteral("k%1").arg(i, 3, 10, QLatin1Char('0')));
    writer.write(std::vector<QString>{QStringLiteral("x"), QString(i % 7, u'\n')});
  }
  writer.endObject();
  writer.field("z", 1.5);
  writer.endObject();
}

} // namespace

TEST(JsonWriter, StreamedDocumentIsTheEncodedOneAtEveryThreshold) {
  JsonWriter whole;
  writeStreamSample(whole);
  const QByteArray expected = whole.take();
  for (std::size_t flushAt : {std::size_t{1}, std::size_t{2}, std::size_t{17}, std::size_t{100}, std::size_t{4096},
                              JsonWriter::kDefaultFlushAt}) {
    SCOPED_TRACE(flushAt);
    CollectingSink sink;
    JsonWriter writer(sink, flushAt);
    writeStreamSample(writer);
    ASSERT_FALSE(writer.failed());
    EXPECT_TRUE(writer.finish());
    EXPECT_EQ(sink.received, expected);
    if (flushAt <= 100) {
      EXPECT_GT(sink.writes, 10); // it did stream
    }
  }
}

TEST(JsonWriter, StreamingHoldsAboutTheThresholdNotTheDocument) {
  // 20,000 records of about 60 bytes: 1.2 MB, streamed 4 KB at a time.
  CollectingSink sink;
  JsonWriter writer(sink, 4096);
  writer.beginOrderedObject();
  for (int i = 0; i < 20000; ++i) {
    writer.key(QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')));
    writer.beginObject();
    writer.field("id", QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')));
    writer.field("text", QStringLiteral("the record's own text"));
    writer.endObject();
  }
  writer.endObject();
  ASSERT_TRUE(writer.finish());
  EXPECT_GT(sink.received.size(), 1'000'000);
  EXPECT_LT(writer.largestBuffer(), std::size_t{8192});
}

TEST(JsonWriter, StreamedObjectRejectsAMemberOutOfOrder) {
  // The first member is sent before the second one arrives: it can no longer
  // move, so the writer reports the fault instead of writing unsorted keys.
  CollectingSink sink;
  JsonWriter writer(sink, 1);
  writer.beginOrderedObject();
  writer.field("m", QStringLiteral("first"));
  writer.field("a", QStringLiteral("second"));
  writer.endObject();
  ASSERT_TRUE(writer.failed());
  EXPECT_EQ(writer.error()->path, QStringLiteral("a"));
}

TEST(JsonWriter, RefusingSinkStopsTheSending) {
  CollectingSink sink(10);
  JsonWriter writer(sink, 1);
  writeStreamSample(writer);
  EXPECT_FALSE(writer.finish());
  EXPECT_LE(sink.received.size(), 10);
  EXPECT_LT(writer.largestBuffer(), std::size_t{4096}); // nothing piled up after the refusal
}
