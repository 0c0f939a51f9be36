#pragma once
// Whether a PDF's page tree can be walked to an end, as far as the file's
// bytes show it: no node lists itself or one above it among its /Kids, and
// no path from the top is deeper than kMaxDepth. Qt's PDF library walks
// such a tree without end (a 330-byte file whose /Pages lists itself spins
// the thread that loads it for ever), so a file that fails here is never
// handed to it: its preview and its viewer say it can't be shown.
//
// Every definition of an object counts (an update appended to the file may
// define it again), kids found in compressed object streams too (those small
// enough to inflate within a preview's memory; a larger one is not read), and a
// /Kids array inside a dictionary nested in an object counts for that
// object: a file is refused when any reading of it could loop.

#include <QByteArrayView>
#include <QString>

namespace velmora::PdfPageTree {

inline constexpr int kMaxDepth = 256;

bool walkable(QByteArrayView pdf);
// The file's bytes; false when it can't be read.
bool walkableFile(const QString& path);

} // namespace velmora::PdfPageTree
