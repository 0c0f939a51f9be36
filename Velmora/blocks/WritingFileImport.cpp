/*
 * Turns a batch of files into placeholder blocks and fills each one once its file has been copied.
 * Control runs from insert(), which puts the placeholders into the writing, through import(),
 * which queues a copy, to finishImport(), which comes back through the event loop and writes the
 * media to the store before redrawing the view. The block id ties these steps together, since the
 * view may close or show something else meanwhile. Imports from one temporary folder share a use
 * count, and the last to finish removes the folder.
 */
#include "Velmora/blocks/WritingFileImport.h"

#include "Velmora/blocks/WritingMediaCells.h"
#include "Velmora/blocks/WritingMediaLayout.h"
#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/editor/clipboard/EditorClipboard.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/ContentTransaction.h"
#include "Velmora/store/QueueFutures.h"

#include "core/foundation/Identifiers.h"
#include "core/model/Availability.h"
#include "core/model/TaskMetadata.h"
#include "core/model/WritingStructure.h"
#include "core/storage/TaskQueue.h"
#include "core/storage/WritingAssetStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>

#include <algorithm>

namespace velmora {

// The text spells out kBatchLimit, so the two must change together.
const QString WritingFileImport::kBatchNotice =
    QStringLiteral("Added the first 50 files. Add the remaining files in another batch.");

namespace {

// The folder sits beside the library file: a library at /a/notes.db copies into /a/Attachments.
WritingAssetStore attachmentsOf(const AppStore& store) {
  return WritingAssetStore(QFileInfo(store.file()).absoluteDir().filePath(QStringLiteral("Attachments")));
}

// The new id is what the finished copy later uses to find its block again.
Block placeholderBlock(BlockKind kind) {
  return Block::make(newIdentifier(), kind, QString());
}

void removeItem(const QString& path) {
  const QFileInfo info(path);
  // A link to a folder is removed as a link; going through it recursively would delete the files
  // it points to.
  if (info.isDir() && !info.isSymLink())
    QDir(path).removeRecursively();
  else
    QFile::remove(path);
}

} // namespace

WritingFileImport& WritingFileImport::of(AppStore& store) {
  // The store's child list serves as the registry, so an importer goes away with its store and no
  // table of them needs upkeep.
  if (auto* existing = store.findChild<WritingFileImport*>(QString(), Qt::FindDirectChildrenOnly)) return *existing;
  return *new WritingFileImport(store);
}

WritingFileImport::WritingFileImport(AppStore& store)
    : QObject(&store), store_(store), copies_(std::make_unique<TaskQueue>(1)) {}

WritingFileImport::~WritingFileImport() = default;

WritingFileType WritingFileImport::typeOf(const QString& path) {
  const QMimeDatabase database;
  QMimeType type = database.mimeTypeForFile(path, QMimeDatabase::MatchContent);
  // Bytes that match no known format yield the default type, and only then does the file name
  // decide.
  if (!type.isValid() || type.isDefault()) type = database.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
  WritingFileType result;
  // Names under inode/ describe things such as directories, not file contents, so they are
  // recorded as plain bytes.
  result.mimeType = type.isValid() && !type.isDefault() && !type.name().startsWith(u"inode/")
                        ? type.name()
                        : QStringLiteral("application/octet-stream");
  // A type also conforms through its ancestors, which catches formats whose own name lacks the
  // prefix.
  const auto conforms = [&](QStringView prefix) {
    if (type.name().startsWith(prefix)) return true;
    const QStringList parents = type.allAncestors();
    return std::any_of(parents.begin(), parents.end(), [&](const QString& name) { return name.startsWith(prefix); });
  };
  if (!type.isValid())
    result.kind = BlockKind::file;
  else if (conforms(u"image/"))
    result.kind = BlockKind::image;
  else if (conforms(u"video/"))
    result.kind = BlockKind::video;
  else if (conforms(u"audio/"))
    result.kind = BlockKind::audio;
  else if (type.inherits(QStringLiteral("application/pdf")))
    result.kind = BlockKind::pdf;
  else
    result.kind = BlockKind::file;
  return result;
}

bool WritingFileImport::insert(BlockTextView& view, const std::vector<QString>& files,
                               const std::optional<QString>& temporaryFolder) {
  BlockEditorCoordinator* editor = view.owner();
  // For the exits on which no import has taken charge of the folder.
  const auto dropFolder = [&] {
    if (temporaryFolder) removeItem(*temporaryFolder);
  };
  if (!editor || editor->taskEditing) {
    dropFolder();
    return false;
  }
  // Read-only, composing or showing stale content: placeholders would
  // overwrite newer writing, so nothing is inserted and nothing copied.
  if (!editor->canEditBlockControls() || files.empty()) {
    dropFolder();
    return true;
  }
  const std::size_t kept = std::min(files.size(), kBatchLimit);
  std::vector<Block> placeholders;
  placeholders.reserve(kept);
  // The kind chosen here is checked again when the copy ends, so it has to stay on the block until
  // then.
  for (std::size_t i = 0; i < kept; ++i) placeholders.push_back(placeholderBlock(typeOf(files[i]).kind));

  // Taken before any change: it locates the table and is handed to persist() as the earlier state.
  const std::vector<Block> before = editor->lastBlocks();
  const std::optional<QString> current = editor->currentID();
  const auto table =
      current ? std::find_if(before.begin(), before.end(), [&](const Block& block) { return block.id == *current; })
              : before.end();
  if (table != before.end() && table->kind == BlockKind::table) {
    std::vector<Block> blocks = before;
    // An iterator into `before` is not valid for the copy, so the position is carried over as an
    // index: a table at 2 puts the files from 3 on.
    const auto after = blocks.begin() + (table - before.begin()) + 1;
    blocks.insert(after, placeholders.begin(), placeholders.end());
    // Keeps the writing from ending in an embedded block by adding an empty paragraph after it.
    if (isEmbedded(blocks.back().kind)) blocks.push_back(Block::make(newIdentifier(), BlockKind::paragraph, QString()));
    blocks = WritingStructure::retainingFoldedContent(std::move(blocks), before, editor->collapsedBlocks());
    AppStore& store = editor->store();
    blocks = preservingTaskMetadata(store.archive().collection, std::move(blocks), store.clock().now(), true);
    // The store is written only when the editor accepted the new blocks.
    if (editor->render(blocks, true, {}, true))
      editor->persist(blocks, before, QStringLiteral("Add files after table"), false);
  } else {
    view.clipboard().pasteBlocks(placeholders, false, false);
  }

  WritingFileImport& imports = of(editor->store());
  int started = 0;
  for (std::size_t i = 0; i < kept; ++i) {
    const QString& id = placeholders[i].id;
    const std::vector<Block>& shown = editor->lastBlocks();
    // A placeholder that did not reach the writing gets no import, as its copy would have no block
    // to go to.
    if (std::none_of(shown.begin(), shown.end(), [&](const Block& block) { return block.id == id; })) continue;
    imports.import(view, files[i], id, temporaryFolder);
    ++started;
  }
  // Once an import has started, the folder is left to finishCleanup().
  if (started == 0) dropFolder();
  if (files.size() > kBatchLimit) editor->store().updateInterface([](InterfaceState& ui) { ui.notice = kBatchNotice; });
  return true;
}

void WritingFileImport::import(BlockTextView& view, const QString& file, const QString& blockID,
                               const std::optional<QString>& cleanup) {
  BlockEditorCoordinator* editor = view.owner();
  if (!editor || &editor->store() != &store_) {
    finishCleanup(cleanup);
    return;
  }
  // Counted before the copy starts. Results arrive on a later turn of the event loop, so the whole
  // batch is counted before the first one finishes.
  if (cleanup) ++folderUses_[*cleanup];
  const QString name = QFileInfo(file).fileName();
  pending_.insert(blockID, name);
  WritingMediaCells* cells = WritingMediaCells::of(view.document());
  if (cells) cells->setStatus(blockID, writingMediaTexts::adding(name));
  view.viewport()->update();

  const WritingFileType type = typeOf(file);
  const std::vector<Block>& shown = editor->lastBlocks();
  const auto placeholder =
      std::find_if(shown.begin(), shown.end(), [&](const Block& block) { return block.id == blockID; });
  // The block's own kind wins over the file's type, because finishImport() compares the stored
  // block with this value.
  const BlockKind kind = placeholder != shown.end() ? placeholder->kind : type.kind;

  // Both become null if their object is destroyed during the copy; the result is still stored
  // then.
  QPointer<BlockTextView> viewHandle(&view);
  QPointer<WritingMediaCells> cellsHandle(cells);
  // The result comes on a later turn of the event loop, also when the copy
  // is done before the receiver is attached.
  copy(file, type.mimeType)
      .then(this, [this, viewHandle, cellsHandle, blockID, kind,
                   cleanup](const std::expected<WritingMedia, WritingAssetError>& result) {
        finishImport(result, viewHandle, cellsHandle, blockID, kind, cleanup);
      });
}

void WritingFileImport::finishImport(const std::expected<WritingMedia, WritingAssetError>& copied,
                                     const QPointer<BlockTextView>& viewHandle,
                                     const QPointer<WritingMediaCells>& cellsHandle, const QString& blockID,
                                     BlockKind kind, const std::optional<QString>& cleanup) {
  const Collection& library = store_.archive().collection;
  const bool available = isAvailable(library, ContentRef::block(blockID));
  if (!copied) {
    store_.updateInterface([&](InterfaceState& ui) { ui.notice = copied.error().description(); });
  } else if (available && !store_.readOnly()) {
    // Only the placeholder takes the file: a block that changed kind
    // or got media meanwhile keeps what it has.
    const Block* stored = library.blocks.find(blockID);
    // All three tests guard against edits made during the copy: a block deleted, turned into
    // another kind or already given media is left alone.
    if (stored && stored->kind == kind && !stored->media) {
      ContentTransaction transaction;
      transaction.label = QStringLiteral("Add file");
      transaction.changesWriting = true;
      commitContentChange(store_, transaction, [&](Collection& next) {
        if (const Block* block = next.blocks.find(blockID)) {
          Block updated = *block;
          updated.media = *copied;
          next.blocks.set(blockID, std::move(updated));
        }
      });
    }
  }
  // Reached after success, failure and a skipped write alike, so the folder's count always goes
  // down.
  finishCleanup(cleanup);
  pending_.remove(blockID);
  if (cellsHandle) cellsHandle->setStatus(blockID, std::nullopt);
  BlockEditorCoordinator* shownIn = viewHandle ? viewHandle->owner() : nullptr;
  // The view may be gone or show another library by now; the store is already up to date, so only
  // the redraw is skipped.
  if (!shownIn || &shownIn->store() != &store_) return;
  std::vector<Block> blocks = shownIn->lastBlocks();
  const auto shownBlock =
      std::find_if(blocks.begin(), blocks.end(), [&](const Block& block) { return block.id == blockID; });
  if (shownBlock == blocks.end()) return;
  // Looked up again, since the commit above may have changed the block. Only this entry of the
  // shown list is replaced.
  if (const Block* current = store_.archive().collection.blocks.find(blockID);
      current && isAvailable(store_.archive().collection, ContentRef::block(blockID)))
    *shownBlock = *current;
  shownIn->render(std::move(blocks), true, {blockID}, false);
  if (viewHandle) viewHandle->viewport()->update();
}

Pending<std::expected<WritingMedia, WritingAssetError>> WritingFileImport::copy(const QString& file,
                                                                                const QString& mimeType) {
  // The task captures its values by copy and so uses no member of this object while it runs on the
  // queue.
  return runOnQueue(*copies_,
                    [assets = attachmentsOf(store_), file, mimeType] { return assets.importFile(file, mimeType); });
}

void WritingFileImport::finishCleanup(const std::optional<QString>& cleanup) {
  if (!cleanup) return;
  auto uses = folderUses_.find(*cleanup);
  // With three files from one folder the count goes 3, 2, 1 and the folder stays; the third finish
  // brings it to 0 and removes it. A folder without an entry is removed at once.
  if (uses != folderUses_.end() && --*uses > 0) return;
  if (uses != folderUses_.end()) folderUses_.erase(uses);
  removeItem(*cleanup);
}

} // namespace velmora
