#pragma once
// A preview cache whose thumbnail jobs wait for the test: each job is kept
// with its promise until `answerJobs` answers every open one. Attachments
// live in a folder of the test's own, on a manual clock.

#include "Velmora/blocks/WritingPreviewCache.h"

#include "core/foundation/Pending.h"
#include "core/foundation/Timestamp.h"
#include "core/storage/WritingAssetStore.h"

#include "tests/Velmora/store/StoreTestSupport.h"

#include <QImage>
#include <QTemporaryDir>

#include <list>
#include <vector>

namespace velmora::testing {

struct HeldPreviewJobs {
  // Answers every job started so far with `image`.
  void answerJobs(const QImage& image) {
    for (auto& promise : promises)
      if (!promise.pending().isFinished()) {
        promise.fulfil(image);
      }
    drainEvents();
  }

  QTemporaryDir folder;
  WritingAssetStore assets{folder.filePath(u"Attachments"_qs)};
  ManualClock clock{Timestamp{5000}};
  std::vector<PreviewRequest> jobs;
  std::list<Promise<QImage>> promises;
  WritingPreviewCache previews{clock, [this](const PreviewRequest& request) {
                                 jobs.push_back(request);
                                 return promises.emplace_back().pending();
                               }};
};

} // namespace velmora::testing
