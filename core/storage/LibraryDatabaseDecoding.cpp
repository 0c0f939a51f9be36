#include "core/storage/LibraryDatabaseDecoding.h"

#include "core/foundation/JsonCoding.h"
#include "core/foundation/JsonReader.h"

namespace velmora {

namespace {

using namespace schema;

struct DecodeStop {
  StorageError error;
};

QString sectionOf(const RawRecord& row) {
  return QString::fromUtf8(row.section.data(), qsizetype(row.section.size()));
}
QString idOf(const RawRecord& row) {
  return QString::fromUtf8(row.id.data(), qsizetype(row.id.size()));
}

// A failure names the row's section and id, so the user learns which record.
template <class T>
T decodeValue(const RawRecord& row) {
  auto document = JsonDocument::parse(QByteArrayView(row.data.data(), qsizetype(row.data.size())));
  if (!document) {
    JsonError error = document.error();
    error.path = sectionOf(row) + u'/' + idOf(row);
    throw DecodeStop{StorageError::json(error).about(sectionOf(row), idOf(row))};
  }
  auto value = decodeJsonValue<T>(document->root());
  if (!value) {
    JsonError error = value.error();
    const QString where = sectionOf(row) + u'/' + idOf(row);
    error.path = error.path.isEmpty() ? where : where + u'.' + error.path;
    throw DecodeStop{StorageError::json(error).about(sectionOf(row), idOf(row))};
  }
  return std::move(*value);
}

// Where the view was is not what was written: a row of it that can't be read
// gives way to the default instead of closing the whole library.
template <class T>
void decodeViewState(const RawRecord& row, DecodedRecord& record) {
  try {
    record.value = decodeValue<T>(row);
  } catch (DecodeStop&) {
    record.defaulted = true;
  }
}

// Whether the row's id is `id`'s text. Identifiers are ASCII, compared
// here without making a string; anything else is compared as text.
bool rowIDIs(const RawRecord& row, const QString& id) {
  if (qsizetype(row.id.size()) != id.size()) return row.id.size() > std::size_t(id.size()) && idOf(row) == id;
  for (qsizetype i = 0; i < id.size(); ++i) {
    const auto byte = static_cast<unsigned char>(row.id[std::size_t(i)]);
    if (byte >= 0x80) return idOf(row) == id;
    if (char16_t(byte) != id[i].unicode()) return false;
  }
  return true;
}

// The ids of a batch that are to share the pool's strings, gathered while
// its rows decode and shared all at once at the end (see
// IdentifierPool::shareAll). Records keyed by their own id take the shared
// string as their key afterwards.
struct SharedIDs {
  std::vector<QString*> ids;
  // Ids still in the rows' bytes (which outlive the sharing), made strings
  // only when the pool has not met their text.
  std::vector<IdentifierPool::FromBytes> fromBytes;
  std::vector<DecodedRecord*> keyedByOwnID;
};

template <class T>
QString& ownID(DecodedRecord& record) {
  return std::get<T>(record.value).id;
}

// The record keyed by its value's own id when the row's id is that text;
// `shared` null: nothing is shared, and the key is the id's string at once.
template <class T>
void keyedByOwnID(const RawRecord& row, DecodedRecord& record, T&& value, SharedIDs* shared) {
  const bool ownKey = rowIDIs(row, value.id);
  if (!ownKey) record.id = idOf(row);
  record.value = std::forward<T>(value);
  QString& id = ownID<std::remove_cvref_t<T>>(record);
  if (ownKey) {
    if (shared)
      shared->keyedByOwnID.push_back(&record);
    else
      record.id = id;
  }
  if (shared) shared->ids.push_back(&id);
}

// Texts that many blocks repeat word for word (a media type, a code
// block's language, a callout's icon, a date chip's time zone) share one
// string too. The block was just decoded, so its out-of-line fields are its
// own and writing through them copies nothing.
void shareRepeatedTexts(Block& block, SharedIDs& shared) {
  if (block.media) shared.ids.push_back(&block.media->mimeType);
  if (block.asideTexts) {
    BlockAsideTexts& asides = *block.asideTexts;
    if (asides.codeLanguage) shared.ids.push_back(&*asides.codeLanguage);
    if (asides.calloutIcon) shared.ids.push_back(&*asides.calloutIcon);
  }
  for (TextMark& mark : block.marks)
    if (mark.dateMention) shared.ids.push_back(&mark.dateMention->timeZoneID);
}

// A location row as this program writes it, {"index":N,"thoughtID":"…"}
// with N a plain non-negative integer and the id plain ASCII, read without
// a parser: a large library holds one per block. Anything else (spaces,
// escapes, other keys, another number form) is left to the JSON reader,
// which reads these the same way.
struct PlainLocation {
  std::int64_t index;
  std::string_view thoughtID;
};

std::optional<PlainLocation> plainLocation(std::string_view json) {
  constexpr std::string_view head = R"({"index":)";
  constexpr std::string_view middle = R"(,"thoughtID":")";
  constexpr std::string_view tail = R"("})";
  if (!json.starts_with(head) || !json.ends_with(tail)) return std::nullopt;
  std::size_t at = head.size();
  const std::size_t digits = at;
  std::int64_t index = 0;
  // Eighteen digits never overflow; a longer number is the reader's to judge.
  while (at < json.size() && json[at] >= '0' && json[at] <= '9' && at - digits < 18)
    index = index * 10 + (json[at++] - '0');
  if (at == digits || (json[digits] == '0' && at - digits > 1)) return std::nullopt;
  if (json.substr(at, middle.size()) != middle) return std::nullopt;
  at += middle.size();
  if (at > json.size() - tail.size()) return std::nullopt;
  const std::string_view id = json.substr(at, json.size() - tail.size() - at);
  for (const char c : id) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\' || byte < 0x20 || byte >= 0x80) return std::nullopt;
  }
  return PlainLocation{index, id};
}

