#pragma once
// "canvas-readings.json" beside the library: one JSON object from reading
// key to stored reading, compact. Its failures are silent: a missing file, or
// one with any record that does not decode, reads as no readings at all (the
// next write replaces it).

#include "Velmora/intelligence/CanvasPreparedBatch.h"
#include "core/model/Collection.h"

#include <QByteArray>
#include <QString>

namespace velmora::CanvasReadingsFile {

QString path(const QString& libraryFolder);

CanvasReadingRecords read(const QByteArray& bytes);
QByteArray write(const CanvasReadingRecords& records);
CanvasReadingRecords readFile(const QString& path);
// Written whole under a temporary name, then renamed into place.
bool writeFile(const QString& path, const CanvasReadingRecords& records);

// The records worth keeping: of a thought that exists and is not in the
// Trash, on a workspace that still exists (in the Trash or not).
CanvasReadingRecords pruned(CanvasReadingRecords records, const Collection& library);

} // namespace velmora::CanvasReadingsFile
