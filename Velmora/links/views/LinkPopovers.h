#pragma once
// The link pop-up slot of one editor, as the neighbour the editor's controls
// call for links: the edit form (Ctrl+K, the menus, the format bar), the
// choice after pasting addresses, and the hover pop-up that opens 0.5 s
// after the pointer came to rest on a link (0.15 s after a hover pop-up
// closed because the pointer left it; one closed by a key or a click stays
// closed while the pointer rests). At most one pop-up is open; opening
// one closes every other pop-up of the editor, and closing empties the slot
// before the controller closes (it is deleted later, so it may close itself
// from its own handlers). Every key reaches the open pop-up first.
//
// It also holds the editor's "@" picker (MentionController), which closes with
// the other pop-ups and sees the keys after the link pop-up.
//
// Made by the editor's page after its controls; it must outlive the editor.
// GUI thread only.

#include "Velmora/editor/EditorNeighbours.h"
#include "Velmora/links/LinkPopoverMode.h"
#include "Velmora/links/views/LinkPopoverController.h"
#include "Velmora/links/views/MentionController.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace velmora {

class AppStore;
class BlockTextView;
class DelayedCall;
class EditorControls;
class ThoughtMentionCatalog;

class LinkPopovers final : public QObject, public EditorNeighbours {
  Q_OBJECT
public:
  LinkPopovers(EditorControls& controls, AppStore& store);
  ~LinkPopovers() override;

  LinkPopoverController* current() const { return current_; }
  // Refused (false) without a window or an editable editor (hover excepted),
  // while text is composed, or for a range outside the text.
  bool showLinkPopover(LinkPopoverMode mode, TextRange range, std::optional<std::vector<TextRange>> targets = {},
                       std::optional<qsizetype> hoverIndex = std::nullopt);

  // The link under the pointer (document coordinates; none when it left):
  // a hover pop-up opens after it rests there.
  void pointerMoved(std::optional<QPointF> documentPoint);
  void scheduleHover(std::chrono::milliseconds delay);
  std::optional<TextRange> hoveredLink() const { return hovered_; }
  // A card is waiting for the pointer's rest.
  bool hoverPending() const { return hoverTask_ != nullptr; }

  MentionController* mentions() const { return mentions_; }
  // Where the "@" picker finds thoughts by meaning (none: text only); it
  // must outlive this slot.
  void setMentionMeaning(MentionMeaning* meaning) { meaning_ = meaning; }
  void closeMentions();

  // ---- EditorNeighbours ----
  void dismissAllCommands() override;
  void synchronizePickers() override;
  void beginMentions(qsizetype location, const QString& blockID) override;
  std::optional<TextRange> mentionQueryRange() const override;
  void dismissLinkPopover() override;
  void editorFocusLost() override;
  bool popoverShown() const override;
  bool handlePopupKey(QKeyEvent& event) override;
  void showLinkEditor(TextRange range) override;
  void showPastedLinks(TextRange range, const std::vector<TextRange>& links) override;

private:
  BlockTextView* view() const;
  // The hover card's close once the pointer left it; the only close after
  // which a card opens again by itself.
  void closeAfterPointerLeft();

  EditorControls& controls_;
  AppStore& store_;
  QPointer<LinkPopoverController> current_;
  // The link under a document point and the text index hit there.
  std::pair<std::optional<TextRange>, std::optional<qsizetype>> linkAt(std::optional<QPointF> documentPoint) const;

  std::optional<TextRange> hovered_;
  std::optional<qsizetype> hoveredIndex_;
  std::optional<QPointF> pointer_;
  std::unique_ptr<DelayedCall> hoverTask_;
  QPointer<MentionController> mentions_;
  std::unique_ptr<ThoughtMentionCatalog> catalog_;
  MentionMeaning* meaning_ = nullptr;
};

} // namespace velmora
