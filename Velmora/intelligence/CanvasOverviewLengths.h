#pragma once
// Which thoughts are long enough to be read as an overview, kept from one
// question to the next. The answer of each thought is worked out once
// (CanvasReadingPolicy::needsOverview) and again only after its record, one
// of its blocks or their Trash state changed: each question first compares
// the library's thoughts, blocks and trashed blocks with the ones last seen,
// which costs nothing while they are the same trees and only what changed
// otherwise. A canvas of 500 cards then asks for all of them in one hashed
// look-up each. Not shared between threads: each owner keeps its own.

#include "core/model/Collection.h"
#include "core/model/ContentRef.h"

#include <QHash>
#include <QMultiHash>
#include <QString>

namespace velmora {

class CanvasOverviewLengths {
public:
  // Equal to CanvasReadingPolicy::needsOverview(ref, library).
  bool needsOverview(const ContentRef& ref, const Collection& library);

  // How many thoughts were worked out again (for tests and benchmarks).
  int computed() const { return computed_; }

private:
  void follow(const Collection& library);
  // `was`: the thought's record as last seen, whose blocks it listed.
  void forget(const QString& thoughtID, const Thought* was);
  void forgetOwnersOf(const QString& blockID);

  bool seen_ = false;
  Collection::Thoughts thoughts_;
  Collection::Blocks blocks_;
  Collection::TrashDates trash_;
  // The answer by thought id, and the thoughts listing each block.
  QHash<QString, bool> answers_;
  QMultiHash<QString, QString> listers_;
  int computed_ = 0;
};

} // namespace velmora
