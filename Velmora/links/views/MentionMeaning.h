#pragma once
// Thoughts related by meaning to what follows an "@", as the mention picker
// asks for them once typing pauses. The program supplies one over the model
// service; without it (or without a key) the picker lists text matches only.

#include "Velmora/pickers/SearchMatch.h"
#include "core/foundation/Pending.h"

#include <QObject>
#include <QString>

#include <expected>
#include <functional>
#include <vector>

namespace velmora {

// Why a search by meaning found nothing: the service refused or could not
// be reached. The picker then says that meaning search is unavailable.
struct MentionMeaningFailure {
  QString message;
};
using MentionMeaningResult = std::expected<std::vector<SearchMatch>, MentionMeaningFailure>;

class MentionMeaning {
public:
  virtual ~MentionMeaning() = default;
  // A key is in use; otherwise nothing is asked.
  virtual bool configured() const = 0;
  // The saved key is still being read; the picker lists text matches and
  // says that meaning search comes back shortly.
  virtual bool restoring() const { return false; }
  // A key is in use and the library is still being indexed.
  virtual bool preparing() const { return false; }
  // Calls `moved` on the GUI thread each time the key's state changes from
  // what it was at the call (a restore ending, a key connected or removed),
  // until `context` goes. The picker then searches again.
  virtual void watchKey(QObject* context, std::function<void()> moved) {
    (void)context;
    (void)moved;
  }
  // Whole thoughts, best first, never `excluding`; or why the search
  // failed. Answered on the GUI thread.
  virtual Pending<MentionMeaningResult> search(const QString& query, const std::optional<QString>& excluding) = 0;
};

} // namespace velmora
