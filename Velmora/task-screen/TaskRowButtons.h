#pragma once
// The small parts of a task row: the title (a flat button that draws the
// measured title and the source line, and selects the row), and the row's
// action buttons (a 14 px symbol, then the label from x = 28 when titled;
// centred alone otherwise), plus the tool tip form every row text uses.

#include "Velmora/control-look/EditorControlButton.h"
#include "Velmora/task-screen/TaskCellLayout.h"

#include <QAbstractButton>
#include <QIcon>

#include <optional>

class QPainter;

namespace velmora {

// Rich text with the user's words escaped, so markup in a task never renders.
QString plainToolTip(const QString& text);

// Draws a layout's title at the origin, wrapped at its text width.
void drawTaskTitle(QPainter& painter, const TaskCellLayout& layout, const QColor& colour);

enum class TaskRowSymbol { calendar, openInThought, pencil, source };
QIcon taskRowSymbol(TaskRowSymbol symbol, const QColor& colour);

class TaskTitleButton final : public QAbstractButton {
  Q_OBJECT
public:
  explicit TaskTitleButton(QWidget* parent = nullptr);
  void setMetrics(std::optional<TaskCellLayout> metrics);
  const std::optional<TaskCellLayout>& metrics() const { return metrics_; }
  void setAppearance(Appearance appearance) { appearance_ = appearance; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  std::optional<TaskCellLayout> metrics_;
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
  TaskRowSymbol symbol_ = TaskRowSymbol::calendar;
  QColor tint_;
};

} // namespace velmora
