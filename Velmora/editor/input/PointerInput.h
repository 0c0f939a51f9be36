#pragma once
// What a press, a drag and a release do in the text around the platform's
// own selection tracking: every press ends the block selection, Select All
// widening and keyboard block range; a date chip opens its picker; a link
// chip acts as a button (a click within 3 px opens it, a drag selects from
// it); a click on a text link follows it; clicks switch the editor between
// reading and editing. A link opens only when LinkAddress accepts it.
// GUI thread only.

#include "Velmora/editor/document/EditorText.h"

#include <QPointF>
#include <QString>

#include <functional>
#include <optional>

class QMouseEvent;

namespace velmora {

class BlockTextView;
class EditorInput;

class PointerInput {
public:
  PointerInput(EditorInput& input, BlockTextView& view) : input_(input), view_(view) {}

  // True when the press, drag or release was the editor's (the platform
  // sees none of it).
  bool mousePress(QMouseEvent& event);
  bool mouseMove(QMouseEvent& event);
  bool mouseRelease(QMouseEvent& event);
  // Runs after the platform's own press handling.
  void afterMousePress();
  std::optional<TextRange> linkRange(qsizetype at) const;
  std::optional<QString> linkURL(TextRange range) const;
  // The link under the pointer when the context menu was last built; every
  // press forgets it.
  const std::optional<TextRange>& contextLinkRange() const { return contextLinkRange_; }
  void setContextLinkRange(std::optional<TextRange> range) { contextLinkRange_ = range; }
  // How a link is followed: the store's link router (a thought, an imported
  // page or file, else the desktop's opener). Tests put their own here.
  std::function<void(const QString&)> openLink = [this](const QString& address) { followLink(address); };

private:
  void finishPress();
  // The pointer made a selection: the format bar shows over it.
  void pointerSelectionFinished();
  void clickedOnLink(TextRange range);
  void followLink(const QString& address);

  EditorInput& input_;
  BlockTextView& view_;
  struct LinkPress {
    TextRange range;
    QPointF point;
    bool dragging = false;
  };
  std::optional<LinkPress> linkPress_;
  // A press on a text link, followed on a release within the threshold.
  std::optional<LinkPress> textLinkPress_;
  bool pendingFindClose_ = false;
  // A press in the text whose release ends a pointer selection.
  bool pointerSelecting_ = false;
  bool linkNavigationWasReading_ = false;
  std::optional<TextRange> contextLinkRange_;
};

} // namespace velmora
