#pragma once
// What the parts of the Markdown reader share while reading one text: its
// source lines, the caller's link resolver, the blocks read so far, whether
// the text carried structure, and the adaptations recorded.
// Internal to the Markdown reader.

#include "core/interchange/LinkResolver.h"
#include "core/model/Block.h"

#include <QString>
#include <QStringView>

#include <set>
#include <vector>

namespace velmora {

struct MarkdownReadState {
  // The prepared text's lines, viewing the text the reader was given.
  std::vector<QStringView> lines;
  LinkResolver resolveLink;
  std::vector<Block> blocks;
  bool structured = false;
  std::set<QString> adaptations;

  void record(QStringView adaptation) { adaptations.insert(adaptation.toString()); }
};

} // namespace velmora
