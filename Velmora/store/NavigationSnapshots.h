#pragma once
// Page snapshots that a place of the back and forward history carries. The
// screens that own them (search palette, library page, history browser, task
// list) fill these in; until then a snapshot only says that its page was
// showing.

namespace velmora {

struct SearchSnapshot {
  friend bool operator==(const SearchSnapshot&, const SearchSnapshot&) = default;
};
struct LibrarySnapshot {
  friend bool operator==(const LibrarySnapshot&, const LibrarySnapshot&) = default;
};
struct ActivitySnapshot {
  friend bool operator==(const ActivitySnapshot&, const ActivitySnapshot&) = default;
};
struct TaskListSnapshot {
  friend bool operator==(const TaskListSnapshot&, const TaskListSnapshot&) = default;
};

} // namespace velmora
