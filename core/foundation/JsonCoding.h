#pragma once
// How values become JSON and back. Specialise JsonCoding<T> for a record:
//
//   template <> struct JsonCoding<Card> {
//     static Card read(const JsonValue& v);
//     static void write(JsonWriter& w, const Card& card);
//   };
//
// A record that reads several keys reads them through a JsonRecord
// (JsonRecord.h), which walks the object once.
//
// Provided here: bool, int, int64, double, QString, Timestamp, std::vector,
// std::set (written as an array), std::map keyed by QString (an object), and
// enumerations without payload that have a RawStrings table.

#include "core/foundation/JsonReader.h"
#include "core/foundation/JsonWriter.h"
#include "core/foundation/RawStrings.h"
#include "core/foundation/Timestamp.h"

#include <QString>

#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace velmora {

template <>
struct JsonCoding<bool> {
  static bool read(const JsonValue& v) { return v.toBool(); }
  static void write(JsonWriter& w, bool b) { w.value(b); }
};

template <>
struct JsonCoding<int> {
  static int read(const JsonValue& v) { return v.toInt(); }
  static void write(JsonWriter& w, int i) { w.value(i); }
};

template <>
struct JsonCoding<std::int64_t> {
  static std::int64_t read(const JsonValue& v) { return v.toInt64(); }
  static void write(JsonWriter& w, std::int64_t i) { w.value(i); }
};

template <>
struct JsonCoding<double> {
  static double read(const JsonValue& v) { return v.toDouble(); }
  static void write(JsonWriter& w, double d) { w.value(d); }
};

template <>
struct JsonCoding<QString> {
  static QString read(const JsonValue& v) { return v.toString(); }
  static void write(JsonWriter& w, const QString& s) { w.value(s); }
};

template <>
struct JsonCoding<Timestamp> {
  static Timestamp read(const JsonValue& v) { return {v.toDouble()}; }
  static void write(JsonWriter& w, Timestamp t) { w.value(t.seconds); }
};

template <class T>
struct JsonCoding<std::vector<T>> {
  static std::vector<T> read(const JsonValue& v) {
    std::vector<T> result;
    result.reserve(v.elementCount());
    v.forEachElement([&](const JsonValue& element) { result.push_back(JsonCoding<T>::read(element)); });
    return result;
  }
  static void write(JsonWriter& w, const std::vector<T>& values) {
    w.beginArray();
    for (const T& value : values) JsonCoding<T>::write(w, value);
    w.endArray();
  }
};

// Sets are arrays in no meaningful order; duplicates collapse on reading.
template <class T, class Less>
struct JsonCoding<std::set<T, Less>> {
  static std::set<T, Less> read(const JsonValue& v) {
    std::set<T, Less> result;
    v.forEachElement([&](const JsonValue& element) { result.insert(JsonCoding<T>::read(element)); });
    return result;
  }
  static void write(JsonWriter& w, const std::set<T, Less>& values) {
    w.beginArray();
    for (const T& value : values) JsonCoding<T>::write(w, value);
    w.endArray();
  }
};

// Maps keyed by string are objects.
template <class V, class Less>
struct JsonCoding<std::map<QString, V, Less>> {
  static std::map<QString, V, Less> read(const JsonValue& v) {
    std::map<QString, V, Less> result;
    v.forEachMember([&](std::string_view key, const JsonValue& value) {
      result.insert_or_assign(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())),
                              JsonCoding<V>::read(value));
    });
    return result;
  }
  static void write(JsonWriter& w, const std::map<QString, V, Less>& values) {
    w.beginObject();
    for (const auto& [key, value] : values) {
      w.key(key);
      JsonCoding<V>::write(w, value);
    }
    w.endObject();
  }
};

// Enumerations without payload: their raw string; any other string fails.
template <class E>
struct JsonCoding<E, std::enable_if_t<HasRawStrings<E>>> {
  static E read(const JsonValue& v) {
    const std::string_view text = v.toUtf8();
    if (auto e = fromRawString<E>(text)) return *e;
    v.fail(QStringLiteral("Cannot initialize %1 from invalid String value %2")
               .arg(QLatin1StringView(RawStrings<E>::typeName),
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))));
  }
  static void write(JsonWriter& w, E e) { w.valueUtf8(rawString(e)); }
};

} // namespace velmora
