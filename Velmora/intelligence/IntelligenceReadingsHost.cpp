/*
 * Gives canvas readings one view over two objects: the host answers for the library, its writing
 * revision and the read-only state, the intelligence object for whether it is configured. Nothing
 * is cached, so each question gets the current answer.
 */
#include "Velmora/intelligence/IntelligenceReadingsHost.h"

#include "Velmora/intelligence/Intelligence.h"
#include "Velmora/intelligence/IntelligenceHost.h"

namespace velmora {

namespace readings_host {

class Adapter final : public CanvasReadingsHost {
public:
  Adapter(const Intelligence& intelligence, const IntelligenceHost& host) : intelligence_(intelligence), host_(host) {}
  Collection library() const override { return host_.library(); }
  std::int64_t canvasWritingRevision() const override { return host_.canvasWritingRevision(); }
  bool readOnly() const override { return host_.readOnly(); }
  bool configured() const override { return intelligence_.configured(); }

private:
  // Both references are borrowed, so the two objects must outlive the adapter.
  const Intelligence& intelligence_;
  const IntelligenceHost& host_;
};

} // namespace readings_host

std::unique_ptr<CanvasReadingsHost> makeCanvasReadingsHost(const Intelligence& intelligence,
                                                           const IntelligenceHost& host) {
  return std::make_unique<readings_host::Adapter>(intelligence, host);
}

} // namespace velmora