// Decodes `row` into `record`, which stays where it is until the batch's
// ids are shared.
void decodeRow(const RawRecord& row, DecodedRecord& record, SharedIDs* shared) {
  const auto kind = recordKind(row.section, row.id);
  if (!kind) throw DecodeStop{StorageError::corruptFile().about(sectionOf(row), idOf(row))};
  record.kind = *kind;
  switch (*kind) {
  case RecordKind::block: {
    keyedByOwnID(row, record, decodeValue<Block>(row), shared);
    if (shared) shareRepeatedTexts(std::get<Block>(record.value), *shared);
    return;
  }
  case RecordKind::workspace: keyedByOwnID(row, record, decodeValue<Workspace>(row), nullptr); return;
  case RecordKind::thought: {
    keyedByOwnID(row, record, decodeValue<Thought>(row), shared);
    if (shared)
      for (QString& block : std::get<Thought>(record.value).blocks) shared->ids.push_back(&block);
    return;
  }
  case RecordKind::connection: {
    // Its ends and the blocks that write it name thoughts and blocks the
    // library holds: they share those ids' strings.
    record.id = idOf(row);
    record.value = decodeValue<Connection>(row);
    if (shared) {
      Connection& connection = std::get<Connection>(record.value);
      shared->ids.push_back(&connection.a.rawID);
      shared->ids.push_back(&connection.b.rawID);
      if (connection.referenceBlocks)
        for (QString& block : *connection.referenceBlocks) shared->ids.push_back(&block);
    }
    return;
  }
  case RecordKind::location: {
    // Its key and thought name blocks and thoughts read elsewhere: with a
    // pool they come from the row's bytes, so no string is made for them.
    if (shared) {
      if (const std::optional<PlainLocation> plain = plainLocation(row.data)) {
        record.value = BlockLocation{QString(), plain->index};
        shared->fromBytes.push_back({&record.id, row.id});
        shared->fromBytes.push_back({&std::get<BlockLocation>(record.value).thoughtID, plain->thoughtID});
        return;
      }
    }
    record.id = idOf(row);
    record.value = decodeValue<BlockLocation>(row);
    if (shared) {
      shared->ids.push_back(&record.id);
      shared->ids.push_back(&std::get<BlockLocation>(record.value).thoughtID);
    }
    return;
  }
  default: break;
  }
  record.id = idOf(row);
  switch (*kind) {
  case RecordKind::header: record.value = decodeValue<LibraryDatabaseHeader>(row); break;
  case RecordKind::session: decodeViewState<AppSession>(row, record); break;
  case RecordKind::presentation: decodeViewState<LibraryPresentation>(row, record); break;
  case RecordKind::sync:
  case RecordKind::activitySync: record.value = decodeValue<LibraryDatabaseSyncHeader>(row); break;
  case RecordKind::block:
  case RecordKind::thought:
  case RecordKind::workspace:
  case RecordKind::location:
  case RecordKind::connection: break; // decoded above
  case RecordKind::trash: record.value = decodeValue<Timestamp>(row); break;
  case RecordKind::history: record.value = decodeValue<History>(row); break;
  case RecordKind::activitySequence: record.value = decodeValue<std::int64_t>(row); break;
  case RecordKind::activityPolicy: record.value = decodeValue<ActivityPolicy>(row); break;
  case RecordKind::activity: record.value = decodeValue<ActivityEvent>(row); break;
  case RecordKind::activityRecord:
  case RecordKind::syncRecord: record.value = decodeValue<SyncRegister>(row); break;
  case RecordKind::activityBaseline:
  case RecordKind::syncBaseline:
  case RecordKind::syncPreferred: record.value = decodeValue<QString>(row); break;
  case RecordKind::activityPending:
  case RecordKind::syncPending: break; // the value carries nothing
  }
}

} // namespace

