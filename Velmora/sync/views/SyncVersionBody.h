#pragma once
// What one saved version holds, drawn for comparison in the review sheet:
// for writing, the block's kind, a preview of an attached image, the text
// (read-only) and the detail lines; for a deletion or an unreadable value,
// one sentence. Reads nothing from the store and changes nothing; an
// attachment preview is read on the sheet's own queue and dropped when the
// body went meanwhile.

#include "Velmora/control-look/ControlPalette.h"

#ifndef Q_MOC_RUN
#include "Velmora/sync/SyncReviewContent.h"
#include "core/storage/WritingAssetStore.h"
#endif

#include <QWidget>

class QLabel;

namespace velmora {

class SyncVersionText;
class TaskQueue;

class SyncVersionBody final : public QWidget {
  Q_OBJECT
public:
  SyncVersionBody(const SyncReviewContent& content, const WritingAssetStore& assets, TaskQueue& previews,
                  Appearance appearance, QWidget* parent = nullptr);

  // The read-only text; null when the body shows none.
  SyncVersionText* text() const { return text_; }
  // The sentence, placeholder, or preview label; null when absent.
  QLabel* message() const { return message_; }
  QLabel* preview() const { return preview_; }
  const QStringList& detailLines() const { return details_; }

private:
  SyncVersionText* text_ = nullptr;
  QLabel* message_ = nullptr;
  QLabel* preview_ = nullptr;
  QStringList details_;
};

} // namespace velmora
