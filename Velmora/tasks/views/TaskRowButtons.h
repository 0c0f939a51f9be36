#pragma once
// The small parts of a task row: the title (a flat button that draws the
// measured title and the source line, and selects the row), and the row's
// action buttons (a 14 px symbol, then the label from x = 28 when titled;
// centred alone otherwise).

#include "Velmora/controls/look/EditorControlButton.h"
#include "Velmora/controls/look/PlainLabel.h"
#include "Velmora/tasks/views/TaskCellLayout.h"

#include <QAbstractButton>
#include <QIcon>

#include <memory>
#include <optional>

class QPainter;
class QTextLayout;

namespace velmora {

// A layout's title laid out at its text width, as measured.
std::unique_ptr<QTextLayout> layOutTaskTitle(const TaskCellLayout& layout);

enum class TaskRowSymbol { calendar, openInThought, pencil, source };
QIcon taskRowSymbol(TaskRowSymbol symbol, const QColor& colour);

class TaskTitleButton final : public QAbstractButton {
  Q_OBJECT
public:
  explicit TaskTitleButton(QWidget* parent = nullptr);
  ~TaskTitleButton() override;
  void setMetrics(std::optional<TaskCellLayout> metrics);
  const std::optional<TaskCellLayout>& metrics() const { return metrics_; }
  void setAppearance(Appearance appearance) { appearance_ = appearance; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  std::optional<TaskCellLayout> metrics_;
  // Laid out once per layout, drawn at every paint.
  std::unique_ptr<QTextLayout> title_;
  QIcon sourceSymbol_;
  Appearance appearance_ = Appearance::light;
};

class TaskRowActionButton final : public EditorControlButton {
  Q_OBJECT
public:
  explicit TaskRowActionButton(QWidget* parent = nullptr);
  void setSymbol(TaskRowSymbol symbol);
  void setTint(const QColor& tint);
  const QColor& tint() const { return tint_; }
  // Where the symbol is drawn.
  QRectF symbolFrame() const;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void refreshIcon();

  TaskRowSymbol symbol_ = TaskRowSymbol::calendar;
  QColor tint_;
  // Drawn from its shapes only when the symbol or the tint changes.
  QIcon icon_;
  QIcon disabledIcon_;
};

} // namespace velmora
