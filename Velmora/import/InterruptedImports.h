#pragma once
// What a Notion import that never finished leaves behind, and its removal.
//
// Before a commit copies the chosen pages' attachments into the library's
// "Attachments", it leaves a note beside the kept batches: "Notion
// Imports/.importing-<batch id>.json", listing the attachment files the copy
// will add (those the library's folder doesn't hold yet). The note goes when
// the commit ends well. When it fails, or the program is killed before it
// ends, the files it added and the batch folder it moved into "Notion
// Imports" are litter: nothing in the library refers to them.
//
// - note(): writes the note (0600, atomically). File work: off the GUI thread.
// - finished(): the commit installed its library; the note goes.
// - undo(): the commit failed; the listed files the library doesn't reference
//   go, then the note.
// - tidy(): at a start, for every note found: a batch the library holds (a
//   thought imported by it) finished and only its note goes; otherwise the
//   listed files the library doesn't reference and the batch's kept folder
//   go, then the note. Returns the batch ids tidied away (the imports that
//   didn't happen). Call only with a library that was read whole (never a
//   damaged one shown in part).

#include "core/import/NotionImportError.h"
#include "core/storage/Archive.h"
#include "core/storage/WritingMedia.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace velmora::interruptedImports {

QString notePath(const QString& libraryFile, const QString& batchID);

NotionOutcome<void> note(const QString& libraryFile, const QString& batchID, const std::vector<WritingMedia>& adding);
void finished(const QString& libraryFile, const QString& batchID);
void undo(const QString& libraryFile, const QString& batchID, const Archive& library);
QStringList tidy(const QString& libraryFile, const Archive& library);

// What the start after an import that never finished tells the user: its
// pages weren't added, and how to add them.
QString notFinishedNotice();

} // namespace velmora::interruptedImports
