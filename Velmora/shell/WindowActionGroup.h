#pragma once
// A group of window toolbar actions: a row kept 3 px inside every edge. The
// row has no margins of its own; its spacing is the caller's.

#include <QWidget>

class QHBoxLayout;

namespace velmora {

class WindowActionGroup final : public QWidget {
  Q_OBJECT
public:
  explicit WindowActionGroup(QWidget* parent = nullptr);

  QHBoxLayout* row() const { return row_; }

private:
  QHBoxLayout* row_;
};

} // namespace velmora
