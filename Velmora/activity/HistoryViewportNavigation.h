#pragma once
// The two facts about the history rail that its date controls follow: the
// day at the rail's visible position and whether it shows its newest end.
// Scrolling writes the session without telling anyone; this small value is
// what it publishes, and only when one of the two changed.

#include <QObject>

#ifndef Q_MOC_RUN
#include "core/foundation/Timestamp.h"
#endif

#include <optional>

namespace velmora {

class HistoryViewportNavigation final : public QObject {
  Q_OBJECT
public:
  struct Value {
    std::optional<Timestamp> day;
    bool atLatest = true;
    friend bool operator==(const Value&, const Value&) = default;
  };

  using QObject::QObject;
  const Value& value() const { return value_; }
  // Publishes only a value that differs from the current one.
  void update(std::optional<Timestamp> day, bool atLatest);

Q_SIGNALS:
  void valueChanged();

private:
  Value value_;
};

} // namespace velmora
