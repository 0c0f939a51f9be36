#pragma once
// Files pasted or dropped into the editor become media blocks at once and
// are copied into the library's attachment folder in the background.
//
// insert() makes one placeholder block per file (at most 50; the kind from
// the file's type: its content first, then its name), after the table when
// the caret is in one (its own undo step "Add files after table") or else as
// a paste at the caret, and then starts one import per placeholder that
// reached the writing. import() copies one file on the copy queue; when the
// copy is done the media goes on the placeholder as its own undo step "Add
// file" — only while the block is still available, the library writable,
// and the block still the placeholder (same kind, no media); otherwise the
// copied file stays in the folder unused. A failure's own words become the
// notice. While a copy runs, the block's cell reads "Adding <name>…".
//
// Nothing is inserted unless the editor may change its blocks now (editable,
// no input-method text, a writable library, current content), and a
// temporary folder given with the files is removed after its import, or at
// once when no import started. GUI thread only.

#ifndef Q_MOC_RUN
#include "core/foundation/Pending.h"
#include "core/model/BlockKind.h"
#include "core/storage/WritingAssetStore.h"

#include <expected>
#endif

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class AppStore;
class BlockTextView;
class WritingMediaCells;
class TaskQueue;

struct WritingFileType {
  BlockKind kind = BlockKind::file;
  QString mimeType;
};

class WritingFileImport final : public QObject {
  Q_OBJECT
public:
  static constexpr std::size_t kBatchLimit = 50;
  static const QString kBatchNotice;

  // The imports of one library, made on first use and owned by its store.
  static WritingFileImport& of(AppStore& store);
  ~WritingFileImport() override;

  // The block kind and media type a file is added as.
  static WritingFileType typeOf(const QString& path);

  // True when the files were taken (also when they were refused silently).
  static bool insert(BlockTextView& view, const std::vector<QString>& files,
                     const std::optional<QString>& temporaryFolder);
  // Copies `file` into the media of block `blockID`; `cleanup` is removed
  // afterwards.
  void import(BlockTextView& view, const QString& file, const QString& blockID, const std::optional<QString>& cleanup);

  // Copies one file into the library's attachment folder on the copy
  // queue; the future finishes on that queue.
  Pending<std::expected<WritingMedia, WritingAssetError>> copy(const QString& file, const QString& mimeType);

  // Block id → the name of the file being copied into it.
  const QHash<QString, QString>& pending() const { return pending_; }

private:
  explicit WritingFileImport(AppStore& store);
  void finishCleanup(const std::optional<QString>& cleanup);
  void finishImport(const std::expected<WritingMedia, WritingAssetError>& copied, const QPointer<BlockTextView>& view,
                    const QPointer<WritingMediaCells>& cells, const QString& blockID, BlockKind kind,
                    const std::optional<QString>& cleanup);

  AppStore& store_;
  std::unique_ptr<TaskQueue> copies_;
  QHash<QString, QString> pending_;
  // Imports still using a temporary folder, by folder.
  QHash<QString, int> folderUses_;
};

} // namespace velmora
