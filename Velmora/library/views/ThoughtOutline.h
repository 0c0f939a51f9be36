#pragma once
// The outline panel of the focused writing: its headings indented by depth,
// the heading whose section holds the caret marked, and a jump to a heading
// on a click or from the keyboard (the heading scrolled to the top of the
// editor). The panel is 240 wide in the editor area's top trailing corner,
// docked beside the text on a wide area and floating over it (transient) on
// a narrow one; the list is as tall as its headings within the area's height.
//
// Keyboard navigation is on after an arrow or Tab key, while the panel's key
// view has the focus, and when the panel appears floating or with the
// store's focus request; then the highlight is the marked row and the footer
// shows the key hint, and the caret no longer moves the highlight. The
// floating form stays open only when opened with a focus request or made
// floating while the keyboard was in use; it closes after a jump, on Escape,
// when the search opens, when other writing is focused and when it leaves
// the screen. Changes to the store are queued, never made while the page
// lays itself out. GUI thread only.

#include "Velmora/controls/look/ControlPalette.h"
#include "Velmora/library/ThoughtStructure.h"
#include "Velmora/store/PaletteSelection.h"

#include "core/model/ContentRef.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace velmora {

class AppStore;
class ControlButton;
class NavigationPopoverKeys;

class ThoughtOutline final : public QWidget {
  Q_OBJECT
public:
  using Jump = std::function<void(const QString& headingID, const ContentRef& writing)>;
  static constexpr double kChrome = 88; // header, footer, their insets and gaps
  static constexpr double kMinimumList = 32;

  ThoughtOutline(AppStore& store, ContentRef ref, Appearance appearance, QWidget* parent = nullptr);
  ~ThoughtOutline() override;

  // Opens a heading at the top of the editor.
  void setJump(Jump jump) { jump_ = std::move(jump); }
  void setContent(const ContentRef& ref);
  // The form the editor area gives: floating, and the height available.
  void setForm(bool transient, double maximumHeight);
  // Increased contrast edges the panel with a hairline.
  void setIncreasedContrast(bool on);
  bool increasedContrast() const { return increasedContrast_; }
  void refresh();

  // The list's height: the headings' height within the available height.
  static double listHeight(double maximumHeight, double contentHeight);
  // The whole panel's height for its headings.
  int preferredHeight() const;

  bool keyboardSelectionActive() const { return keyboardActive_; }
  const PaletteSelection& selection() const { return selection_; }
  bool transient() const { return transient_; }
  double contentHeight() const { return contentHeight_; }
  // A measured list height: accepted when positive and more than half a
  // point from the one held.
  void reportContentHeight(double height);
  QLabel* footer() const { return footer_; }
  QLabel* emptyText() const { return empty_; }
  QScrollArea* list() const { return list_; }
  NavigationPopoverKeys* keys() const { return keys_; }
  ControlButton* closeButton() const { return close_; }
  // The row of a heading, by id.
  QWidget* row(const QString& headingID) const;

Q_SIGNALS:
  // The panel's preferred height changed.
  void heightChanged();

protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  const std::vector<OutlineHeading>& headings();
  std::vector<QString> headingIDs();
  std::optional<QString> currentHeading() const;
  // True when the rows were made again.
  bool rebuildRows();
  void markRows();
  void scrollToRow(const QString& id);
  void move(int offset);
  void jump(const QString& id);
  void focusChanged(bool focused);
  // Hides the outline through the store, after the current event.
  void closeLater();
  void storeChanged();

  AppStore& store_;
  bool increasedContrast_ = false;
  ContentRef ref_;
  Appearance appearance_;
  Jump jump_;
  ThoughtStructureCache structure_;
  bool transient_ = false;
  double maximumHeight_ = 480;
  PaletteSelection selection_;
  bool keyboardActive_ = true;
  bool compactFocusRequested_ = false;
  double contentHeight_ = 40;
  std::vector<QString> shownIDs_;
  // The rows by heading id, and the outline revision they show.
  QHash<QString, QWidget*> rowsByID_;
  std::optional<std::uint64_t> rowsRevision_;
  std::optional<QString> shownCurrent_;
  // What the rows were last marked with.
  struct Marks {
    std::optional<QString> current;
    std::optional<QString> selected;
    bool keyboard = false;
    friend bool operator==(const Marks&, const Marks&) = default;
  };
  std::optional<Marks> marked_;
  bool searchShown_ = false;

  ControlButton* close_ = nullptr;
  QLabel* empty_ = nullptr;
  QScrollArea* list_ = nullptr;
  QWidget* rows_ = nullptr;
  QVBoxLayout* rowLayout_ = nullptr;
  QLabel* footer_ = nullptr;
  NavigationPopoverKeys* keys_ = nullptr;
};

} // namespace velmora
