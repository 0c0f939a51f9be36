#pragma once
// A removal confirmation that answers as the test says and records what it
// was asked.
#include "Velmora/store/RemovalRules.h"

#include <functional>
#include <vector>

namespace velmora::testing {

class ScriptedRemoval final : public RemovalAlertPresenter {
public:
  bool confirm(const RemovalAlert& alert) override {
    shown.push_back(alert);
    if (meanwhile) meanwhile();
    return answer;
  }
  bool answer = true;
  std::function<void()> meanwhile;
  std::vector<RemovalAlert> shown;
};

} // namespace velmora::testing
