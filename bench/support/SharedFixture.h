#pragma once
// The one fixture of a benchmark executable: built on first use, so the
// smoke run of a benchmark that is filtered out pays nothing, and dropped by
// the benchmark's main before the application object goes.
#include <memory>

namespace velmora {

template <class Fixture>
std::unique_ptr<Fixture>& sharedBenchFixture() {
  static std::unique_ptr<Fixture> shared;
  return shared;
}

template <class Fixture>
Fixture& benchFixture() {
  std::unique_ptr<Fixture>& shared = sharedBenchFixture<Fixture>();
  if (!shared) shared = std::make_unique<Fixture>();
  return *shared;
}

} // namespace velmora
