#pragma once
// The store's neighbours with a real intelligence object over a model test
// server, its key given at start; a test that needs more neighbours derives.

#include "Velmora/intelligence/Intelligence.h"
#include "Velmora/intelligence/IntelligenceHost.h"
#include "Velmora/intelligence/NetworkModelTransport.h"
#include "Velmora/store/StoreSeams.h"
#include "tests/support/QuietNeighbours.h"

#include "tests/Velmora/intelligence/ScriptedCredentials.h"
#include "tests/support/ModelTestServer.h"

#include <chrono>
#include <memory>

namespace velmora::testing {

class ServerIntelligenceNeighbours : public velmora::testing::QuietNeighbours {
public:
  ServerIntelligenceNeighbours(const ModelTestServer& server, DelayedCalls& delays)
      : endpoint_{server.base(), std::chrono::seconds(10)}, delays_(delays) {}
  std::unique_ptr<IntelligenceSeam> makeIntelligence(AppStore& store, CredentialLoader) override {
    auto made = std::make_unique<Intelligence>(
        IntelligenceEnvironment{
            std::make_unique<StoreIntelligenceHost>(store), transport_, endpoint_, credentials_, delays_, {}},
        [] { return std::optional<QString>(QStringLiteral("sk-test")); });
    intelligence = made.get();
    return made;
  }
  // The last one made, for the screens a test shows (the store holds it as
  // its seam).
  Intelligence* intelligence = nullptr;

private:
  NetworkModelTransport transport_;
  ModelEndpoint endpoint_;
  ScriptedCredentials credentials_;
  DelayedCalls& delays_;
};

} // namespace velmora::testing
