// velmora_generate_library <folder> <blocks>: writes the generated library of
// that many blocks (a tenth as many thoughts) to <folder>/collection.sqlite,
// so start-up and memory can be measured by hand with the real program opened
// on it. Refuses a folder that already holds a library.
#include "bench/support/LibraryGenerator.h"
#include "core/storage/Archive.h"
#include "core/storage/LibraryDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <cstdlib>

using namespace velmora;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: velmora_generate_library <folder> <blocks>\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  bool isNumber = false;
  const int blocks = QString::fromLocal8Bit(argv[2]).toInt(&isNumber);
  if (!isNumber || blocks < 10) {
    std::fprintf(stderr, "velmora_generate_library: <blocks> must be a whole number of at least 10\n");
    return 2;
  }
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "velmora_generate_library: cannot make the folder %s\n", argv[1]);
    return 1;
  }
  const QString path = QDir(folder).filePath(QStringLiteral("collection.sqlite"));
  if (QFileInfo::exists(path)) {
    std::fprintf(stderr, "velmora_generate_library: %s already holds a library\n", qPrintable(path));
    return 1;
  }

  LibraryShape shape;
  shape.blocks = blocks;
  shape.thoughts = blocks / 10;
  Archive archive;
  archive.collection = generateLibrary(shape);
  archive.session.focused = ContentRef::thought(generatedThoughtID(0));

  auto database = LibraryDatabase::open(path, true);
  if (!database) {
    std::fprintf(stderr, "velmora_generate_library: %s\n", qPrintable(database.error().message));
    return 1;
  }
  if (auto written = (*database)->write(archive); !written) {
    std::fprintf(stderr, "velmora_generate_library: %s\n", qPrintable(written.error().message));
    return 1;
  }
  std::printf("%s: %d thoughts, %d blocks, %lld connections\n", qPrintable(path), shape.thoughts, shape.blocks,
              static_cast<long long>(archive.collection.connections.size()));
  return 0;
}
