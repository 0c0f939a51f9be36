/*
 * Keeps a small map as a list sorted by key, so lookups are binary searches and two maps can be
 * compared index by index. Changes to single entries go through set() and remove(), which find
 * their place with lowerBound() and keep the order. The two part functions append directly, which
 * is sound because they walk entries that are already sorted.
 */
#include "Velmora/editor/document/EditorAttributes.h"

#include <algorithm>

namespace velmora {

namespace {

auto lowerBound(const QList<EditorAttributes::Entry>& entries, EditorKey key) {
  return std::lower_bound(entries.cbegin(), entries.cend(), key,
                          [](const EditorAttributes::Entry& entry, EditorKey k) { return entry.first < k; });
}

} // namespace

EditorAttributes::EditorAttributes(std::initializer_list<Entry> entries) {
  for (const Entry& entry : entries) set(entry.first, entry.second);
}

const QVariant* EditorAttributes::find(EditorKey key) const {
  const auto it = lowerBound(entries_, key);
  return it != entries_.cend() && it->first == key ? &it->second : nullptr;
}

QVariant EditorAttributes::value(EditorKey key) const {
  const QVariant* found = find(key);
  return found ? *found : QVariant();
}

void EditorAttributes::set(EditorKey key, QVariant value) {
  // An index rather than an iterator, because the non-const access below may detach a list shared
  // with a copy, and an iterator into the old storage would no longer point into ours.
  const auto at = lowerBound(entries_, key) - entries_.cbegin();
  if (at < entries_.size() && entries_[at].first == key) {
    entries_[at].second = std::move(value);
  } else {
    entries_.insert(at, Entry{key, std::move(value)});
  }
}

void EditorAttributes::remove(EditorKey key) {
  const auto at = lowerBound(entries_, key) - entries_.cbegin();
  if (at < entries_.size() && entries_[at].first == key) entries_.removeAt(at);
}

void EditorAttributes::add(const EditorAttributes& other) {
  // With nothing to merge into, taking the other list whole shares its storage instead of
  // inserting entry by entry.
  if (isEmpty()) {
    *this = other;
    return;
  }
  for (const Entry& entry : other.entries_) set(entry.first, entry.second);
}

EditorAttributes EditorAttributes::paragraphPart() const {
  EditorAttributes part;
  for (const Entry& entry : entries_)
    if (isParagraphKey(entry.first)) part.entries_.append(entry);
  return part;
}

EditorAttributes EditorAttributes::characterPart() const {
  EditorAttributes part;
  for (const Entry& entry : entries_)
    if (!isParagraphKey(entry.first)) part.entries_.append(entry);
  return part;
}

bool operator==(const EditorAttributes& a, const EditorAttributes& b) {
  // Copies that still share storage are equal without looking at a single value.
  if (a.entries_.constData() == b.entries_.constData() && a.entries_.size() == b.entries_.size()) return true;
  if (a.entries_.size() != b.entries_.size()) return false;
  for (qsizetype i = 0; i < a.entries_.size(); ++i) {
    if (a.entries_[i].first != b.entries_[i].first) return false;
    if (!(a.entries_[i].second == b.entries_[i].second)) return false;
  }
  return true;
}

} // namespace velmora
