#pragma once
// What one discovery request depends on: the workspace's context (what the
// canvas is about) and the writing of every thought outside the Trash (what
// could be suggested), summed up in one fingerprint. A request is made only
// when that fingerprint differs from the one its cached answer was made for.
//
// The fingerprint is SHA-256 (64 lower-case hex digits) of the context's
// fingerprint, a line feed, and one entry per thought not in the Trash in
// ascending id order, entries separated by a blank line: the thought's id, a
// line feed, and its present blocks each as "id\nplain text", joined by line
// feeds. So titles, dates, marks and kinds count only through plain text.
//
// Built on a worker from copies; abandoned between thoughts when the token
// is cancelled.

#include "Velmora/intelligence/CancelToken.h"

#include "core/model/Collection.h"

#include <QString>

#include <optional>

namespace velmora {

namespace WorkspaceDiscoveryDigest {

// Nothing when cancelled.
std::optional<QString> fingerprint(const QString& contextFingerprint, const Collection& library,
                                   const CancelToken& token = {});

} // namespace WorkspaceDiscoveryDigest

} // namespace velmora
