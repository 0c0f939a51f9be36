#pragma once
// Folding for finding thoughts by their words: case and accents as in find
// (TextFolding.h), and widths too, so full-width "Ｐｌａｎ" finds "plan" and
// half-width katakana their usual forms. The width step maps one UTF-16
// unit to one, so offsets in the folded text map back as find's do.

#include "core/foundation/TextFolding.h"

#include <QString>
#include <QStringView>

#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace velmora {

// Full-width and half-width forms (and the ideographic space) as their
// usual characters; every other unit unchanged.
QString withoutWidths(QStringView text);

QString foldedForMention(QStringView text);
FoldedText foldForMention(QStringView text);

// Bytes that a resize() leaves unwritten (for the caller to write) instead of
// zeroing them first: folded text is appended by the megabyte.
template <class T>
struct UnfilledAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UnfilledAllocator<U>;
  };
  using std::allocator<T>::allocator;
  template <class U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <class U, class... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};
using FoldedBytes = std::vector<char, UnfilledAllocator<char>>;

// Appends foldedForMention(text) in UTF-8 (as toStdString() gives it).
void appendFoldedForMention(QStringView text, FoldedBytes& out);

} // namespace velmora
