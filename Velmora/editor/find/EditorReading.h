#pragma once
// Where the reader of one editor is: the reading position it notes and puts
// back, the outline section it publishes, and the passages it reveals when
// the store asks. Owned by the editor's coordinator. GUI thread only.
//
// Noting. Scrolling and moving the caret mark the position dirty and start a
// 0.15 s wait (the store's delayed calls, so tests move time by hand); each
// newer move restarts it, so continuous scrolling notes one position, 0.15 s
// after the last movement. Noting (captureReadingPosition) anchors the caret
// and the first character at the top of the viewport (ReadingAnchors.h),
// measures how far the top lies below that character's line, and hands the
// position to AppStore::rememberReadingPosition, which stores and saves only
// a changed one. Nothing is noted while the find bar is open, while the
// editor renders, while a restore waits or runs, or while an input method
// composes: the moves those cause are not the reader's.
//
// Putting back. A new editor, one that switched to other writing and one
// told to take its place from the presentation again restores once its
// text view shows with a width: the caret at its anchor, the same line at
// the same distance below the top (or the very top), the offset kept within
// 1,000 points. A pending reveal request for the editor's writing wins.
//
// The outline section. Every caret move, capture, restore and reveal says
// which block the reader is at (the revealed passage while one is pinned,
// else the caret's block after a caret move and the top block after a
// scroll); the heading whose section holds it is published one event-loop
// turn later, the last call of a turn winning.
//
// Revealing (PassageReveal.cpp). A request of the store for this editor's
// writing unfolds what hides its block, places the block (scrolled into
// view, or its first line 24 points below the top, or for a task a quarter
// of the viewport down, at most 140 points), shows the passage cue for 1.4 s
// and leaves the editor reading (the page has the keyboard) or editing at
// the passage. A request that cannot be carried out yet (a covering page,
// no width) stays pending and is tried again after the next layout.

#include "core/storage/LibraryPresentation.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace velmora {

class BlockEditorCoordinator;
class BlockTextView;
class DelayedCall;

class EditorReading final : public QObject {
public:
  // How long scrolling must pause before the position is noted.
  static constexpr int kCaptureDelayMilliseconds = 150;

  explicit EditorReading(BlockEditorCoordinator& editor);
  ~EditorReading() override;

  // ---- state ----
  bool needsPositionRestore() const { return needsPositionRestore_; }
  bool restoringPosition() const { return restoringPosition_; }
  bool positionDirty() const { return positionDirty_; }
  void markPositionDirty() { positionDirty_ = true; }
  bool captureScheduled() const { return capture_ != nullptr; }
  void cancelCapture();
  const std::optional<QString>& outlinePassageID() const { return outlinePassageID_; }
  bool outlineFollowsCaret() const { return outlineFollowsCaret_; }
  void setOutlineState(std::optional<QString> passageID, bool followsCaret);
  std::int64_t outlineSectionRevision() const { return outlineSectionRevision_; }
  const std::optional<QString>& revealToken() const { return revealToken_; }

  // ---- following the view ----
  // Starts following the view's scrolling and layout; the view must
  // outlive the following, or stop() be called first.
  void observe(BlockTextView& view);
  // Notes the position once more and stops following.
  void stop();

  // ---- the position ----
  void captureReadingPosition(bool schedule);
  void restoreReadingPositionIfNeeded();
  // A restore (or a reveal) waits: tried on the next event-loop turn.
  void scheduleRestore();
  // The viewport moved (a scroll) or the caret did (`selection`).
  void readingViewportChanged(bool selection);
  // Every change of the selection outside rendering.
  void readingSelectionChanged();
  // The editor shows other writing (noted before the switch by the caller).
  void showReference();
  // Takes the place the presentation holds at the next layout, dropping
  // what was noted since the last capture.
  void restoreFromPresentation();
  // The text's width is about to change (the outline panel): notes the
  // place now and puts it back after the next layout. Only for the
  // session's focused writing, and not while a restore waits.
  void keepPlaceAcrossRelayout();

  // ---- the outline ----
  void updateOutlineSection(const std::optional<QString>& blockID);

  // ---- passages (PassageReveal.cpp) ----
  void revealPassageIfNeeded();
  void beginEditingRevealedPassage();

  // The store's reading position for this editor's writing.
  const ReadingPosition* storedPosition() const;

private:
  bool findBarOpen() const;
  bool revealPending() const;
  void publishOutlineSection(std::int64_t revision);

  BlockEditorCoordinator& editor_;
  bool needsPositionRestore_ = true;
  bool restoringPosition_ = false;
  bool positionDirty_ = false;
  bool restoreScheduled_ = false;
  std::unique_ptr<DelayedCall> capture_;
  std::optional<QString> revealToken_;
  std::optional<QString> outlinePassageID_;
  bool outlineFollowsCaret_ = false;
  std::int64_t outlineSectionRevision_ = 0;
  std::optional<QString> outlineBlockID_;
  QObject* observed_ = nullptr;
};

} // namespace velmora
