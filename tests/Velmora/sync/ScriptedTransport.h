/*
 * Stands in for the sync service in memory: a write merges its rows into the held map, and later
 * row reads and key listings answer from that same map, so a pass next sees what it uploaded.
 * Calls return a Pending that is already fulfilled unless a pause flag is set; then the call keeps
 * a Promise that the matching release method fulfils. A test therefore waits for the paused query
 * to say true before it releases.
 */
#pragma once
// A transport the test scripts: rows it holds, the revision and status it
// reports, and writes and row reads that can be paused until the test lets
// them finish, to run a pass's steps one by one.

#include "Velmora/sync/transport/SyncRowTransport.h"
#include "core/foundation/Pending.h"

#include <map>
#include <memory>

namespace velmora::testing {

class ScriptedTransport final : public SyncRowTransport {
public:
  std::map<QString, QString> held; // key to state
  std::optional<std::uint64_t> revision = 1;
  SyncTransportStatus reported{true, false, true, false, 0, std::nullopt, std::nullopt};
  std::vector<std::vector<SyncRow>> written;
  std::optional<SyncServiceError> failWrites;
  // When set, row reads answer with exactly this list, even an empty one; keys() still goes by the
  // held map.
  std::optional<std::vector<SyncRow>> rowsOverride;
  bool pauseWrites = false;
  bool pauseRows = false;
  int rowReads = 0;
  bool disconnected = false;

  Pending<SyncResult<std::vector<QString>>> keys() override {
    std::vector<QString> keys;
    for (const auto& [key, state] : held) keys.push_back(key);
    return ready<SyncResult<std::vector<QString>>>(keys);
  }
  std::optional<SyncServiceError> failConnect;
  Pending<SyncResult<void>> connect() override {
    if (failConnect) return ready<SyncResult<void>>(std::unexpected(*failConnect));
    return ready<SyncResult<void>>({});
  }
  std::optional<std::uint64_t> dataRevision() const override { return revision; }
  std::vector<std::optional<std::uint64_t>> rowAsks; // the revision each read asked after
  Pending<SyncResult<std::vector<SyncRow>>> rows(std::optional<std::uint64_t> changedAfter) override {
    ++rowReads;
    rowAsks.push_back(changedAfter);
    std::vector<SyncRow> rows;
    if (rowsOverride)
      rows = *rowsOverride;
    else
      for (const auto& [key, state] : held) rows.push_back({key, state});
    if (!pauseRows) return ready<SyncResult<std::vector<SyncRow>>>(rows);
    pausedRows_ = std::make_shared<Promise<SyncResult<std::vector<SyncRow>>>>();
    // The rows are fixed at the time of the read, so a write made while it is paused does not
    // change what releaseRows() delivers.
    pausedRowsValue_ = rows;
    return pausedRows_->pending();
  }
  Pending<SyncResult<void>> write(std::vector<SyncRow> rows) override {
    // A refused write leaves both written and held as they were.
    if (failWrites) return ready<SyncResult<void>>(std::unexpected(*failWrites));
    written.push_back(rows);
    // Held before the pause is looked at: a paused write has already taken effect and only its
    // answer is outstanding.
    for (const SyncRow& row : rows) held[row.key] = row.state;
    if (!pauseWrites) return ready<SyncResult<void>>({});
    pausedWrite_ = std::make_shared<Promise<SyncResult<void>>>();
    return pausedWrite_->pending();
  }
  SyncTransportStatus status() const override { return reported; }
  void disconnect() override { disconnected = true; }
  void close() override {}

  bool writePaused() const { return pausedWrite_ != nullptr; }
  bool rowsPaused() const { return pausedRows_ != nullptr; }
  void releaseWrite() {
    // Needs a paused write. The member is emptied before fulfilling, so a continuation that starts
    // another paused write does not have it wiped afterwards.
    auto promise = std::exchange(pausedWrite_, nullptr);
    promise->fulfil(SyncResult<void>{});
  }
  void releaseRows() {
    auto promise = std::exchange(pausedRows_, nullptr);
    promise->fulfil(SyncResult<std::vector<SyncRow>>(pausedRowsValue_));
  }

private:
  template <class T>
  static Pending<T> ready(T value) {
    Promise<T> promise;
    promise.fulfil(std::move(value));
    return promise.pending();
  }
  std::shared_ptr<Promise<SyncResult<void>>> pausedWrite_;
  std::shared_ptr<Promise<SyncResult<std::vector<SyncRow>>>> pausedRows_;
  std::vector<SyncRow> pausedRowsValue_;
};

} // namespace velmora::testing
