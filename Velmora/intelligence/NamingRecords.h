#pragma once
// What the naming passes last judged for each thought ("t:" and its id) and
// workspace ("w:" and its id): the writing judged, whole, and the title that
// came of it; thought records carry the version of the naming rules they
// were made under. Kept in "naming-context.json" beside the library: read
// once, written whole and atomically on a serial queue of its own (each
// write from a copy taken when it was asked for, so the last one asked wins).
// The file is a cache: a missing or damaged one (a single bad record is
// enough) starts from nothing, and write failures are silent.

#include "core/foundation/Pending.h"
#include "core/storage/TaskQueue.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace velmora {

struct NamingRecord {
  QString text;
  QString title;
  std::optional<std::int64_t> policyVersion;

  friend bool operator==(const NamingRecord&, const NamingRecord&) = default;
};

using NamingRecords = QHash<QString, NamingRecord>;

// Thought records made under today's rules carry this version.
inline constexpr std::int64_t namingPolicyVersion = 1;

namespace namingContext {

// Nothing when the document or any record in it cannot be read.
std::optional<NamingRecords> decode(const QByteArray& json);
QByteArray encode(const NamingRecords& records);

} // namespace namingContext

class NamingContextFile {
public:
  explicit NamingContextFile(QString file);
  // Waits for the writes already asked for.
  ~NamingContextFile();

  // The records in the file (empty when it is missing or damaged), read on
  // the queue; answered on that thread.
  Pending<NamingRecords> load();
  // Writes these records over the file.
  void save(NamingRecords records);

  const QString& file() const { return file_; }

private:
  QString file_;
  std::unique_ptr<TaskQueue> queue_;
};

} // namespace velmora
