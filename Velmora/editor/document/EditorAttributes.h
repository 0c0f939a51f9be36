#pragma once
// The attributes of one stretch of editor text: values by key, like the
// platform's attribute dictionaries. Values are QVariants holding what the
// keys document (bool, qint64, QString, QByteArray or an editor value); a
// reader treats any other type as absent (EditorValueReading.h). Copies share
// their entries until one is changed.

#include "Velmora/editor/input/EditorKeys.h"

#include "core/model/WritingFind.h"

#include <QList>
#include <QVariant>

#include <utility>

namespace velmora {

class EditorAttributes {
public:
  using Entry = std::pair<EditorKey, QVariant>;

  EditorAttributes() = default;
  EditorAttributes(std::initializer_list<Entry> entries);

  bool isEmpty() const { return entries_.isEmpty(); }
  qsizetype size() const { return entries_.size(); }
  bool contains(EditorKey key) const { return find(key) != nullptr; }
  // The value, or nullptr when absent.
  const QVariant* find(EditorKey key) const;
  // The value, or an invalid QVariant when absent.
  QVariant value(EditorKey key) const;

  void set(EditorKey key, QVariant value);
  void remove(EditorKey key);
  // Every entry of `other` replaces or joins ours.
  void add(const EditorAttributes& other);

  // Only the paragraph keys, or only the others.
  EditorAttributes paragraphPart() const;
  EditorAttributes characterPart() const;

  auto begin() const { return entries_.cbegin(); }
  auto end() const { return entries_.cend(); }

  // Same keys with equal values (QVariant equality: object equality).
  friend bool operator==(const EditorAttributes& a, const EditorAttributes& b);

private:
  QList<Entry> entries_; // sorted by key
};

// TextRange, the half-open range of UTF-16 positions, is the model's.

} // namespace velmora
