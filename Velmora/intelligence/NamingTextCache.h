#pragma once
// The rendered writing of each thought, kept from one naming pass to the
// next on the naming worker. Given a newer library value it forgets only
// what the change can have altered (thoughts whose record or blocks moved,
// found by diffing the persistent maps), and it never keeps the writing of a
// thought that shows other thoughts' titles; so a pass over a settled
// library costs a diff and a walk instead of rendering all writing, and
// gives exactly what rendering afresh gives. Worker thread only.

#include "core/model/Collection.h"
#include "core/model/Thought.h"

#include <QHash>
#include <QString>

#include <optional>

namespace velmora::naming {

class NamingTextCache {
public:
  // The library the next writing() calls read.
  void update(const Collection& library);
  // The thought's readable text in the library last given to update().
  QString writing(const Collection& library, const Thought& thought);
  // How many thoughts were rendered afresh since the last update (tests).
  int rendered() const { return rendered_; }

private:
  std::optional<Collection> library_;
  QHash<QString, QString> texts_;
  int rendered_ = 0;
};

} // namespace velmora::naming
