#pragma once
// The context labels of a short list of thoughts (a sidebar's recent rows),
// followed from one library value to the next at the cost of what changed.
//
// DestinationContexts::buildFor reads every thought's title to find those
// sharing a listed thought's title key. Here that walk is made once; after
// it, the members of each listed key's group are kept and a change of the
// thoughts map moves only the changed thoughts between groups. A thought
// newly listed, or a listed one whose title changed, needs the members of
// its new key: a tally of every counted thought's key hash says when no
// other thought can have it (the usual case: few titles are shared), and
// only when one may are the titles read again. The workspaces' labels are
// made again only when the workspaces change, and never read the thoughts.
//
// follow() gives exactly the labels buildFor(listed, library, false, dates)
// gives. A value of one thread; it keeps the last thoughts map it saw.

#include "Velmora/store/DestinationContexts.h"

#include "core/model/Collection.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace velmora {

class ListedContexts {
public:
  explicit ListedContexts(ContextDateStyle dates = {});

  // The labels of `listed` and of the library's saved workspaces.
  const DestinationContexts& follow(const Collection& library, const QSet<QString>& listed);

  // How many times every thought's title was read; for tests.
  int walks() const { return walks_; }

private:
  // The thoughts of one listed title key, their labels, and whether those
  // are to be made again.
  struct Group {
    std::vector<QString> members;
    QHash<QString, QString> labels;
    bool stale = true;
  };

  // Reads every title: the members of `keys`' groups, and the tally when
  // `tallying`.
  void walk(const Collection& library, const QSet<QString>& keys, bool tallying);
  // Moves the thoughts whose labels may read otherwise between groups and in
  // the tally; whether any moved.
  bool followThoughts(const Collection::Thoughts& before, const Collection::Thoughts& after);
  // The groups of the listed thoughts' keys; whether the groups changed.
  bool relist(const Collection& library, const QSet<QString>& listed);
  void relabel(const Collection& library);

  ContextDateStyle dates_;
  std::optional<Collection::Thoughts> thoughts_;
  std::optional<Collection::Workspaces> workspaces_;
  QSet<QString> listed_;
  // Hashes of the title keys of every thought not in the Trash with a
  // non-empty key, in no order: counting one costs a pass over 4 bytes a
  // thought, and a change replaces one entry.
  std::vector<std::uint32_t> tally_;
  QHash<QString, Group> groups_;
  DestinationContexts contexts_;
  int walks_ = 0;
};

} // namespace velmora
