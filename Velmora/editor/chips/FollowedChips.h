#pragma once
// The chips of one kind in a document as a refresh pass last saw them, kept
// in document order with their places and followed through the document's
// changes instead of read from the whole text again: a change moves the
// chips after it by its length and leaves its own span (with any chip that
// stood there) to be read at the next pass. Each chip's character is one
// place; a `Seen` is what the pass keeps of it.
//
// A pass either reads the whole document (everything(): the first pass, or
// after what every chip's look depends on changed) or only the spans left
// to read (takeSpan()), putting back what it reads there with put(). GUI
// thread only.

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace velmora {

template <class Seen>
class FollowedChips {
public:
  struct Chip {
    int position = 0;
    Seen seen;
  };

  // The document changed `removed` characters at `position` into `added`
  // (QTextDocument::contentsChange).
  void documentChanged(int position, int removed, int added) {
    if (all_) return;
    const int delta = added - removed;
    const auto first = std::ranges::lower_bound(chips_, position, {}, &Chip::position);
    const auto last = std::ranges::lower_bound(first, chips_.end(), position + removed, {}, &Chip::position);
    for (auto chip = first; chip != last; ++chip) replaced_.push_back(std::move(*chip));
    const auto kept = chips_.erase(first, last);
    for (auto chip = kept; chip != chips_.end(); ++chip) chip->position += delta;
    for (Chip& chip : replaced_)
      if (chip.position >= position + removed) chip.position += delta;
    if (!span_) {
      span_ = {position, position + added};
      return;
    }
    // The span left from earlier changes, moved by this one, joined to it.
    const auto moved = [&](int at, int inside) {
      return at < position ? at : at >= position + removed ? at + delta : inside;
    };
    span_ = {std::min(moved(span_->first, position), position),
             std::max(moved(span_->second, position + added), position + added)};
  }

  // The next pass reads the whole document.
  void readEverything() {
    all_ = true;
    span_.reset();
    replaced_.clear();
  }
  bool everything() const { return all_; }

  // The span [first, last) the next pass reads, taken away (none: nothing
  // changed); the chips still kept inside it are set aside like replaced ones.
  std::optional<std::pair<int, int>> takeSpan() {
    std::optional<std::pair<int, int>> span = std::exchange(span_, std::nullopt);
    if (!span) return span;
    const auto first = std::ranges::lower_bound(chips_, span->first, {}, &Chip::position);
    const auto last = std::ranges::lower_bound(first, chips_.end(), span->second, {}, &Chip::position);
    for (auto chip = first; chip != last; ++chip) replaced_.push_back(std::move(*chip));
    chips_.erase(first, last);
    return span;
  }

  // What a chip set aside since the last pass showed at `position`, if one
  // stood there.
  const Seen* replacedAt(int position) const {
    for (const Chip& chip : replaced_)
      if (chip.position == position) return &chip.seen;
    return nullptr;
  }

  // A chip the pass read: in order, for a whole reading (after begin()), or
  // into its place, for a span.
  void put(int position, Seen seen) {
    const auto at = std::ranges::lower_bound(chips_, position, {}, &Chip::position);
    chips_.insert(at, Chip{position, std::move(seen)});
  }

  // A whole reading starts: it puts every chip again.
  void begin() {
    previous_ = std::exchange(chips_, {});
    replaced_.clear();
    span_.reset();
    all_ = false;
  }
  // During a whole reading: what the chip with this ordinal was last time.
  const Seen* previous(std::size_t ordinal) const {
    return ordinal < previous_.size() ? &previous_[ordinal].seen : nullptr;
  }
  // A pass is over: what was set aside goes.
  void end() {
    previous_.clear();
    replaced_.clear();
  }

  const std::vector<Chip>& chips() const { return chips_; }

private:
  std::vector<Chip> chips_;
  std::vector<Chip> previous_;
  std::vector<Chip> replaced_;
  std::optional<std::pair<int, int>> span_;
  bool all_ = true;
};

} // namespace velmora
