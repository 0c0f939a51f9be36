#pragma once
// Finding the next thought or workspace a naming pass has to ask about, from
// a library value and the records (pure, so the pass runs it on a worker and
// keeps the GUI thread for the decision and the library write).
//
// A thought is asked about when it is live, not imported, not titled by the
// user, has writing, and its writing (up to white space) or title moved from
// its record, or the record predates today's rules. A workspace is asked
// about when it is curated, not titled by hand, not in the Trash, its kept
// writing is longer than 25 characters and has no record or its words moved
// far enough from it.

#include "Velmora/intelligence/NamingRecords.h"
#include "Velmora/intelligence/NamingTextCache.h"

#include "core/model/Collection.h"

#include <QString>

#include <optional>
#include <vector>

namespace velmora::naming {

struct ThoughtCandidate {
  std::size_t position = 0; // in the pass's order
  QString thoughtID;
  QString text;  // whole, as judged
  QString title; // as it stood
  std::optional<QString> previousWriting;

  friend bool operator==(const ThoughtCandidate&, const ThoughtCandidate&) = default;
};

struct WorkspaceCandidate {
  std::size_t position = 0;
  QString workspaceID;
  QString namingText;
  QString title;

  friend bool operator==(const WorkspaceCandidate&, const WorkspaceCandidate&) = default;
};

// The pass's orders: live thoughts most recently opened first; workspaces
// in the library's own order.
std::vector<QString> thoughtOrder(const Collection& library);
std::vector<QString> workspaceOrder(const Collection& library);

// `texts`, when given, supplies the writing (brought up to `library` by the
// caller); otherwise every thought's writing is rendered.
std::optional<ThoughtCandidate> nextThought(const Collection& library, const std::vector<QString>& order,
                                            std::size_t from, const NamingRecords& records,
                                            NamingTextCache* texts = nullptr);
std::optional<WorkspaceCandidate> nextWorkspace(const Collection& library, const std::vector<QString>& order,
                                                std::size_t from, const NamingRecords& records);

} // namespace velmora::naming
