// PersistentMap as a JSON object: keys in UTF-8 byte order whatever their
// UTF-16 order, records filed under their own id sharing the key's string,
// and the usual rules for repeated keys and failures.
#include "core/foundation/PersistentMapJson.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>

using namespace velmora;

namespace {

struct Named {
  QString id;
  int n = 0;
  friend bool operator==(const Named&, const Named&) = default;
};

} // namespace

namespace velmora {

template <>
struct JsonCoding<Named> {
  static Named read(const JsonValue& v) { return {v.required<QString>("id"), v.required<int>("n")}; }
  static void write(JsonWriter& w, const Named& named) {
    w.beginObject();
    w.field("id", named.id);
    w.field("n", named.n);
    w.endObject();
  }
};

} // namespace velmora

namespace {

using Counts = PersistentMap<QString, int>;

// The object a map of these keys (each valued by its position) should become.
QByteArray expectedObject(const QStringList& keys) {
  std::vector<std::pair<QByteArray, int>> members;
  for (int i = 0; i < keys.size(); ++i) members.emplace_back(keys[i].toUtf8(), i);
  std::sort(members.begin(), members.end());
  QByteArray json = "{";
  for (const auto& [utf8, value] : members) {
    if (json.size() > 1) json += ',';
    json += encodeJson(QString::fromUtf8(utf8)).value() + ':' + QByteArray::number(value);
  }
  return json + '}';
}

Counts countsOf(const QStringList& keys) {
  Counts counts;
  for (int i = 0; i < keys.size(); ++i) counts.set(keys[i], i);
  return counts;
}

TEST(PersistentMapJson, WritesKeysInUtf8Order) {
  const QStringList cases[] = {
      // Above U+E000 UTF-16 sorts after surrogates; UTF-8 sorts by code point.
      {QString::fromUtf8("\uFF21"), QString::fromUtf8("😀"), QString::fromUtf8("\uE000"), QStringLiteral("z")},
      // Case, empty keys, a NUL, and long shared beginnings past the packed prefix.
      {QStringLiteral("b"), QStringLiteral("B"), QString(), QStringLiteral("a") + QChar(u'\0'), QStringLiteral("a"),
       QStringLiteral("prefix-prefix-10"), QStringLiteral("prefix-prefix-1"), QStringLiteral("prefix-prefix-2"),
       QStringLiteral("prefix-prefiy")},
  };
  QStringList shared; // beyond the packed prefix, only a full comparison tells these apart
  for (int i = 0; i < 40; ++i) shared << QStringLiteral("a-shared-beginning-%1").arg((i * 17) % 40);
  for (const QStringList& keys : {cases[0], cases[1], shared}) {
    const QByteArray json = encodeJson(countsOf(keys)).value();
    EXPECT_EQ(json, expectedObject(keys));
    EXPECT_EQ(decodeJson<Counts>(json).value(), countsOf(keys));
  }
}

TEST(PersistentMapJson, KeysWithLoneSurrogatesWriteAsQStringEncodesThem) {
  // QString::toUtf8 turns a lone surrogate into '?', and the key is sorted by that.
  const QString lone = QStringLiteral("a") + QChar(0xD800);
  const QStringList keys = {QStringLiteral("a@"), lone, QStringLiteral("a>"), QString::fromUtf8("😀")};
  EXPECT_EQ(encodeJson(countsOf(keys)).value(), QByteArray(R"({"a>":2,"a?":1,"a@":0,"😀":3})"));
}

TEST(PersistentMapJson, RecordsFiledUnderTheirIdShareTheKeysString) {
  const auto map = decodeJson<PersistentMap<QString, Named>>(
                       R"({"a1":{"id":"a1","n":1},"b2":{"id":"other","n":2},"é":{"id":"é","n":3}})")
                       .value();
  ASSERT_EQ(map.size(), 3);
  for (const auto& [key, named] : map) {
    if (key == named.id && key.front().unicode() < 0x80) {
      EXPECT_EQ(key.constData(), named.id.constData()) << key.toStdString();
    }
  }
  EXPECT_EQ(map.find(QStringLiteral("b2"))->id, QStringLiteral("other"));
  EXPECT_EQ(map.find(QString::fromUtf8("é"))->id, QString::fromUtf8("é"));
}

TEST(PersistentMapJson, RepeatedKeysKeepTheLastAndFailuresNameThePath) {
  const Counts repeated = decodeJson<Counts>(R"({"a":1,"b":2,"a":3})").value();
  EXPECT_EQ(repeated.size(), 2);
  EXPECT_EQ(repeated.value(QStringLiteral("a")), 3);

  // A failure well into a large map, after several batches of records were made.
  QByteArray json = "{";
  for (int i = 0; i < 700; ++i) {
    if (i > 0) json += ',';
    const QByteArray key = "k" + QByteArray::number(i);
    json += '"' + key + "\":{\"id\":\"" + key + "\",\"n\":" + (i == 600 ? QByteArray("\"x\"") : QByteArray("1")) + '}';
  }
  const auto result = decodeJson<PersistentMap<QString, Named>>(json + '}');
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().path, QStringLiteral("k600.n"));
}

} // namespace
