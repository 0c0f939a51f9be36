#pragma once
// The command palette's panel: the page title (with a back button on
// sub-pages), the search field that takes the keyboard, the rows, "No
// matches" (or why a selection cannot change type), the scope line ("2
// blocks · Whole block") and the footer with the keys. Rows are made again
// only when the listed commands change; moving the highlight only marks
// them. The field's keys (arrows, Return, Escape) go to the controller;
// while an input method composes, they are the input method's.

#include "Velmora/pickers/EditorCommandCatalog.h"
#include "Velmora/pickers/views/PickerSurface.h"

#include <QLabel>
#include <QLineEdit>

#include <functional>
#include <vector>

class QScrollArea;

namespace velmora {

class EditorControlButton;
class PickerRow;

class EditorActionView final : public PickerSurface {
  Q_OBJECT
public:
  explicit EditorActionView(QWidget* parent = nullptr);

  struct State {
    QString title;
    QString accessibleName;
    QString scope;
    bool backShown = false;
    QString placeholder;
    QString emptyText;
    const std::vector<PaletteItem>* results = nullptr;
    int selectedIndex = 0;
  };

  std::function<void(int index)> chooseRow;
  std::function<void(const QString&)> queryChanged;
  std::function<void()> back;
  std::function<void(int delta)> move;
  std::function<void()> chooseSelected;

  void render(const State& state);
  void revealChosen();
  void clearSearch();
  bool composing() const;

  QLineEdit* search() const { return search_; }
  QLabel* heading() const { return heading_; }
  QLabel* empty() const { return empty_; }
  QLabel* footer() const { return footer_; }
  QLabel* scope() const { return scope_; }
  EditorControlButton* backButton() const { return back_; }
  const std::vector<PickerRow*>& rows() const { return rows_; }

  void setLook(const PickerLook& look) override;

protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void layOut();

  QLabel* heading_;
  EditorControlButton* back_;
  QLineEdit* search_;
  QScrollArea* scroll_;
  QWidget* list_;
  QLabel* empty_;
  QLabel* footer_;
  QLabel* scope_;
  std::vector<PickerRow*> rows_;
  std::vector<PaletteCommand> commands_;
  bool composing_ = false;
};

} // namespace velmora
