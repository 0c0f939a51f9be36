#pragma once
// The canvas's view of workspace discovery:
// - WorkspaceSuggestionsControl, in the workspace toolbar: "3 suggestions"
//   while suggestions wait (nothing, and no room taken, otherwise); a click
//   runs the toolbar's own preparation, then places them on the canvas.
// - WorkspaceSuggestionStatus, floating in the canvas's top trailing corner
//   while discovery reports a failure: "Suggestions unavailable" (the full
//   sentence as its tool tip), Retry, and a button that dismisses it.
// Both redraw when discovery announces a change. Model text shows as plain
// text only.

#include "Velmora/controls/look/ControlPalette.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;

namespace velmora {

class ControlButton;
class WorkspaceDiscovery;

// "1 suggestion", "3 suggestions".
QString suggestionCountLabel(int count);
// "Show 1 related suggestion on canvas".
QString suggestionCountAccessibleName(int count);

class WorkspaceSuggestionsControl final : public QWidget {
  Q_OBJECT
public:
  explicit WorkspaceSuggestionsControl(QWidget* parent = nullptr);

  // None shows nothing.
  void setDiscovery(WorkspaceDiscovery* discovery);
  void setWillReveal(std::function<void()> willReveal) { willReveal_ = std::move(willReveal); }
  void setAppearance(Appearance appearance);

  ControlButton* button() const { return button_; }

private:
  void refresh();

  QPointer<WorkspaceDiscovery> discovery_;
  QMetaObject::Connection changed_;
  std::function<void()> willReveal_;
  ControlButton* button_ = nullptr;
};

class WorkspaceSuggestionStatus final : public QWidget {
  Q_OBJECT
public:
  explicit WorkspaceSuggestionStatus(Appearance appearance, QWidget* parent = nullptr);

  void setDiscovery(WorkspaceDiscovery* discovery);
  void setAppearance(Appearance appearance);

  QLabel* message() const { return message_; }
  ControlButton* retryButton() const { return retry_; }
  ControlButton* dismissButton() const { return dismiss_; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void refresh();

  QPointer<WorkspaceDiscovery> discovery_;
  QMetaObject::Connection changed_;
  Appearance appearance_;
  QLabel* message_ = nullptr;
  ControlButton* retry_ = nullptr;
  ControlButton* dismiss_ = nullptr;
};

} // namespace velmora
