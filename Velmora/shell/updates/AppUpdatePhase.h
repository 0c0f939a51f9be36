#pragma once
// Where an update stands, as the update controls show it.

#include <QString>

namespace velmora {

struct AppUpdatePhase {
  enum class Kind { available, idle, checking, current, downloading, preparing, ready, installing, failed };

  Kind kind = Kind::idle;
  // The offered display version while available.
  QString version;

  static AppUpdatePhase available(QString version) { return {Kind::available, std::move(version)}; }
  static AppUpdatePhase of(Kind kind) { return {kind, {}}; }
  bool is(Kind other) const { return kind == other; }

  // An update is offered or under way.
  bool underWay() const {
    return kind == Kind::available || kind == Kind::downloading || kind == Kind::preparing || kind == Kind::ready ||
           kind == Kind::installing;
  }

  friend bool operator==(const AppUpdatePhase&, const AppUpdatePhase&) = default;
};

} // namespace velmora
