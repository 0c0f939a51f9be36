#pragma once
// The tasks screen's composer: the capture field over a row with the
// destination chooser (only while the list is limited to a workspace), a
// gap, Close and Add task. It is a view of the task list's session: the
// draft and the chosen destination live there and survive closing, the
// capture token focuses the field, and the store adds the task
// (createTask), clearing the draft and renewing the token so the field is
// empty and focused for the next one. A destination the limiting workspace
// no longer offers is dropped when the composer shows.

#include "Velmora/controls/look/ControlPalette.h"

#include <QFrame>

#include <cstdint>
#include <optional>
#include <utility>

class QMenu;

namespace velmora {

class AppStore;
class ControlButton;
class TaskCaptureField;
class TaskListSession;

class TaskComposer final : public QFrame {
  Q_OBJECT
public:
  TaskComposer(AppStore& store, TaskListSession& session, Appearance appearance, QWidget* parent = nullptr);

  TaskCaptureField* field() const { return field_; }
  ControlButton* addButton() const { return add_; }
  ControlButton* closeButton() const { return close_; }
  ControlButton* destinationButton() const { return destination_; }
  // The chooser's menu as it stands: one entry per offered thought, a
  // divider, "Outside this workspace".
  QMenu* destinationMenu() const { return menu_; }
  // The height the capture field is given.
  double fieldHeight() const { return height_; }

  bool canAdd() const;
  // Return and the Add task button.
  void addTask();
  // Escape and Close: closes, the focus going back to the task list.
  void close();
  void takeReportedHeight(double height);

protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  void refresh();
  void rebuildMenu();
  void dropStaleDestination();
  // The chosen thought's title, told apart from same-titled ones: reading
  // every title of a large library, so made once per thought and revision.
  QString destinationTitle(const QString& thoughtID);

  AppStore& store_;
  TaskListSession& session_;
  Appearance appearance_;
  TaskCaptureField* field_ = nullptr;
  ControlButton* destination_ = nullptr;
  ControlButton* close_ = nullptr;
  ControlButton* add_ = nullptr;
  QMenu* menu_ = nullptr;
  double height_ = 32;
  std::uint64_t captureToken_ = 0;
  // What the menu was last made for: the library's revision and the scope.
  std::optional<std::pair<std::int64_t, std::optional<QString>>> menuMadeFor_;
  struct DestinationTitle {
    std::int64_t revision;
    QString thoughtID;
    QString title;
  };
  std::optional<DestinationTitle> destinationTitle_;
};

} // namespace velmora
