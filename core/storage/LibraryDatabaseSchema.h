#pragma once
// The layout of a library database file: its one table, the connection
// settings, the SQL the reader and writer run, the section names and the
// records the database keeps in its "meta" section.
//
// Every row is one record of the archive: (section, id) → the record's JSON
// as a blob, never empty. The section names and "meta" ids below are the
// whole vocabulary: a row outside it makes a read fail.

#include "core/foundation/JsonCodingFwd.h"
#include "core/sync/SyncReplica.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>

namespace velmora::schema {

inline constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS archive_records (section TEXT NOT NULL, id TEXT NOT NULL, value BLOB NOT NULL, "
    "PRIMARY KEY(section,id)) WITHOUT ROWID";
inline constexpr const char* kSynchronous = "PRAGMA synchronous=FULL";
inline constexpr const char* kCacheSize = "PRAGMA cache_size=-4096";
inline constexpr const char* kDataVersion = "PRAGMA data_version";
inline constexpr int kBusyTimeoutMs = 3000;

inline constexpr const char* kSelectAll = "SELECT section,id,value FROM archive_records ORDER BY section,id";
inline constexpr const char* kUpsert =
    "INSERT INTO archive_records(section,id,value) VALUES (?,?,?) ON CONFLICT(section,id) DO UPDATE SET "
    "value=excluded.value";
inline constexpr const char* kDelete = "DELETE FROM archive_records WHERE section=? AND id=?";
inline constexpr const char* kDeleteAll = "DELETE FROM archive_records";

// The 16 sections.
inline constexpr std::string_view kMeta = "meta";
inline constexpr std::string_view kThoughts = "thoughts";
inline constexpr std::string_view kBlocks = "blocks";
inline constexpr std::string_view kWorkspaces = "workspaces";
inline constexpr std::string_view kConnections = "connections";
inline constexpr std::string_view kTrash = "trash";
inline constexpr std::string_view kLocations = "locations";
inline constexpr std::string_view kHistory = "history";
inline constexpr std::string_view kActivity = "activity";
inline constexpr std::string_view kSyncRecords = "sync-records";
inline constexpr std::string_view kSyncBaseline = "sync-baseline";
inline constexpr std::string_view kSyncPreferred = "sync-preferred";
inline constexpr std::string_view kSyncPending = "sync-pending";
inline constexpr std::string_view kActivitySyncRecords = "activity-sync-records";
inline constexpr std::string_view kActivitySyncBaseline = "activity-sync-baseline";
inline constexpr std::string_view kActivitySyncPending = "activity-sync-pending";

// The 7 singleton ids of "meta".
inline constexpr std::string_view kHeaderID = "header";
inline constexpr std::string_view kSessionID = "session";
inline constexpr std::string_view kPresentationID = "presentation";
inline constexpr std::string_view kSyncID = "sync";
inline constexpr std::string_view kActivityPolicyID = "activity-policy";
inline constexpr std::string_view kActivitySequenceID = "activity-sequence";
inline constexpr std::string_view kActivitySyncID = "activity-sync";

// A read decodes rows in batches of at most this many rows, or fewer once the
// values reach this many bytes.
inline constexpr int kBatchRows = 1024;
inline constexpr std::int64_t kBatchBytes = 1048575;

} // namespace velmora::schema

namespace velmora {

// The "meta"/"header" row. The writer always stores format 1; a read accepts
// format 1 and collection versions 1 and 2.
struct LibraryDatabaseHeader {
  std::int64_t format = 1;
  std::int64_t collectionVersion = 1;
  bool hasLocations = true;

  friend bool operator==(const LibraryDatabaseHeader&, const LibraryDatabaseHeader&) = default;
};

template <>
struct JsonCoding<LibraryDatabaseHeader> {
  static LibraryDatabaseHeader read(const JsonValue& v);
  static void write(JsonWriter& w, const LibraryDatabaseHeader& header);
};

// The "meta"/"sync" and "meta"/"activity-sync" rows: the scalar fields of a
// replica; its maps and pending keys have sections of their own.
struct LibraryDatabaseSyncHeader {
  SyncBinding binding;
  QString peerID;
  std::int64_t counter = 0;

  static LibraryDatabaseSyncHeader of(const SyncReplica& replica) {
    return {replica.binding, replica.peerID, replica.counter};
  }

  friend bool operator==(const LibraryDatabaseSyncHeader&, const LibraryDatabaseSyncHeader&) = default;
};

template <>
struct JsonCoding<LibraryDatabaseSyncHeader> {
  static LibraryDatabaseSyncHeader read(const JsonValue& v);
  static void write(JsonWriter& w, const LibraryDatabaseSyncHeader& header);
};

} // namespace velmora
