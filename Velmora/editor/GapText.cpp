/*
 * Keeps the text in one buffer with an unused hole between gapStart_ and gapEnd_; the units on
 * both sides of the hole are the content. Reads of a range and edits first move the hole to the
 * end of the range they work on, which makes that range contiguous in memory. So reads() and mid()
 * rearrange the buffer too, while toString() joins the two sides and leaves it alone.
 */
#include "Velmora/editor/GapText.h"

#include <algorithm>
#include <cstring>

namespace velmora {

namespace {
constexpr qsizetype kSmallestGap = 64;
} // namespace

void GapText::assign(QStringView text) {
  const auto length = static_cast<std::size_t>(text.size());
  units_.resize(length + kSmallestGap);
  std::copy_n(text.utf16(), length, units_.begin());
  gapStart_ = text.size();
  gapEnd_ = static_cast<qsizetype>(units_.size());
}

void GapText::moveGap(qsizetype position) {
  char16_t* units = units_.data();
  if (position < gapStart_) {
    const qsizetype moved = gapStart_ - position;
    // memmove, because source and target overlap when more units move than the gap is long. With a
    // gap of 5 to 8 and position 3, units 3 and 4 go to 6 and 7 and the gap becomes 3 to 6.
    std::memmove(units + gapEnd_ - moved, units + position, std::size_t(moved) * sizeof(char16_t));
    gapStart_ -= moved;
    gapEnd_ -= moved;
  } else if (position > gapStart_) {
    const qsizetype moved = position - gapStart_;
    std::memmove(units + gapStart_, units + gapEnd_, std::size_t(moved) * sizeof(char16_t));
    gapStart_ += moved;
    gapEnd_ += moved;
  }
}

void GapText::widenGap(qsizetype length) {
  if (gapLength() >= length) return;
  const qsizetype after = static_cast<qsizetype>(units_.size()) - gapEnd_;
  // Growing by half the text keeps reallocations rare: at 1000 units, an insertion of 10 that does
  // not fit opens a gap of 500.
  const qsizetype gap = std::max({length, size() / 2, kSmallestGap});
  std::vector<char16_t> widened(std::size_t(gapStart_ + gap + after));
  std::copy_n(units_.begin(), gapStart_, widened.begin());
  std::copy_n(units_.begin() + gapEnd_, after, widened.begin() + gapStart_ + gap);
  units_ = std::move(widened);
  gapEnd_ = gapStart_ + gap;
}

bool GapText::reads(qsizetype position, qsizetype count, QStringView text) {
  if (count != text.size() || position < 0 || position + count > size()) return false;
  moveGap(position + count);
  return QStringView(units_.data() + position, count) == text;
}

QString GapText::mid(qsizetype position, qsizetype count) {
  position = std::clamp<qsizetype>(position, 0, size());
  count = std::clamp<qsizetype>(count, 0, size() - position);
  moveGap(position + count);
  return QStringView(units_.data() + position, count).toString();
}

void GapText::replace(qsizetype position, qsizetype removed, QStringView text) {
  // With the gap right behind the removed range, pulling gapStart_ back swallows that range
  // without copying. The range has to lie inside the text, as nothing here clamps it.
  moveGap(position + removed);
  gapStart_ -= removed;
  widenGap(text.size());
  std::copy_n(text.utf16(), text.size(), units_.begin() + gapStart_);
  gapStart_ += text.size();
}

QString GapText::toString() const {
  QString text;
  text.reserve(size());
  text.append(QStringView(units_.data(), gapStart_));
  text.append(QStringView(units_.data() + gapEnd_, static_cast<qsizetype>(units_.size()) - gapEnd_));
  return text;
}

} // namespace velmora
