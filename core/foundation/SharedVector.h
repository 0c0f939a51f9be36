#pragma once
// SharedVector<T>: a vector held out of line, in one heap node that copies
// share, for the lists that records kept by the hundred thousand mostly leave
// empty (a block's table cells): empty costs one pointer instead of a
// std::vector's three, and copying a record shares the node.
//
// It reads like std::vector<T>: size(), empty(), begin()/end(), operator[],
// front()/back(), ==, and it converts to `const std::vector<T>&` for
// functions that take one. Value semantics, as SharedOptional: non-const
// access (a mutable iterator, `x[i] = ...`, push_back, resize, edit()) first
// gives this handle a node of its own when the node is shared (copy on
// write). An empty vector holds no node, so == compares contents only.
// Like any value, one handle is not for concurrent use; copies may live and
// be read on other threads (the count is atomic).
//
// A reference or iterator taken through non-const access is valid until the
// handle is copied, assigned or resized; take it for the statement at hand.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace velmora {

template <class T>
class SharedVector {
  struct Node {
    std::atomic<std::int32_t> refs{1};
    std::vector<T> items;
    explicit Node(std::vector<T> values) : items(std::move(values)) {}
  };

public:
  using value_type = T;
  using size_type = std::size_t;
  using iterator = T*;
  using const_iterator = const T*;
  using reference = T&;
  using const_reference = const T&;

  SharedVector() noexcept = default;
  SharedVector(std::vector<T> values) : node_(values.empty() ? nullptr : new Node(std::move(values))) {}
  SharedVector(std::initializer_list<T> values) : SharedVector(std::vector<T>(values)) {}
  SharedVector(const SharedVector& other) noexcept : node_(other.node_) { retain(node_); }
  SharedVector(SharedVector&& other) noexcept : node_(std::exchange(other.node_, nullptr)) {}
  ~SharedVector() { release(node_); }

  SharedVector& operator=(const SharedVector& other) noexcept {
    SharedVector copy(other);
    swap(copy);
    return *this;
  }
  SharedVector& operator=(SharedVector&& other) noexcept {
    SharedVector taken(std::move(other));
    swap(taken);
    return *this;
  }
  SharedVector& operator=(std::vector<T> values) { return *this = SharedVector(std::move(values)); }
  SharedVector& operator=(std::initializer_list<T> values) { return *this = SharedVector(values); }

  void swap(SharedVector& other) noexcept { std::swap(node_, other.node_); }

  // Reading.
  const std::vector<T>& vector() const noexcept { return node_ ? node_->items : emptyVector(); }
  operator const std::vector<T>&() const noexcept { return vector(); }
  size_type size() const noexcept { return node_ ? node_->items.size() : 0; }
  bool empty() const noexcept { return size() == 0; }
  const T* data() const noexcept { return node_ ? node_->items.data() : nullptr; }
  const_iterator begin() const noexcept { return data(); }
  const_iterator end() const noexcept { return data() + size(); }
  const_iterator cbegin() const noexcept { return begin(); }
  const_iterator cend() const noexcept { return end(); }
  const T& operator[](size_type i) const noexcept { return node_->items[i]; }
  const T& front() const noexcept { return node_->items.front(); }
  const T& back() const noexcept { return node_->items.back(); }

  // Writing: the node made this handle's own first.
  std::vector<T>& edit() { return own()->items; }
  T* data() { return node_ ? own()->items.data() : nullptr; }
  iterator begin() { return data(); }
  iterator end() { return node_ ? data() + size() : nullptr; }
  T& operator[](size_type i) { return own()->items[i]; }
  T& front() { return own()->items.front(); }
  T& back() { return own()->items.back(); }
  void push_back(const T& value) { edit().push_back(value); }
  void push_back(T&& value) { edit().push_back(std::move(value)); }
  template <class... A>
  T& emplace_back(A&&... args) {
    return edit().emplace_back(std::forward<A>(args)...);
  }
  void resize(size_type count) {
    if (count == 0)
      clear();
    else
      edit().resize(count);
  }
  void reserve(size_type count) { edit().reserve(count); }
  void clear() noexcept { release(std::exchange(node_, nullptr)); }
  iterator erase(const_iterator position) { return erase(position, position + 1); }
  iterator erase(const_iterator first, const_iterator last) {
    const auto from = first - begin();
    std::vector<T>& items = edit();
    items.erase(items.begin() + from, items.begin() + (last - first) + from);
    return items.data() + from;
  }
  iterator insert(const_iterator position, T value) {
    const auto at = position - std::as_const(*this).begin();
    std::vector<T>& items = edit();
    items.insert(items.begin() + at, std::move(value));
    return items.data() + at;
  }

  // Whether both handles share one node (then they are certainly equal).
  bool sharesWith(const SharedVector& other) const noexcept { return node_ == other.node_; }

  friend bool operator==(const SharedVector& a, const SharedVector& b) {
    return a.node_ == b.node_ || a.vector() == b.vector();
  }
  friend bool operator==(const SharedVector& a, const std::vector<T>& b) { return a.vector() == b; }

private:
  static const std::vector<T>& emptyVector() noexcept {
    static const std::vector<T> none;
    return none;
  }
  static void retain(Node* node) noexcept {
    if (node) node->refs.fetch_add(1, std::memory_order_relaxed);
  }
  static void release(Node* node) noexcept {
    if (node && node->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete node;
  }
  // The node, made first when there is none and this handle's own when shared.
  Node* own() {
    if (!node_)
      node_ = new Node({});
    else if (node_->refs.load(std::memory_order_acquire) != 1) {
      Node* copy = new Node(std::as_const(node_->items));
      release(std::exchange(node_, copy));
    }
    return node_;
  }

  Node* node_ = nullptr;
};

} // namespace velmora
