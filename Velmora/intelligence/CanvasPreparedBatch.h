#pragma once
// Everything a workspace canvas's cards need from the readings, worked out
// in one pass off the GUI thread: each card's blocks, its reading input and
// fingerprints (only for a thought long enough to be read), its title and
// preview, and which stored readings still fit it. Pure builders over the
// values they are given; a card whose blocks, purpose and exclusions did not
// change keeps its previous source, so its fingerprints are not hashed again.

#include "Velmora/canvas/CanvasPreviewContent.h"
#include "Velmora/intelligence/CancelToken.h"
#include "Velmora/intelligence/CanvasReadingInput.h"
#include "Velmora/intelligence/CanvasReadingRecords.h"
#include "core/model/Block.h"
#include "core/model/Collection.h"
#include "core/model/ContentRef.h"
#include "core/model/Workspace.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace velmora {

// Stored readings by reading key, in key order.
using CanvasReadingRecords = std::map<QString, CanvasReadingRecord>;

struct CanvasReadingSource {
  std::vector<Block> blocks;
  // Only for a thought that needs an overview; never with an existing
  // overview, its exclusions in ascending order.
  std::optional<CanvasReadingInput> input;
  // Empty without an input.
  QString fingerprint;
  QString bodyFingerprint;
  QString focusFingerprint;

  // The source and whether it was built anew (false: `previous` returned).
  static std::pair<CanvasReadingSource, bool> make(const ContentRef& ref, std::vector<Block> blocks,
                                                   const QString& purpose, const std::set<ContentRef>& rejected,
                                                   const CanvasReadingSource* previous);
  // The length test on passages: more than 6 non-blank ones, or more than
  // 560 characters of untrimmed text among the first 7 of them.
  static bool isLong(const std::vector<CanvasReadingPassage>& passages);

  friend bool operator==(const CanvasReadingSource&, const CanvasReadingSource&) = default;
};

struct CanvasPreparedCard {
  CanvasReadingSource source;
  std::optional<QString> title;
  CanvasPreviewContent preview;
  // The stored reading made for exactly the current input.
  std::optional<CanvasReadingRecord> record;
  // A stored answer whose focus still holds (the record's, or one whose
  // focus fingerprint matches).
  std::optional<CanvasReadingDecision> focus;
  // An overview made for the same writing, on any workspace.
  std::optional<QString> overview;

  friend bool operator==(const CanvasPreparedCard&, const CanvasPreparedCard&) = default;
};

using CanvasPreparedCards = std::map<ContentRef, CanvasPreparedCard>;

struct CanvasPreparedBatch {
  CanvasReadingRequest request;
  std::int64_t recordsRevision = 0;
  CanvasPreparedCards cards;
  int sourceBuildCount = 0;

  // The workspace's purpose: the title the person chose, else the readable
  // text of an available centre (its first 8000 characters), else nothing.
  // `fromTitle` tells which.
  static QString purpose(const Workspace& workspace, const Collection& library, bool* fromTitle = nullptr);

  // Nothing when `token` was cancelled before the last card.
  static std::optional<CanvasPreparedBatch> make(const CanvasReadingRequest& request, std::int64_t recordsRevision,
                                                 const Workspace& workspace, const Collection& library,
                                                 const CanvasReadingRecords& records,
                                                 const CanvasPreparedCards& previous, const CancelToken& token = {});
};

} // namespace velmora
