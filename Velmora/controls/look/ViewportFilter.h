#pragma once
// One object's event filter on a viewport (or any widget it watches), for
// as long as both are whole. The filtering object holds it as its last
// member, so it goes first when the object starts tearing down: the filter
// is removed before any other member goes, and no event the viewport gets
// meanwhile (a child of it going, a leave) reaches a half-destroyed filter.
// When the viewport goes first, the filter is forgotten; when the view
// around the viewport says it is tearing down, `removeWhen` takes the
// filter out then, before the view's base classes send their last events.
// GUI thread only.

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace velmora {

class ViewportFilter final {
public:
  ViewportFilter() = default;
  ViewportFilter(QObject& filter, QWidget& viewport) { install(filter, viewport); }
  ~ViewportFilter() { remove(); }
  ViewportFilter(const ViewportFilter&) = delete;
  ViewportFilter& operator=(const ViewportFilter&) = delete;

  // Watches `viewport` with `filter`, after removing an earlier one.
  void install(QObject& filter, QWidget& viewport);
  // Takes the filter out now.
  void remove();
  // The filter goes when `sender` emits `signal`.
  template <typename Sender, typename Signal>
  void removeWhen(const Sender* sender, Signal signal) {
    if (!filter_) return;
    QObject::disconnect(teardown_);
    teardown_ = QObject::connect(sender, signal, filter_, [this] { remove(); });
  }

  // The viewport watched; none once removed or gone.
  QWidget* viewport() const { return viewport_; }
  bool watches(const QObject* watched) const { return watched && watched == viewport_.data(); }

private:
  QPointer<QObject> filter_;
  QPointer<QWidget> viewport_;
  QMetaObject::Connection teardown_;
};

} // namespace velmora
