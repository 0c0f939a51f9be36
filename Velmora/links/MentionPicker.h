#pragma once
// The "@" picker: opened when "@" is typed at the start of a text, after
// white space or an opening bracket, it follows what is typed after the "@"
// and offers days and thoughts (MentionRows); with a model key in use, the
// thoughts related by meaning join them once typing pauses. Return, Tab or a click on a
// thought replaces the "@" text by a chip linking the thought, one undo step
// "Mention thought"; a day row writes a date chip; "Pick a date…" opens the
// date picker over the "@" text. Thoughts are found by the thought catalogue
// on its worker thread; a stale answer is dropped.
//
// Once the user has moved the highlight, rows that arrive late (those found
// by meaning) are added after the others, so nothing moves under it. While
// the saved model key is still being read the status line says so; when
// the key's state changes, the picker searches again.
//
// It never takes the keyboard: the editor offers it the arrows, Return, Tab
// and Escape first, and after every change it checks that the text still
// reads "@" and a query of at most 80 characters without a line break, the
// caret inside it; otherwise it closes. GUI thread only.

#include "Velmora/editor/EditorText.h"
#include "Velmora/links/MentionMeaning.h"
#include "Velmora/links/MentionRows.h"
#include "Velmora/pickers/PickerLook.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QKeyEvent;
class QLabel;

namespace velmora {

class AppStore;
class BlockTextView;
class DelayedCall;
class PickerRow;
class PickerSurface;
class PopupHost;
class ThoughtMentionCatalog;

class MentionPicker final : public QObject {
  Q_OBJECT
public:
  struct Services {
    AppStore* store = nullptr;
    ThoughtMentionCatalog* catalog = nullptr;
    // Empties the owner's slot, then closes this picker.
    std::function<void()> close;
    // Opens the date picker over the "@" text.
    std::function<void(TextRange range)> pickDate;
    // Thoughts by meaning, asked 350 ms after the query last changed; none:
    // text matches only.
    MentionMeaning* meaning = nullptr;
  };

  static constexpr std::chrono::milliseconds kMeaningPause{350};

  MentionPicker(BlockTextView& editor, qsizetype location, QString blockID, PickerLook look, Services services);
  ~MentionPicker() override;

  bool show();
  void synchronize();
  bool handleKey(QKeyEvent& event);
  void choose(std::size_t row);
  void close();

  // The "@" and the query after it, while it holds.
  std::optional<TextRange> queryRange() const;
  const QString& query() const { return query_; }
  const std::vector<MentionRow>& rows() const { return selection_.rows; }
  // The highlighted row's place, or rows().size() when none is.
  std::size_t selected() const { return selection_.selectedIndex().value_or(selection_.rows.size()); }
  std::optional<QString> status() const;
  QWidget* panel() const;

private:
  // Both searches for the query; `again` repeats them for the same query
  // (the model key's state moved), keeping the rows and the highlight.
  void search(bool again = false);
  void searchByMeaning();
  void showRows();
  void position();
  static int rowsHeight(std::size_t rows);

  QPointer<BlockTextView> editor_;
  qsizetype location_;
  QString blockID_;
  PickerLook look_;
  Services services_;
  QString query_;
  std::vector<SearchMatch> thoughts_;
  std::vector<SearchMatch> meaning_;
  MentionMeaningState meaningState_;
  std::unique_ptr<DelayedCall> meaningPause_;
  // Bumped by every search, so an older answer by meaning is dropped.
  quint64 meaningSearch_ = 0;
  MentionSelection selection_;
  std::optional<QString> searchedFor_;
  std::unique_ptr<PopupHost> host_;
  QPointer<PickerSurface> view_;
  QPointer<QLabel> status_;
  std::vector<QPointer<PickerRow>> rowViews_;
};

} // namespace velmora
