#pragma once
// The events of one timeline group, oldest first. They are read in place
// from the ledger value the timeline was built from, which the list keeps
// alive: a year of events is grouped without being copied. Lists compare by
// the events' values; a list built from copies owns them.

#include "core/activity/ActivityLedger.h"

#include <compare>
#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

namespace velmora {

class ActivityEventList {
public:
  class const_iterator {
  public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = ActivityEvent;
    using difference_type = std::ptrdiff_t;
    using pointer = const ActivityEvent*;
    using reference = const ActivityEvent&;

    const_iterator() = default;
    explicit const_iterator(const ActivityEvent* const* at) : at_(at) {}
    reference operator*() const { return **at_; }
    pointer operator->() const { return *at_; }
    reference operator[](difference_type n) const { return *at_[n]; }
    const_iterator& operator++() {
      ++at_;
      return *this;
    }
    const_iterator operator++(int) { return const_iterator(at_++); }
    const_iterator& operator--() {
      --at_;
      return *this;
    }
    const_iterator operator--(int) { return const_iterator(at_--); }
    const_iterator& operator+=(difference_type n) {
      at_ += n;
      return *this;
    }
    const_iterator& operator-=(difference_type n) {
      at_ -= n;
      return *this;
    }
    friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
    friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
    friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const_iterator a, const_iterator b) { return a.at_ - b.at_; }
    friend bool operator==(const_iterator a, const_iterator b) { return a.at_ == b.at_; }
    friend auto operator<=>(const_iterator a, const_iterator b) { return a.at_ <=> b.at_; }

  private:
    const ActivityEvent* const* at_ = nullptr;
  };

  ActivityEventList() = default;
  // `events` point into `source`.
  ActivityEventList(ActivityLedger::Events source, std::vector<const ActivityEvent*> events);
  // A list holding its own copies (groups made by hand).
  explicit ActivityEventList(std::vector<ActivityEvent> events);

  std::size_t size() const { return events_.size(); }
  bool empty() const { return events_.empty(); }
  const ActivityEvent& operator[](std::size_t i) const { return *events_[i]; }
  const ActivityEvent& front() const { return *events_.front(); }
  const ActivityEvent& back() const { return *events_.back(); }
  const_iterator begin() const { return const_iterator(events_.data()); }
  const_iterator end() const { return const_iterator(events_.data() + events_.size()); }

  friend bool operator==(const ActivityEventList& a, const ActivityEventList& b);

private:
  ActivityLedger::Events source_;
  std::shared_ptr<const std::vector<ActivityEvent>> owned_;
  std::vector<const ActivityEvent*> events_;
};

} // namespace velmora
