#pragma once
// The measured layout of one row of the task table: the title as drawn, the
// optional source line, heading and date line, and every width and height
// the cell places its parts by. Built without a window (fonts and text
// layout only), so it is tested as a value.
//
// Sizes are pixels. The column is the table width less 48, at most 880; the
// title wraps by word with 5 px between lines and its height is rounded up.

#ifndef Q_MOC_RUN
#include "Velmora/store/NavigationSnapshots.h"

#include "core/tasks/TaskRecord.h"
#endif

#include <QFont>
#include <QString>

#include <optional>

namespace velmora {

struct TaskCellLayout {
  // The title as drawn: the block's plain text, or "Empty task".
  QString text;
  // Checked or shown for context: the secondary colour; checked: struck through.
  bool secondary = false;
  bool struck = false;
  std::optional<QString> source;
  std::optional<QString> heading;
  std::optional<QString> date;
  int textHeight = 0;
  int textWidth = 0;
  int planWidth = 0;
  int headingHeight = 0;
  int height = 0;
  int width = 0;
  int indentation = 0;

  static QFont bodyFont();
  static QFont captionFont();
  static constexpr int kLineSpacing = 5;

  static TaskCellLayout make(const TaskRecord& item, const std::optional<QString>& heading, bool first,
                             TaskListPage page, const std::optional<QString>& date, int planWidth, double width);

  friend bool operator==(const TaskCellLayout&, const TaskCellLayout&) = default;
};

// A row's height guessed without laying its title out: the title's lines
// from its length in the body font's average character width. The table
// gives rows out of view this height until they come into view.
class TaskRowHeightEstimate {
public:
  TaskRowHeightEstimate();
  int height(const TaskRecord& item, const std::optional<QString>& heading, bool first, TaskListPage page,
             double width) const;

private:
  double charWidth_ = 8;
  int lineHeight_ = 20;
};

// The wrapped height of a title in the body font at `width`, rounded up.
int measuredTitleHeight(const QString& text, int width);
// A date line's button: its caption width rounded up plus 36.
int datePlanWidth(const QString& line);

} // namespace velmora
