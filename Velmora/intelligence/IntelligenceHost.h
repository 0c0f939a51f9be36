#pragma once
// What the intelligence object needs of the application around it: the
// library value, how many thoughts are live, the folder beside the library
// where its files go, and whom to tell when a key comes into or out of use.
// StoreIntelligenceHost answers from the app store; tests answer themselves.

#include "core/model/Collection.h"

#include <QString>

#include <cstdint>

namespace velmora {

class AppStore;

class IntelligenceHost {
public:
  virtual ~IntelligenceHost() = default;
  virtual Collection library() const = 0;
  virtual int liveThoughtCount() const = 0;
  virtual QString libraryFolder() const = 0;
  // Every assignment of `configured`, changed or not.
  virtual void configuredAssigned() {}
  // Suggested titles change nothing while this holds.
  virtual bool readOnly() const { return false; }
  // A changed library value taken as it is (no undo step, no activity
  // event), then saved in due course.
  virtual void assignLibrary(Collection /*library*/) {}
  // What canvas readings compare their batches with.
  virtual std::int64_t canvasWritingRevision() const { return 0; }
  // The index starts over because the library was replaced (a restored
  // backup): what was found for the old library goes as well.
  virtual void indexReset() {}
};

class StoreIntelligenceHost final : public IntelligenceHost {
public:
  explicit StoreIntelligenceHost(AppStore& store) : store_(store) {}
  Collection library() const override;
  int liveThoughtCount() const override;
  QString libraryFolder() const override;
  // Workspace discovery looks again once a key comes or goes.
  void configuredAssigned() override;
  bool readOnly() const override;
  void assignLibrary(Collection library) override;
  std::int64_t canvasWritingRevision() const override;

private:
  AppStore& store_;
};

} // namespace velmora
