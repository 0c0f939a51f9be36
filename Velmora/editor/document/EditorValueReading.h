#pragma once
// Reading attribute values by the type their key documents. A value of any
// other type is absent, and so is JSON that does not decode: a reader never
// guesses.

#include "Velmora/editor/document/EditorAttributes.h"
#include "core/foundation/JsonReader.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>

namespace velmora::EditorValueReading {

inline std::optional<bool> boolean(const QVariant* value) {
  if (!value || value->metaType().id() != QMetaType::Bool) return std::nullopt;
  return value->toBool();
}

inline std::optional<std::int64_t> integer(const QVariant* value) {
  if (!value) return std::nullopt;
  switch (value->metaType().id()) {
  case QMetaType::Int:
  case QMetaType::LongLong:
  case QMetaType::Short:
  case QMetaType::Long: return value->toLongLong();
  default: return std::nullopt;
  }
}

inline std::optional<QString> string(const QVariant* value) {
  if (!value || value->metaType().id() != QMetaType::QString) return std::nullopt;
  return value->toString();
}

inline std::optional<QByteArray> data(const QVariant* value) {
  if (!value || value->metaType().id() != QMetaType::QByteArray) return std::nullopt;
  return value->toByteArray();
}

// An editor value (EditorFont, EditorParagraphStyle, …) of exactly that type.
template <class T>
std::optional<T> value(const QVariant* value) {
  if (!value || value->metaType() != QMetaType::fromType<T>()) return std::nullopt;
  return value->value<T>();
}

// JSON bytes decoded as T; absent when not bytes or not decodable.
template <class T>
std::optional<T> decoded(const QVariant* value) {
  const std::optional<QByteArray> bytes = data(value);
  if (!bytes) return std::nullopt;
  auto result = decodeJson<T>(*bytes);
  if (!result) return std::nullopt;
  return std::move(*result);
}

inline std::optional<bool> boolean(const EditorAttributes& a, EditorKey key) {
  return boolean(a.find(key));
}
inline std::optional<std::int64_t> integer(const EditorAttributes& a, EditorKey key) {
  return integer(a.find(key));
}
inline std::optional<QString> string(const EditorAttributes& a, EditorKey key) {
  return string(a.find(key));
}
inline std::optional<QByteArray> data(const EditorAttributes& a, EditorKey key) {
  return data(a.find(key));
}
inline bool isTrue(const EditorAttributes& a, EditorKey key) {
  return boolean(a, key).value_or(false);
}

} // namespace velmora::EditorValueReading
