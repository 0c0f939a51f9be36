#pragma once
// One hit of a search over the library: what a result row shows and where
// it leads. The thought catalogue fills a thought's reference, title,
// excerpt, score and context; workspace hits carry a workspace id instead.

#include "core/model/ContentRef.h"

#include <QString>

#include <optional>

namespace velmora {

struct SearchMatch {
  std::optional<ContentRef> ref;
  std::optional<QString> workspaceID;
  QString title;
  QString preview;
  double score = 0;
  // The title shown is a preview of the content, not a real title.
  bool isContentPreview = false;
  std::optional<QString> passageID;
  std::optional<QString> context;
  // A thought hit of the local search whose passage and excerpt are still to
  // be found: a common word brings thousands of hits and a list shows a few,
  // so presentation finds them for the rows it makes whole.
  bool passagePending = false;

  // "t:<id>" or "b:<id>", else "w:" and the workspace id.
  QString id() const;
  // The second line: for a match with a workspace id, its context, else its
  // preview; for any other, the context and then the preview (left out for
  // a content preview) joined by " · ", empty parts left out.
  QString detail() const;

  friend bool operator==(const SearchMatch&, const SearchMatch&) = default;
};

} // namespace velmora
