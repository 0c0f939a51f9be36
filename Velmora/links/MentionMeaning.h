#pragma once
// Thoughts related by meaning to what follows an "@", as the mention picker
// asks for them once typing pauses. The program supplies one over the model
// service; without it (or without a key) the picker lists text matches only.

#include "Velmora/pickers/SearchMatch.h"

#include <QFuture>
#include <QString>

#include <optional>
#include <vector>

namespace velmora {

class MentionMeaning {
public:
  virtual ~MentionMeaning() = default;
  // A key is in use; otherwise nothing is asked.
  virtual bool configured() const = 0;
  // Whole thoughts, best first, never `excluding`; nothing when the search
  // failed. Answered on the GUI thread.
  virtual QFuture<std::optional<std::vector<SearchMatch>>> search(const QString& query,
                                                                   const std::optional<QString>& excluding) = 0;
};

} // namespace velmora
