#pragma once
// The "@" picker: opened when "@" is typed at the start of a text, after
// white space or an opening bracket, it follows what is typed after the "@"
// and offers the date rows (MentionChoice::dates) and the thoughts that
// match, found by the thought catalogue over the library as it was at
// opening and, with a model key in use, by meaning once typing pauses for
// 350 ms. Choosing a thought replaces the "@" text by a chip linking it (one
// undo step "Mention thought"); a day writes a date chip; "Pick a date…"
// and "Set reminder…" hand the "@" text to the date-and-reminder picker,
// which takes the keyboard.
//
// It never takes the keyboard itself: the editor offers it each key first.
// Return, Tab and keypad Enter choose the highlighted row, the arrows move
// it (announced to assistive technology), Escape closes; Home, End, Left
// and Right, and any of those keys with a modifier, close it and go on to
// the editor. After every change it checks that the text still reads "@"
// and a query of at most 350 units, the caret at its end, in the block it
// opened in, with no line break, tab, "@" or chip in the query; otherwise
// it closes.
//
// Its panel is an overlay in the editor's window beside the "@", 370 wide,
// up to six rows high; it picks its side (above or below) once and closes
// when that side has no room left, when the "@" scrolls away, on a press
// outside it and when the window stops being active. Once the user has
// moved the highlight, late rows are added after the others. GUI thread
// only.

#ifndef Q_MOC_RUN
#include "Velmora/editor/document/EditorText.h"
#include "Velmora/links/views/MentionChoice.h"
#include "Velmora/links/views/MentionMeaning.h"
#include "Velmora/pickers/views/PickerLook.h"
#include "core/model/Collection.h"
#include "core/model/ContentRef.h"
#endif

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QKeyEvent;

namespace velmora {

class AppStore;
class BlockTextView;
class DelayedCall;
class MentionPickerView;
class PopupHost;
class ThoughtMentionCatalog;

class MentionController final : public QObject {
  Q_OBJECT
public:
  struct Services {
    AppStore* store = nullptr;
    ThoughtMentionCatalog* catalog = nullptr;
    // Empties the owner's slot, then closes this picker.
    std::function<void()> close;
    // Opens the date-and-reminder picker over the "@" text, preset with the
    // chip given (none: a fresh one).
    std::function<void(TextRange range, const std::optional<DateMention>& initial)> pickDate;
    // Thoughts by meaning; none: text matches only.
    MentionMeaning* meaning = nullptr;
  };

  static constexpr std::chrono::milliseconds kMeaningPause{350};
  // The longest "@" text, in UTF-16 units from the "@" to the caret.
  static constexpr qsizetype kLongestQuery = 350;

  MentionController(BlockTextView& editor, qsizetype start, QString blockID, PickerLook look, Services services);
  ~MentionController() override;

  bool show();
  void synchronize();
  bool handleKey(QKeyEvent& event);
  void position();
  void choose(const MentionChoice& choice);
  // The pointer came onto a row: it becomes the chosen one.
  void pointed(const QString& id);
  void close();

  // The "@" and the query after it, while the rules hold.
  std::optional<TextRange> queryRange() const;
  const std::optional<QString>& query() const { return query_; }
  const MentionSelection& selection() const { return selection_; }
  const std::vector<MentionChoice>& rows() const { return selection_.rows; }
  const MentionSearchFeedback& feedback() const { return feedback_; }
  // The status line as shown (empty: hidden).
  QString status() const;
  std::optional<bool> above() const { return above_; }
  MentionPickerView* view() const;
  // The last announcement to assistive technology ("Today, 14 Oct 2026, 1
  // of 3").
  const QString& lastAnnouncement() const { return lastAnnouncement_; }

private:
  struct Typed {
    TextRange range;
    QString query;
  };
  // The "@" text as the rules read it now; none when it no longer holds.
  std::optional<Typed> readTyped() const;
  bool canEdit() const;
  void search();
  void searchByMeaning(const QString& trimmed);
  void refresh();
  void showSelection();
  void announce();

  QPointer<BlockTextView> editor_;
  qsizetype start_;
  QString blockID_;
  PickerLook look_;
  Services services_;
  std::optional<ContentRef> sourceRef_;
  std::optional<QString> sourceID_;
  // The library the catalogue searches: as it was when the picker opened.
  Collection library_;
  std::int64_t libraryRevision_ = 0;
  TextRange range_;
  std::optional<QString> query_;
  MentionSelection selection_;
  std::vector<SearchMatch> local_;
  std::vector<SearchMatch> semantic_;
  MentionSearchFeedback feedback_;
  bool unavailableResult_ = false;
  std::optional<bool> above_;
  bool closed_ = false;
  // Bumped by every search and by closing, so older answers are dropped.
  quint64 search_ = 0;
  std::unique_ptr<DelayedCall> meaningPause_;
  std::unique_ptr<PopupHost> host_;
  QPointer<MentionPickerView> view_;
  QString lastAnnouncement_;
};

} // namespace velmora
