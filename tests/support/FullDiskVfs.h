#pragma once
// A disk that fills up, for tests: an SQLite file layer over the default one
// that lets files grow by a set number of bytes in all and then answers every
// write that would grow a file further with SQLITE_FULL, the way a full disk
// does. Installed as the default layer for the life of the object, so every
// connection the code under test opens goes through it; only SQLite's own
// files are affected (lock files and JSON documents are not). Connections
// opened through it must be closed before it goes: declare it before the
// objects that open them.
//
//   FullDiskVfs disk(16 * 1024);  // 16 KB left
//   ... a write that needs more fails with "database or disk is full"
//   disk.setRoom(FullDiskVfs::kUnlimited);  // space freed

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>

namespace velmora::testing {

class FullDiskVfs {
public:
  static constexpr std::int64_t kUnlimited = std::numeric_limits<std::int64_t>::max();

  explicit FullDiskVfs(std::int64_t room) {
    room_ = room;
    base_ = sqlite3_vfs_find(nullptr);
    vfs_ = *base_;
    vfs_.zName = "velmora-full-disk";
    vfs_.szOsFile = int(sizeof(File)) + base_->szOsFile;
    vfs_.pAppData = this;
    vfs_.xOpen = &FullDiskVfs::open;
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~FullDiskVfs() {
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(base_, 1);
  }
  FullDiskVfs(const FullDiskVfs&) = delete;
  FullDiskVfs& operator=(const FullDiskVfs&) = delete;

  void setRoom(std::int64_t room) { room_ = room; }
  std::int64_t room() const { return room_; }
  // Writes refused so far.
  int refusals() const { return refusals_; }

private:
  struct File {
    sqlite3_file base; // our methods
    FullDiskVfs* owner;
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
  };

  static File* self(sqlite3_file* file) { return reinterpret_cast<File*>(file); }

  static int open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* owner = static_cast<FullDiskVfs*>(vfs->pAppData);
    File* wrapped = self(file);
    std::memset(wrapped, 0, sizeof(File));
    wrapped->owner = owner;
    const int result = owner->base_->xOpen(owner->base_, name, wrapped->real(), flags, outFlags);
    wrapped->base.pMethods = wrapped->real()->pMethods ? &methods() : nullptr;
    return result;
  }

  static const sqlite3_io_methods& methods() {
    static const sqlite3_io_methods table = [] {
      sqlite3_io_methods m{};
      m.iVersion = 1;
      m.xClose = [](sqlite3_file* f) { return self(f)->real()->pMethods->xClose(self(f)->real()); };
      m.xRead = [](sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
        return self(f)->real()->pMethods->xRead(self(f)->real(), buffer, amount, offset);
      };
      m.xWrite = [](sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
        sqlite3_file* real = self(f)->real();
        FullDiskVfs& owner = *self(f)->owner;
        sqlite3_int64 size = 0;
        if (real->pMethods->xFileSize(real, &size) != SQLITE_OK) size = 0;
        const std::int64_t growth = std::max<std::int64_t>(0, offset + amount - size);
        if (growth > 0 && owner.room_ != kUnlimited) {
          if (growth > owner.room_) {
            ++owner.refusals_;
            return SQLITE_FULL;
          }
          owner.room_ -= growth;
        }
        return real->pMethods->xWrite(real, buffer, amount, offset);
      };
      m.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
        return self(f)->real()->pMethods->xTruncate(self(f)->real(), size);
      };
      m.xSync = [](sqlite3_file* f, int flags) { return self(f)->real()->pMethods->xSync(self(f)->real(), flags); };
      m.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
        return self(f)->real()->pMethods->xFileSize(self(f)->real(), size);
      };
      m.xLock = [](sqlite3_file* f, int lock) { return self(f)->real()->pMethods->xLock(self(f)->real(), lock); };
      m.xUnlock = [](sqlite3_file* f, int lock) { return self(f)->real()->pMethods->xUnlock(self(f)->real(), lock); };
      m.xCheckReservedLock = [](sqlite3_file* f, int* out) {
        return self(f)->real()->pMethods->xCheckReservedLock(self(f)->real(), out);
      };
      m.xFileControl = [](sqlite3_file* f, int op, void* arg) {
        return self(f)->real()->pMethods->xFileControl(self(f)->real(), op, arg);
      };
      m.xSectorSize = [](sqlite3_file* f) { return self(f)->real()->pMethods->xSectorSize(self(f)->real()); };
      m.xDeviceCharacteristics = [](sqlite3_file* f) {
        return self(f)->real()->pMethods->xDeviceCharacteristics(self(f)->real());
      };
      return m;
    }();
    return table;
  }

  sqlite3_vfs* base_ = nullptr;
  sqlite3_vfs vfs_{};
  std::atomic<std::int64_t> room_{0};
  std::atomic<int> refusals_{0};
};

} // namespace velmora::testing
