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
// `error` is the sentence shown when the library opens read-only; it says
// what happened and names the file (the older "collection.json" when moving
// it failed), with the storage layer's own words in `errorDetail`. Usually
// the archive is then empty, but a library that can be read and not saved
// (a write-protected file or folder, a disk too full for the lock file)
// comes with everything it holds, and so does a damaged library, with what
// can be read of it and the records that couldn't be named in `error`. A
// file that held no library at all is set
// aside and a new library made, with a `notice` that says where the file
// went; the folder is claimed (locked, leftovers removed) before a new
// library is made. View-state records that couldn't be read fall back to
// their defaults with a `notice`, and `repaired` asks for a save that writes
// them again. So are paragraphs too long to lay out (ContentSize.h): split,
// told in the notice, and saved.
//
// readInBackground(): the same on a thread of its own; the future finishes
// on that thread (attach continuations with a context object).
//
// Either can be abandoned (the program ends while its library opens): once
// `abandoned` asks to stop, the reading stops within a batch of rows, nothing
// is written, moved or set aside, and the opening that comes back holds an
// empty library with `abandoned` set, to be dropped.

#include "core/foundation/Pending.h"
#include "core/foundation/Timestamp.h"
#include "core/storage/Archive.h"

#include <QString>

#include <optional>
#include <stop_token>

namespace velmora {

class LibraryDisk;

// The notice after `split` long paragraphs were split at opening.
QString longParagraphsSplitNotice(int split);

struct LibraryOpening {
  QString file;
  bool existed = false;
  Archive archive;
  std::optional<QString> error;
  // What happened, in a few words ("The disk is full"), above the sentence.
  std::optional<QString> errorHeadline;
  std::optional<QString> errorDetail;
  std::optional<QString> notice;
  bool repaired = false;
  // The reading was given up before it ended.
  bool abandoned = false;

  static QString defaultFolder();
  static LibraryOpening read(const std::optional<QString>& directory, LibraryDisk& disk, const Clock& clock,
                             std::stop_token abandoned = {});
  // `disk` and `clock` must outlive the reading.
  static Pending<LibraryOpening> readInBackground(std::optional<QString> directory, LibraryDisk& disk,
                                                  const Clock& clock, std::stop_token abandoned = {});
};

} // namespace velmora
