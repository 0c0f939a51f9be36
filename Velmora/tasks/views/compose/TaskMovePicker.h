#pragma once
// "Move to thought": a pop-up that finds a destination thought for one task
// and moves the task there (moveTask). The search runs on the thought
// catalogue's worker; each search carries the key "<revision>:<query>" and
// an answer for another key is dropped, so a slow search for an old query
// never overwrites a newer one. The task's own thought is never offered.
// An empty query lists recent thoughts. Up and Down move the highlight,
// Return or a click chooses; a refusal keeps the pop-up open with its
// reason until the cause ends or the user types.

#include "Velmora/controls/look/FloatingContentView.h"
#include "Velmora/store/PaletteSelection.h"
#include "Velmora/store/SearchMatch.h"
#include "Velmora/store/TaskMove.h"

#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QListWidget;

namespace velmora {

class AppStore;
class PaletteInput;
class ThoughtMentionCatalog;

class TaskMovePicker final : public FloatingContentView {
  Q_OBJECT
public:
  static constexpr int kWidth = 350;
  static constexpr qsizetype kLimit = 40;

  TaskMovePicker(AppStore& store, QString taskID, Appearance appearance, QWidget* parent = nullptr);
  ~TaskMovePicker() override;

  // Shows the picker inside `anchor`'s window, beside `anchorRect` (in the
  // anchor's coordinates; its bounds when none), with the keyboard in its
  // field; a press elsewhere closes it, and it deletes itself once closed.
  // None when the anchor is in no window.
  static TaskMovePicker* present(AppStore& store, const QString& taskID, QWidget* anchor, Appearance appearance,
                                 std::optional<QRect> anchorRect = std::nullopt);

  // Closes the picker; by default hides and deletes it.
  std::function<void()> dismiss;

  PaletteInput* input() const { return input_; }
  QListWidget* list() const { return list_; }
  QLabel* emptyLine() const { return empty_; }
  QLabel* issueLine() const { return issue_; }
  const std::vector<SearchMatch>& matches() const { return matches_; }
  const PaletteSelection& selection() const { return selection_; }
  const QString& searchKey() const { return key_; }
  // The key whose answer the list shows (empty before the first answer).
  const QString& shownKey() const { return shownKey_; }
  // The reason shown now, if any.
  std::optional<TaskMoveFailure> issue() const;

  void choose(const SearchMatch& match);
  void chooseHighlighted();
  void moveHighlight(int offset);

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  std::optional<TaskMoveFailure> unavailable() const;
  void search();
  void showMatches();
  void refreshIssue();
  void queryEdited();

  AppStore& store_;
  QString taskID_;
  std::unique_ptr<ThoughtMentionCatalog> catalog_;
  PaletteInput* input_ = nullptr;
  QListWidget* list_ = nullptr;
  QLabel* empty_ = nullptr;
  QLabel* issue_ = nullptr;
  QString key_;
  QString shownKey_;
  std::shared_ptr<std::atomic<bool>> cancel_;
  std::vector<SearchMatch> matches_;
  PaletteSelection selection_;
  std::optional<TaskMoveFailure> failure_;
  std::optional<QString> failedDestination_;
  bool dismissed_ = false;
};

} // namespace velmora
