#pragma once
// The one order the application sorts strings by: Unicode code points of the
// NFC forms. Canonically equivalent strings ("é" precomposed and "e" + U+0301)
// are equal; otherwise the first differing code point decides. No locale, no
// collation, so the order is the same on every machine. Not UTF-16 unit order:
// a character beyond U+FFFF sorts after U+E000..U+FFFF.

#include <QStringView>

namespace velmora {

// <0, 0 or >0 as a sorts before, equal to or after b.
int compareText(QStringView a, QStringView b);

bool textLess(QStringView a, QStringView b);

// Below U+0300 no character changes under NFC, composes with a neighbour or
// has a width variant: text made only of such units needs no normalisation.
inline constexpr char16_t kFirstComposingUnit = 0x300;

// True when every unit is below U+0300 (all ASCII among them): such text is
// its own NFC form, and among such texts this order is plain UTF-16 unit
// order, so a sort can test its keys once instead of at every comparison.
bool sortsByCodeUnits(QStringView text);

// Canonical equivalence: true when the NFC forms are identical.
bool textEqual(QStringView a, QStringView b);

// Comparator for std::sort, std::map and friends. Transparent, so a map keyed
// by QString can be searched with a QStringView.
struct TextLess {
  using is_transparent = void;
  bool operator()(QStringView a, QStringView b) const { return textLess(a, b); }
};

} // namespace velmora
