#pragma once
// What one saved version holds, drawn for comparison in the review sheet:
// for writing, the block's kind, a preview of an attached image, PDF or
// video, the text (read-only) and the detail lines; for a deletion or an
// unreadable value, one sentence. Reads nothing from the store and changes
// nothing. A preview is asked of the program's thumbnail cache (made off the
// GUI thread, shared with the editor's media cells) only for a file stored on
// this computer; until it comes, and when there is none, the body says so.

#include "Velmora/controls/look/ControlPalette.h"

#ifndef Q_MOC_RUN
#include "Velmora/sync/SyncReviewContent.h"
#include "core/storage/WritingAssetStore.h"
#endif

#include <QWidget>

class QLabel;

namespace velmora {

class SyncVersionText;
class WritingPreviewCache;

class SyncVersionBody final : public QWidget {
  Q_OBJECT
public:
  static constexpr int kPreviewHeight = 200;

  SyncVersionBody(const SyncReviewContent& content, const WritingAssetStore& assets, WritingPreviewCache& previews,
                  Appearance appearance, QWidget* parent = nullptr);

  // The read-only text; null when the body shows none.
  SyncVersionText* text() const { return text_; }
  // The sentence, placeholder, or preview label; null when absent.
  QLabel* message() const { return message_; }
  QLabel* preview() const { return preview_; }
  // The symbol before the kind's name; null when the body shows no kind.
  QLabel* kindSymbol() const { return kindSymbol_; }
  const QStringList& detailLines() const { return details_; }

private:
  SyncVersionText* text_ = nullptr;
  QLabel* message_ = nullptr;
  QLabel* preview_ = nullptr;
  QLabel* kindSymbol_ = nullptr;
  QStringList details_;
};

} // namespace velmora
