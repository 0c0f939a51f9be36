#pragma once
// The slash picker's panel: the heading "Blocks" with a hint ("Type to
// filter" or the number of results), one row per block kind found, "No
// matching blocks" when there is none, and a footer with the keys. Rows are
// made again only when the listed kinds change; moving the highlight only
// marks rows.

#include "Velmora/pickers/views/PickerSurface.h"

#include "core/model/BlockKind.h"

#include <QLabel>

#include <functional>
#include <vector>

class QScrollArea;

namespace velmora {

struct SlashCommandSelection;
class PickerRow;

class SlashCommandView final : public PickerSurface {
  Q_OBJECT
public:
  explicit SlashCommandView(QWidget* parent = nullptr);

  // Rows choose through this.
  std::function<void(BlockKind)> chooseRow;

  void update(const SlashCommandSelection& selection);
  // Scrolls the chosen row into view.
  void revealChosen();

  const std::vector<PickerRow*>& rows() const { return rows_; }
  const std::vector<BlockKind>& kinds() const { return kinds_; }
  QLabel* heading() const { return heading_; }
  QLabel* hint() const { return hint_; }
  QLabel* footer() const { return footer_; }
  QLabel* empty() const { return empty_; }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void layOut();

  QLabel* heading_;
  QLabel* hint_;
  QScrollArea* scroll_;
  QWidget* list_;
  QLabel* empty_;
  QLabel* footer_;
  std::vector<PickerRow*> rows_;
  std::vector<BlockKind> kinds_;
};

} // namespace velmora
