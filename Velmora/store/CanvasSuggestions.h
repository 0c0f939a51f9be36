#pragma once
// Suggestion cards on the open workspace: placing what discovery found (no
// undo step), dropping suggestions that are no longer eligible, and the
// user's "Decline suggestion" and "Dismiss preview" (undoable, remembered in
// `declined` and `excluded`, never marking the workspace as shaped).
// Refusals are silent. GUI thread only.

#include "core/model/ContentRef.h"
#include "core/model/SuggestionEvidence.h"

#include <QString>

#include <optional>
#include <vector>

namespace velmora {

class AppStore;

struct Suggestion {
  ContentRef ref;
  QString reason;
  std::optional<SuggestionEvidence> evidence;

  friend bool operator==(const Suggestion&, const Suggestion&) = default;
};

inline const QString kSuggestionDeclinedNotice =
    QStringLiteral("Suggestion declined for this context. You can undo this.");
inline const QString kPreviewDismissedNotice =
    QStringLiteral("Preview dismissed. Your writing and connections are unchanged. You can undo this.");

// Looks at the first five suggestions only, placing the eligible ones in
// rows of three above the canvas origin; answers the references placed.
// With `reveal` the camera centres on the first one, which is selected.
std::vector<ContentRef> presentSuggestions(AppStore& store, const std::vector<Suggestion>& suggestions, bool reveal);

// Drops suggestion cards no longer eligible (writable library only) and a
// card selection whose card left the open workspace.
void reconcileSuggestions(AppStore& store);

void declineSuggestion(AppStore& store, const ContentRef& ref);
// A suggestion is declined; a preview card is dismissed; a kept card stays.
void dismissPreview(AppStore& store, const ContentRef& ref);

} // namespace velmora
