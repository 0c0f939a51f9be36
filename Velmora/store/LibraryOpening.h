#pragma once
// The one reading of the library at launch: where the library file is,
// whether a library existed, the value read (or a new or empty one) and the
// text of a failure. Reading never throws: a failure travels in `error`, and
// the store built from it opens read-only over an empty library.
//
// read(): the library folder is the given one, else "Orvane" in the user's
// XDG data folder (not created here). An existing "collection.sqlite" is
// read (an older "collection.json" beside it is then never looked at);
// otherwise an existing "collection.json" is migrated into a new database;
// otherwise a new library is made in memory, with one thought holding one
// empty paragraph, focused in the session, and nothing is written.
// `existed` is false only for that new library; `file` is the database path
// in every outcome.
//
// readInBackground(): the same on a thread of its own; the future finishes
// on that thread (attach continuations with a context object).

#include "core/foundation/Timestamp.h"
#include "core/storage/Archive.h"

#include <QFuture>
#include <QString>

#include <optional>

namespace velmora {

class LibraryDisk;

struct LibraryOpening {
  QString file;
  bool existed = false;
  Archive archive;
  std::optional<QString> error;

  static QString defaultFolder();
  static LibraryOpening read(const std::optional<QString>& directory, LibraryDisk& disk, const Clock& clock);
  // `disk` and `clock` must outlive the reading.
  static QFuture<LibraryOpening> readInBackground(std::optional<QString> directory, LibraryDisk& disk,
                                                  const Clock& clock);
};

} // namespace velmora
