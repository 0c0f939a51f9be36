/*
 * Records the attachments an import is about to add in a JSON file whose name carries the batch
 * id, and takes them back when the import didn't finish. The note has to be written before the
 * copy, because removal works only from its list. Undo and tidy share that removal, which spares
 * whatever the given library still references. Both delete the note last, so a removal cut short
 * can be repeated.
 */
#include "Velmora/import/InterruptedImports.h"

#include "Velmora/import/KeptBatches.h"
#include "Velmora/import/NotionImportController.h"

#include "core/foundation/JsonReader.h"
#include "core/foundation/JsonWriter.h"
#include "core/import/ImportFiles.h"
#include "core/storage/WritingAssetStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace velmora::interruptedImports {

namespace {

// The leading dot hides the note on Unix, so the listing in tidy has to ask for hidden files.
const QString kNotePrefix = QStringLiteral(".importing-");
const QString kNoteSuffix = QStringLiteral(".json");

// What a note holds: the attachments the commit adds, as media records.
struct Note {
  std::vector<WritingMedia> adding;
};

QString attachmentsBeside(const QString& libraryFile) {
  return QFileInfo(libraryFile).absoluteDir().filePath(QStringLiteral("Attachments"));
}

// An unreadable file and undecodable JSON both give none; callers then leave the attachments alone
// but still delete the note.
std::optional<Note> readNote(const QString& path) {
  auto bytes = ImportFiles::readWhole(path);
  if (!bytes) return std::nullopt;
  auto adding = decodeJson<std::vector<WritingMedia>>(QByteArrayView(*bytes));
  if (!adding) return std::nullopt;
  return Note{std::move(*adding)};
}

// The listed files no block, undo step or replica of the library names.
void removeUnreferenced(const QString& libraryFile, const std::vector<WritingMedia>& listed, const Archive& library) {
  QSet<QString> referenced;
  // Matching goes by asset id alone: one reference anywhere in the library keeps every listed file
  // with that id.
  for (const WritingMedia& media : referencedWritingMedia(library))
    if (media.assetID) referenced.insert(*media.assetID);
  const WritingAssetStore store(attachmentsBeside(libraryFile));
  for (const WritingMedia& media : listed) {
    if (!media.assetID || referenced.contains(*media.assetID)) continue;
    const std::optional<QString> path = store.path(media);
    if (!path) continue;
    (void)ImportFiles::removeFile(*path);
    // The asset's folder goes with its last file.
    QDir().rmdir(QFileInfo(*path).absolutePath());
  }
}

// One thought from the batch is enough to count the import as finished.
bool holdsBatch(const Archive& library, const QString& batchID) {
  bool held = false;
  library.collection.thoughts.forEach([&](const QString&, const Thought& thought) {
    if (!held && thought.importedSource && thought.importedSource->batchID == batchID) held = true;
  });
  return held;
}

} // namespace

QString notFinishedNotice() {
  return importControllerTexts::nothingAdded +
         QStringLiteral("The Notion import was stopped before it finished. Choose the export again to import its "
                        "pages.");
}

QString notePath(const QString& libraryFile, const QString& batchID) {
  return QDir(keptBatches::folderBeside(libraryFile)).filePath(kNotePrefix + batchID + kNoteSuffix);
}

NotionOutcome<void> note(const QString& libraryFile, const QString& batchID, const std::vector<WritingMedia>& adding) {
  // The first import may find no such folder yet, and the note is written before anything else
  // creates it.
  if (auto made = ImportFiles::makeFolders(keptBatches::folderBeside(libraryFile), 0700); !made)
    return std::unexpected(made.error());
  auto encoded = encodeJson(adding);
  if (!encoded) return std::unexpected(NotionSystemError{encoded.error().message, 0, notePath(libraryFile, batchID)});
  return ImportFiles::writeAtomically(notePath(libraryFile, batchID), *encoded, 0600);
}

void finished(const QString& libraryFile, const QString& batchID) {
  (void)ImportFiles::removeFile(notePath(libraryFile, batchID));
}

void undo(const QString& libraryFile, const QString& batchID, const Archive& library) {
  const QString path = notePath(libraryFile, batchID);
  if (const std::optional<Note> found = readNote(path)) removeUnreferenced(libraryFile, found->adding, library);
  (void)ImportFiles::removeFile(path);
}

QStringList tidy(const QString& libraryFile, const Archive& library) {
  QStringList tidied;
  const QDir kept(keptBatches::folderBeside(libraryFile));
  const QStringList notes =
      kept.entryList({kNotePrefix + QLatin1Char('*') + kNoteSuffix}, QDir::Files | QDir::Hidden, QDir::Name);
  for (const QString& name : notes) {
    // Takes the name apart as notePath built it: ".importing-b7.json" loses 11 characters in front
    // and 5 at the end, leaving "b7".
    const QString batchID = name.sliced(kNotePrefix.size()).chopped(kNoteSuffix.size());
    // ".importing-.json" matches the pattern too; its empty id would make the path below the
    // kept-batches folder itself, and removing that tree would take every kept batch along.
    if (batchID.isEmpty() || batchID.contains(QLatin1Char('/'))) continue;
    if (!holdsBatch(library, batchID)) {
      if (const std::optional<Note> found = readNote(kept.filePath(name)))
        removeUnreferenced(libraryFile, found->adding, library);
      (void)ImportFiles::removeTree(kept.filePath(batchID));
      // Reported even when the note couldn't be read or a removal failed.
      tidied << batchID;
    }
    (void)ImportFiles::removeFile(kept.filePath(name));
  }
  return tidied;
}

} // namespace velmora::interruptedImports
