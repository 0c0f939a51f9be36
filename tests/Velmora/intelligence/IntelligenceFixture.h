#pragma once
// An intelligence object over a test server, a scripted secret store,
// manual timers and a library the test holds.

#include "Velmora/intelligence/Intelligence.h"
#include "Velmora/intelligence/IntelligenceHost.h"
#include "Velmora/intelligence/NetworkModelTransport.h"

#include "tests/Velmora/intelligence/IntelligenceTestSupport.h"
#include "tests/Velmora/intelligence/ScriptedCredentials.h"
#include "tests/support/ModelTestServer.h"

#include "core/model/Thought.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace velmora::testing {

class TestHost final : public IntelligenceHost {
public:
  explicit TestHost(QString folder) : folder_(std::move(folder)) {}
  Collection library() const override {
    if (onLibraryRead) onLibraryRead();
    return collection;
  }
  int liveThoughtCount() const override {
    int live = 0;
    for (const auto& [id, thought] : collection.thoughts) live += thought.trashed ? 0 : 1;
    return live;
  }
  QString libraryFolder() const override { return folder_; }
  void configuredAssigned() override { ++configuredAssignments; }
  bool readOnly() const override { return readOnlyLibrary; }
  void assignLibrary(Collection library) override {
    collection = std::move(library);
    ++assignments;
  }

  Collection collection;
  int configuredAssignments = 0;
  bool readOnlyLibrary = false;
  int assignments = 0;
  // Runs on every read of the library (a test's way to change it meanwhile).
  std::function<void()> onLibraryRead;

private:
  QString folder_;
};

struct IntelligenceFixture {
  QTemporaryDir folder;
  ModelTestServer server;
  NetworkModelTransport transport;
  ScriptedCredentials credentials;
  ManualDelayedCalls delays;
  TestHost* host = nullptr;
  // Every status the object showed, in order (declared before the object,
  // which outlives it).
  QStringList statuses;
  std::unique_ptr<Intelligence> object;

  // Makes the object and lets its start-up restore run.
  void start() {
    auto ownHost = std::make_unique<TestHost>(folder.path());
    host = ownHost.get();
    object = std::make_unique<Intelligence>(
        IntelligenceEnvironment{std::move(ownHost), transport, ModelEndpoint{server.base(), std::chrono::seconds(10)},
                                credentials, delays, IntelligenceTiming{}});
    QObject::connect(object.get(), &Intelligence::changed, object.get(), [this] {
      if (statuses.isEmpty() || statuses.back() != object->status()) statuses << object->status();
    });
    if (credentials.holdLoads)
      runUntil([&] { return credentials.loads > 0; });
    else
      runUntil([&] { return object->credentialStatus().state != CredentialState::restoring; });
  }

  Intelligence& intelligence() { return *object; }
};

} // namespace velmora::testing
