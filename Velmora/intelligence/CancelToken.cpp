#include "Velmora/intelligence/CancelToken.h"

namespace velmora {

void CancelToken::cancel() const {
  if (state_->cancelled.exchange(true, std::memory_order_acq_rel)) return;
  // An action may register another or drop the last copy of the token.
  auto actions = std::move(state_->actions);
  state_->actions.clear();
  for (auto& action : actions) action();
}

void CancelToken::onCancel(std::function<void()> action) const {
  if (isCancelled()) {
    action();
    return;
  }
  state_->actions.push_back(std::move(action));
}

} // namespace velmora
