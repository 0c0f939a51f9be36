#pragma once
// The open thought's buttons in the window toolbar: the outline toggle (only
// while the thought has headings, or while the outline shows so it can be
// hidden), "Referenced by" (only while other writing links to it) with its
// popover of those places, and "Explore connections". The row is disabled
// while the search palette or the settings cover the window.
//
// The popover lists the referring blocks by their thought's title with an
// excerpt; arrows and Tab move its highlight, Return opens the highlighted
// place (the referring block revealed, not aligned to the top), Escape
// closes it. Every closing hands the keyboard back to the editor. Focusing
// other writing starts afresh: popover closed, nothing highlighted. The
// headings and references come from a cache kept for the library value, so
// a store publication that changed no writing costs a comparison.
// GUI thread only.

#include "Velmora/controls/look/ControlPalette.h"
#include "Velmora/library/ThoughtStructure.h"
#include "Velmora/store/PaletteSelection.h"

#include "core/model/ContentRef.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace velmora {

class AppStore;
class ControlButton;
class NavigationPopoverKeys;
class PopoverPresentation;

class ThoughtNavigationControls final : public QWidget {
  Q_OBJECT
public:
  using OpenReference = std::function<void(const QString& blockID, const ContentRef& writing)>;

  ThoughtNavigationControls(AppStore& store, Appearance appearance, QWidget* parent = nullptr);
  ~ThoughtNavigationControls() override;

  void setExplore(std::function<void(const ContentRef&)> explore) { explore_ = std::move(explore); }
  // Opens the referring block in its thought, not aligned to the top.
  void setOpenReference(OpenReference open) { openReference_ = std::move(open); }

  void setAppearance(Appearance appearance);
  // Follows the focused writing (none hides the row).
  void setContent(const std::optional<ContentRef>& ref);
  void refresh();

  ControlButton* outlineButton() const { return outline_; }
  ControlButton* referencesButton() const { return references_; }
  ControlButton* exploreButton() const { return exploreButton_; }
  // The popover while it shows.
  QFrame* popover() const { return popover_; }
  PopoverPresentation& presentation() const { return *presentation_; }
  const PaletteSelection& referenceSelection() const { return selection_; }
  NavigationPopoverKeys* popoverKeys() const { return keys_; }

  // "See where this thought is referenced" for one, "See n references to
  // this thought" for more.
  static QString referencesHelp(std::size_t count);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  const std::vector<WritingReference>& currentReferences();
  void showPopover();
  void closePopover();
  // Keeps the open pop-over under its button, inside the window.
  void placePopover();
  // Deletes the popover at once (the owner going, other writing shown).
  void deletePopover();
  void presentedChanged(bool presented);
  void fillPopover();
  void moveHighlight(int offset);
  void chooseHighlighted();
  void openReference(const WritingReference& reference);

  AppStore& store_;
  Appearance appearance_;
  std::optional<ContentRef> ref_;
  ThoughtStructureCache structure_;
  std::function<void(const ContentRef&)> explore_;
  OpenReference openReference_;
  ControlButton* outline_ = nullptr;
  ControlButton* references_ = nullptr;
  ControlButton* exploreButton_ = nullptr;
  PopoverPresentation* presentation_ = nullptr;
  PaletteSelection selection_;
  QPointer<QFrame> popover_;
  QVBoxLayout* popoverRows_ = nullptr;
  NavigationPopoverKeys* keys_ = nullptr;
  // A left release on the references button already toggled the popover.
  bool toggledByRelease_ = false;
};

} // namespace velmora
