#include "Velmora/store/SharedSpelling.h"

#include "Velmora/store/QueueFutures.h"

namespace velmora {

SharedSpelling::SharedSpelling(Loader loader) : loader_(std::move(loader)) {}

// The thread, the last member, goes first: it finishes the load under way
// before anything else goes, and the load holds only its own copy of the
// loader.
SharedSpelling::~SharedSpelling() = default;

void SharedSpelling::load() {
  if (state_ != State::idle) return;
  state_ = State::loading;
  thread_ = std::make_unique<TaskQueue>(1);
  runOnQueue(*thread_, [loader = loader_] {
    return loader ? std::shared_ptr<SpellChecker>(loader()) : std::shared_ptr<SpellChecker>();
  }).then(this, [this](const std::shared_ptr<SpellChecker>& checker) {
    checker_ = checker;
    state_ = State::loaded;
    Q_EMIT ready();
  });
}

} // namespace velmora
