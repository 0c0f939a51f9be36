#pragma once
// The keyboard highlight of a list palette or picker, kept by row id rather
// than position: it stays on its row when the list reloads, moves with the
// arrow keys and stops at both ends (no wrap), and falls back to the first
// row when its row is gone. Each call is given the ids shown now, in order;
// the lists are the visible rows (tens), scanned linearly.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace velmora {

struct PaletteSelection {
  std::optional<QString> id;

  // Without a highlight, or with one no longer listed, any move highlights
  // the first row; otherwise it moves by `offset`, saturating at the ends.
  void move(std::int64_t offset, const std::vector<QString>& ids);
  // The same rule by position, for lists that find their highlighted row
  // without making every row's id: where a move by `offset` from row `at`
  // (none: no highlight, or one no longer listed) lands among `count` rows;
  // none when there are no rows.
  static std::optional<std::size_t> step(std::optional<std::size_t> at, std::size_t count, std::int64_t offset);
  // Keeps a listed highlight; otherwise the first row, or none.
  void reconcile(const std::vector<QString>& ids);

  friend bool operator==(const PaletteSelection&, const PaletteSelection&) = default;
};

} // namespace velmora
