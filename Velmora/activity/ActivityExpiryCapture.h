#pragma once
// The save preparation's share of the activity ledger: on the first save of
// each calendar day the ledger drops what is older than a year, before the
// sync capture (`inner`) runs on the result. The expiry keeps what it needs
// to know the next time without looking at every event (ActivityExpiration),
// and travels with the capture cache: each save works on a clone, which the
// store keeps when the save succeeded.
//
// prepare() runs on the save's capture queue; the clock and the zone source
// are read there and must be safe to read from it.

#include "Velmora/store/StoreSeams.h"

#include "core/activity/ActivityExpiration.h"
#include "core/activity/DayCalendar.h"

#include <memory>

namespace velmora {

class ActivityExpiryCapture final : public SyncCaptureSeam {
public:
  ActivityExpiryCapture(std::unique_ptr<SyncCaptureSeam> inner, const Clock& clock, const ZoneSource& zone);

  std::unique_ptr<SyncCaptureSeam> clone() const override;
  std::expected<Archive, SyncCaptureError> prepare(const Archive& archive) override;
  std::optional<CapturedActivity> capturedActivity() const override { return inner_->capturedActivity(); }

  const ActivityExpiration& expiration() const { return expiration_; }

private:
  std::unique_ptr<SyncCaptureSeam> inner_;
  const Clock& clock_;
  const ZoneSource& zone_;
  ActivityExpiration expiration_;
};

} // namespace velmora