std::optional<RecordKind> recordKind(std::string_view section, std::string_view id) {
  if (section == kMeta) {
    if (id == kHeaderID) return RecordKind::header;
    if (id == kSessionID) return RecordKind::session;
    if (id == kPresentationID) return RecordKind::presentation;
    if (id == kSyncID) return RecordKind::sync;
    if (id == kActivityPolicyID) return RecordKind::activityPolicy;
    if (id == kActivitySequenceID) return RecordKind::activitySequence;
    if (id == kActivitySyncID) return RecordKind::activitySync;
    return std::nullopt;
  }
  if (section == kBlocks) return RecordKind::block;
  if (section == kThoughts) return RecordKind::thought;
  if (section == kWorkspaces) return RecordKind::workspace;
  if (section == kConnections) return RecordKind::connection;
  if (section == kTrash) return RecordKind::trash;
  if (section == kLocations) return RecordKind::location;
  if (section == kHistory) return RecordKind::history;
  if (section == kActivity) return RecordKind::activity;
  if (section == kSyncRecords) return RecordKind::syncRecord;
  if (section == kSyncBaseline) return RecordKind::syncBaseline;
  if (section == kSyncPreferred) return RecordKind::syncPreferred;
  if (section == kSyncPending) return RecordKind::syncPending;
  if (section == kActivitySyncRecords) return RecordKind::activityRecord;
  if (section == kActivitySyncBaseline) return RecordKind::activityBaseline;
  if (section == kActivitySyncPending) return RecordKind::activityPending;
  return std::nullopt;
}

void RowBatch::add(std::string_view section, std::string_view id, std::string_view value) {
  rows_.push_back(
      {bytes_.size(), std::uint32_t(section.size()), std::uint32_t(id.size()), std::uint32_t(value.size())});
  bytes_.append(section).append(id).append(value);
  valueBytes_ += std::int64_t(value.size());
}

void RowBatch::reserve(std::size_t rows, std::size_t bytes) {
  rows_.reserve(rows);
  bytes_.reserve(bytes);
}

void RowBatch::clear() {
  rows_.clear();
  bytes_.clear();
  valueBytes_ = 0;
}

RawRecord RowBatch::operator[](std::size_t i) const {
  const Span& span = rows_[i];
  const std::string_view all(bytes_);
  return {all.substr(span.offset, span.section), all.substr(span.offset + span.section, span.id),
          all.substr(span.offset + span.section + span.id, span.value)};
}

StorageResult<std::vector<DecodedRecord>> decodeRecords(const RowBatch& rows, IdentifierPool* pool,
                                                        std::vector<QString>* damaged) {
  std::vector<DecodedRecord> records;
  // Reserved, so the gathered ids' addresses hold while rows are added.
  records.reserve(rows.size());
  SharedIDs shared;
  SharedIDs* sharing = pool ? &shared : nullptr;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::size_t ids = shared.ids.size();
    const std::size_t fromBytes = shared.fromBytes.size();
    const std::size_t keyed = shared.keyedByOwnID.size();
    DecodedRecord& record = records.emplace_back(DecodedRecord{RecordKind::header, QString(), std::monostate{}});
    try {
      decodeRow(rows[i], record, sharing);
    } catch (DecodeStop& stop) {
      if (!damaged) return std::unexpected(std::move(stop.error));
      // Passed over, with whatever of it was gathered for sharing.
      shared.ids.resize(ids);
      shared.fromBytes.resize(fromBytes);
      shared.keyedByOwnID.resize(keyed);
      records.pop_back();
      damaged->push_back(sectionOf(rows[i]) + u'/' + idOf(rows[i]));
    }
  }
  if (pool) {
    pool->shareAll(shared.ids, shared.fromBytes);
    for (DecodedRecord* record : shared.keyedByOwnID)
      record->id = record->kind == RecordKind::block ? ownID<Block>(*record) : ownID<Thought>(*record);
  }
  return records;
}

} // namespace velmora
