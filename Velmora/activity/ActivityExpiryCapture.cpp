/*
 * Runs the daily expiry on a copy of the archive and hands that to the wrapped capture, so the
 * caller's archive keeps its old events.
 */
#include "Velmora/activity/ActivityExpiryCapture.h"

namespace velmora {

ActivityExpiryCapture::ActivityExpiryCapture(std::unique_ptr<SyncCaptureSeam> inner, const Clock& clock,
                                             const ZoneSource& zone)
    : inner_(std::move(inner)), clock_(clock), zone_(zone) {}

std::unique_ptr<SyncCaptureSeam> ActivityExpiryCapture::clone() const {
  auto copy = std::make_unique<ActivityExpiryCapture>(inner_->clone(), clock_, zone_);
  // The clone takes over what the expiry remembers; a fresh one would not know about today's run.
  copy->expiration_ = expiration_;
  return copy;
}

std::expected<Archive, SyncCaptureError> ActivityExpiryCapture::prepare(const Archive& archive) {
  if (!archive.activity) return inner_->prepare(archive);
  Archive expired = archive;
  expiration_.expireOncePerDay(*expired.activity, clock_.now(), zone_.calendar());
  return inner_->prepare(expired);
}

} // namespace velmora
