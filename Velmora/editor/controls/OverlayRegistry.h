#pragma once
// The controls of one overlay kind, keyed by block id (or by any string key
// an overlay makes up). A refresh first drops every control whose key left
// its list of wanted keys (the widget is deleted), then takes or makes the
// control of each wanted key. Controls stay in creation order, which is the
// order the registry is walked in.
//
// GUI thread only.

#include <QHash>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

namespace velmora {

template <class Control>
class OverlayRegistry {
public:
  OverlayRegistry() = default;
  OverlayRegistry(const OverlayRegistry&) = delete;
  OverlayRegistry& operator=(const OverlayRegistry&) = delete;
  ~OverlayRegistry() { clear(); }

  Control* find(const QString& key) const {
    const auto found = controls_.constFind(key);
    return found == controls_.constEnd() ? nullptr : found->data();
  }
  bool contains(const QString& key) const { return controls_.contains(key); }
  qsizetype size() const { return static_cast<qsizetype>(order_.size()); }
  bool isEmpty() const { return order_.empty(); }

  // The registered control, or a new one from `make` (registered here).
  Control& take(const QString& key, const std::function<Control*()>& make) {
    if (Control* known = find(key)) return *known;
    Control* made = make();
    controls_.insert(key, made);
    order_.push_back(key);
    return *made;
  }

  // Deletes every control whose key `wanted` rejects.
  template <class Wanted>
  void retain(const Wanted& wanted) {
    std::erase_if(order_, [&](const QString& key) {
      if (wanted(key)) return false;
      delete controls_.take(key).data();
      return true;
    });
  }

  void clear() {
    retain([](const QString&) { return false; });
  }

  // Each key and control, in creation order.
  template <class Visit>
  void forEach(const Visit& visit) const {
    for (const QString& key : order_)
      if (Control* control = find(key)) visit(key, *control);
  }
  const std::vector<QString>& keys() const { return order_; }

private:
  QHash<QString, QPointer<Control>> controls_;
  std::vector<QString> order_;
};

} // namespace velmora
