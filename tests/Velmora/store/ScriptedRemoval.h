#pragma once
// A removal confirmation that answers as the test says, at once, and records
// what it was asked.
#include "Velmora/store/RemovalRules.h"

#include <functional>
#include <vector>

namespace velmora::testing {

class ScriptedRemoval final : public RemovalAlertPresenter {
public:
  void confirm(const RemovalAlert& alert, std::function<void(bool)> answered) override {
    shown.push_back(alert);
    if (meanwhile) meanwhile();
    answered(answer);
  }
  bool answer = true;
  std::function<void()> meanwhile;
  std::vector<RemovalAlert> shown;
};

} // namespace velmora::testing
