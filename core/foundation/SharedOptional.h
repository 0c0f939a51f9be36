#pragma once
// SharedOptional<T>: an optional value held out of line, in one immutable
// heap node that copies share. For the large, mostly absent fields of records
// kept by the hundred thousand (a block's task or media): absent costs one
// pointer instead of the whole value, and copying a record shares the node.
//
// It reads like std::optional<T>: has_value(), `if (x)`, `*x`, `x->field`,
// value(), value_or(), reset(), emplace(), assignment from T, std::optional<T>
// or std::nullopt, == against any of them, and conversion to std::optional<T>.
// Value semantics: non-const access (`x->field = ...`) first gives this handle
// a node of its own when the node is shared (copy on write), so other copies
// never see the change. Like any value, one handle is not for concurrent use;
// copies may live and be read on other threads (the count is atomic).
//
// A reference taken through non-const access is valid until the handle is
// copied or assigned; writing through it after copying the handle would reach
// the copy too, so take such references only for the statement at hand.

#include <atomic>
#include <cstdint>
#include <optional>
#include <utility>

namespace velmora {

template <class T>
class SharedOptional {
  struct Node {
    std::atomic<std::int32_t> refs{1};
    T value;
    template <class... A>
    explicit Node(A&&... args) : value(std::forward<A>(args)...) {}
  };

public:
  using value_type = T;

  SharedOptional() noexcept = default;
  SharedOptional(std::nullopt_t) noexcept {}
  SharedOptional(const T& value) : node_(new Node(value)) {}
  SharedOptional(T&& value) : node_(new Node(std::move(value))) {}
  SharedOptional(const std::optional<T>& value) : node_(value ? new Node(*value) : nullptr) {}
  SharedOptional(std::optional<T>&& value) : node_(value ? new Node(std::move(*value)) : nullptr) {}
  SharedOptional(const SharedOptional& other) noexcept : node_(other.node_) { retain(node_); }
  SharedOptional(SharedOptional&& other) noexcept : node_(std::exchange(other.node_, nullptr)) {}
  ~SharedOptional() { release(node_); }

  SharedOptional& operator=(const SharedOptional& other) noexcept {
    SharedOptional copy(other);
    swap(copy);
    return *this;
  }
  SharedOptional& operator=(SharedOptional&& other) noexcept {
    SharedOptional taken(std::move(other));
    swap(taken);
    return *this;
  }
  SharedOptional& operator=(std::nullopt_t) noexcept {
    reset();
    return *this;
  }
  SharedOptional& operator=(const T& value) { return *this = SharedOptional(value); }
  SharedOptional& operator=(T&& value) { return *this = SharedOptional(std::move(value)); }
  SharedOptional& operator=(const std::optional<T>& value) { return *this = SharedOptional(value); }
  SharedOptional& operator=(std::optional<T>&& value) { return *this = SharedOptional(std::move(value)); }

  void swap(SharedOptional& other) noexcept { std::swap(node_, other.node_); }

  bool has_value() const noexcept { return node_ != nullptr; }
  explicit operator bool() const noexcept { return node_ != nullptr; }

  // The value; the handle must hold one.
  const T& operator*() const& noexcept { return node_->value; }
  const T* operator->() const noexcept { return &node_->value; }
  const T& value() const& { return checked()->value; }
  T& operator*() & { return own()->value; }
  T* operator->() { return &own()->value; }
  T& value() & {
    checked();
    return own()->value;
  }
  T operator*() && { return take(); }
  T value() && {
    checked();
    return take();
  }

  template <class U>
  T value_or(U&& fallback) const& {
    return node_ ? node_->value : static_cast<T>(std::forward<U>(fallback));
  }

  void reset() noexcept { release(std::exchange(node_, nullptr)); }
  template <class... A>
  T& emplace(A&&... args) {
    reset();
    node_ = new Node(std::forward<A>(args)...);
    return node_->value;
  }

  std::optional<T> toOptional() const& { return node_ ? std::optional<T>(node_->value) : std::nullopt; }
  std::optional<T> toOptional() && { return node_ ? std::optional<T>(take()) : std::nullopt; }
  operator std::optional<T>() const& { return toOptional(); }
  operator std::optional<T>() && { return std::move(*this).toOptional(); }

  // Whether both handles share one node (then they are certainly equal).
  bool sharesWith(const SharedOptional& other) const noexcept { return node_ == other.node_; }

  friend bool operator==(const SharedOptional& a, const SharedOptional& b) {
    if (a.node_ == b.node_) return true;
    if (!a.node_ || !b.node_) return false;
    return a.node_->value == b.node_->value;
  }
  friend bool operator==(const SharedOptional& a, std::nullopt_t) noexcept { return !a.node_; }
  friend bool operator==(const SharedOptional& a, const std::optional<T>& b) {
    if (!a.node_ || !b) return !a.node_ && !b;
    return a.node_->value == *b;
  }
  friend bool operator==(const SharedOptional& a, const T& b) { return a.node_ && a.node_->value == b; }

private:
  static void retain(Node* node) noexcept {
    if (node) node->refs.fetch_add(1, std::memory_order_relaxed);
  }
  static void release(Node* node) noexcept {
    if (node && node->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete node;
  }
  const Node* checked() const {
    if (!node_) throw std::bad_optional_access();
    return node_;
  }
  // The node, made this handle's own first when it is shared.
  Node* own() {
    if (node_ && node_->refs.load(std::memory_order_acquire) != 1) {
      Node* copy = new Node(std::as_const(node_->value));
      release(std::exchange(node_, copy));
    }
    return node_;
  }
  // The value moved out when this handle is its only owner, copied otherwise.
  T take() {
    T out = node_->refs.load(std::memory_order_acquire) == 1 ? std::move(node_->value) : node_->value;
    reset();
    return out;
  }

  Node* node_ = nullptr;
};

} // namespace velmora
