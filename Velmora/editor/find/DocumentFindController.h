#pragma once
// Find in the open writing: a bar above the text (FindBar) where the user
// types a query; every occurrence is counted and highlighted, one is
// active (selected, scrolled into view, and shown although a folded toggle
// would hide it), and the user steps through them. "Done" keeps the active
// match selected and goes on editing there (saving the toggles it
// unfolded); cancelling (Escape, "×") puts back the selection, scroll
// position, folds, outline state and keyboard focus the editor had when the
// bar opened.
//
// Owned by the editor's text view (BlockTextView::documentFind()), made on
// the first find and kept with its query until the view shows other
// writing. Matching is the library's (WritingFind::matches over all of the
// editor's blocks, folded ones included); the rules that need no widget are
// FindRules. While the bar is open the editor notes no reading position and
// moves no focus on its own; `updating` keeps the renders the controller
// causes itself from coming back to it. Without the text view or its
// coordinator every operation does nothing. GUI thread only.

#include "Velmora/editor/find/FindRules.h"

#include "core/model/WritingFind.h"
#include "core/storage/LibraryPresentation.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

class QPainter;

namespace velmora {

class BlockTextView;
class FindBar;

class DocumentFindController final : public QObject {
public:
  explicit DocumentFindController(BlockTextView& text);
  ~DocumentFindController() override;

  FindBar& bar() const { return *bar_; }
  bool isOpen() const { return isOpen_; }
  const std::vector<WritingFind::Match>& matches() const { return matches_; }
  qsizetype activeIndex() const { return activeIndex_; }

  // Shows the bar, saving the editor's state first (or, when it shows,
  // only focuses the field).
  void open();
  // The matches of the field's text, and the active one: the first at or
  // after the selection the bar opened with.
  void updateQuery();
  // Steps the active match (+1 next, -1 previous), wrapping; opens the bar
  // first when it is closed.
  void move(int delta);
  // Hides the bar; `restoring` puts back what it saved, `focus` gives the
  // keyboard back to the editor.
  void close(bool restoring, bool focus);
  // The editor's blocks changed (a render or a text change).
  void documentDidChange();
  // The highlights of the matches in `dirty` (document coordinates), behind
  // the text: the active match orange and outlined, the others yellow.
  void drawHighlights(QPainter& painter, const QRectF& dirty);

private:
  void present();
  std::optional<TextRange> textRange(const WritingFind::Match& match) const;
  bool activeValid() const { return activeIndex_ >= 0 && activeIndex_ < qsizetype(matches_.size()); }
  const std::vector<FindRules::PlacedMatch>& placedMatches();

  QPointer<BlockTextView> text_;
  FindBar* bar_;
  std::vector<WritingFind::Match> matches_;
  qsizetype activeIndex_ = 0;
  bool isOpen_ = false;
  bool updating_ = false;
  std::optional<ReadingAnchor> originalStart_;
  std::optional<ReadingAnchor> originalEnd_;
  TextRange originalSelection_;
  QPoint originalScroll_;
  QSet<QString> originalCollapsed_;
  std::optional<QString> originalOutlinePassageID_;
  std::optional<QString> originalOutlineSectionID_;
  bool originalOutlineFollowsCaret_ = false;
  bool wasEditing_ = false;
  // The matches as text ranges for painting, valid while the text and the
  // matches stay as they were.
  std::vector<FindRules::PlacedMatch> placed_;
  bool placedValid_ = false;
};

} // namespace velmora
