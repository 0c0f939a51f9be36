#pragma once
// The connections of a card's content: filter them, open a connected
// thought or passage, remove a manual connection everywhere (or show the
// written reference of one that only references make), and switch to the
// content picker to connect something new ("Connect"; its back button
// returns here with the filter and highlight kept). The rows are worked out
// again from the library whenever it changes. The list is 100 high without
// connections, else 60 per connection held between 96 and 240, counting
// every connection, not only the shown ones. A row is the symbol of a
// thought ("doc.text") or a passage ("text.quote"), the open button with
// the title and its secondary lines, and at the trailing edge the button
// that removes the connection ("scissors") or shows where writing makes it
// ("text.magnifyingglass"); rows fit the panel's width, so the list only
// scrolls up and down.

#include "Velmora/controls/look/ControlPalette.h"
#include "Velmora/controls/look/FloatingContentView.h"
#include "Velmora/store/ContentCatalog.h"
#include "Velmora/store/ContentCatalogIndex.h"
#include "Velmora/store/ManualConnections.h"
#include "Velmora/store/PaletteSelection.h"

#include <QPointer>

#include <functional>
#include <vector>

class QLabel;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace velmora {

class AppStore;
class ConnectionRowButton;
class ContentPicker;
class ControlButton;
class PageFilterField;

// The list's height for a number of connections.
int connectionListHeight(size_t connections);

class ConnectionsPopover final : public FloatingContentView {
  Q_OBJECT
public:
  ConnectionsPopover(AppStore& store, ContentCatalogIndex& catalog, ConnectionPrompts prompts, ContentRef ref,
                     std::function<void()> dismiss, Appearance appearance, QWidget* parent = nullptr);

  // The content whose connections show.
  const ContentRef& subject() const { return ref_; }
  // Read by tests.
  ControlButton* connectButton() const { return connect_; }
  PageFilterField* filterField() const { return filter_; }
  QScrollArea* list() const { return scroll_; }
  QLabel* message() const { return message_; }
  const PaletteSelection& selection() const { return selection_; }
  const std::vector<ContentCandidate>& shownRows() const { return shown_; }
  // The open and connection buttons of the shown rows, in order.
  const std::vector<ConnectionRowButton*>& openButtons() const { return openButtons_; }
  const std::vector<ControlButton*>& connectionButtons() const { return connectionButtons_; }
  ContentPicker* picker() const { return picker_; }

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  void rebuild();
  void refreshHighlight();
  void open(const ContentCandidate& candidate);
  void showPicker(bool adding);
  Connection connectionTo(const ContentRef& other) const;

  AppStore& store_;
  ContentCatalogIndex& catalog_;
  ConnectionPrompts prompts_;
  ContentRef ref_;
  std::function<void()> dismiss_;
  Appearance appearance_;
  PaletteSelection selection_;
  std::vector<ContentCandidate> all_;
  std::vector<ContentCandidate> shown_;

  QStackedLayout* pages_ = nullptr;
  QWidget* listing_ = nullptr;
  ControlButton* connect_ = nullptr;
  PageFilterField* filter_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* rows_ = nullptr;
  QVBoxLayout* rowsLayout_ = nullptr;
  QWidget* messageBox_ = nullptr;
  QLabel* message_ = nullptr;
  std::vector<ConnectionRowButton*> openButtons_;
  std::vector<ControlButton*> connectionButtons_;
  QPointer<ContentPicker> picker_;
};

} // namespace velmora
