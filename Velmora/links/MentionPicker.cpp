/*
 * Runs the pop-up list that follows what is typed after an "@" in an editor. synchronize()
 * re-reads that text, closes the picker when it no longer holds, and otherwise starts a search and
 * redraws. A search has two halves, a catalogue lookup and a delayed one by meaning; each fills
 * its own list, and showRows() merges both into selection_, which keys, clicks and the panel's
 * height then read. The picker ends itself through services_.close, so that its owner lets go too,
 * and late answers are recognised by an operation or search number.
 */
#include "Velmora/links/MentionPicker.h"

#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/editor/EditorDates.h"
#include "Velmora/editor/EditorInput.h"
#include "Velmora/editor/EditorLinkEditing.h"
#include "Velmora/pickers/PickerLabels.h"
#include "Velmora/pickers/PickerRow.h"
#include "Velmora/pickers/PickerSurface.h"
#include "Velmora/pickers/PopupHost.h"
#include "Velmora/pickers/ThoughtMentionCatalog.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/DelayedCalls.h"

#include "core/dates/DateMention.h"
#include "core/foundation/Identifiers.h"
#include "core/model/Availability.h"
#include "core/model/Thought.h"

#include <QKeyEvent>
#include <QLabel>
#include <QTextCursor>
#include <QTimeZone>

#include <algorithm>

namespace velmora {

namespace mention_picker {

constexpr qsizetype kLongestQuery = 80;
constexpr int kRowHeight = 38;
constexpr int kPanelWidth = 320;

bool breaksLine(QChar c) { return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029); }

DateCalendar calendarNow() { return DateCalendar{QString::fromUtf8(QTimeZone::systemTimeZoneId()), QLocale()}; }

} // namespace mention_picker

MentionPicker::MentionPicker(BlockTextView& editor, qsizetype location, QString blockID, PickerLook look,
                             Services services)
    : editor_(&editor), location_(location), blockID_(std::move(blockID)), look_(look),
      services_(std::move(services)) {}

MentionPicker::~MentionPicker() { close(); }

QWidget* MentionPicker::panel() const { return view_; }

// Worked out afresh from the text and caret on each call, so no stored range can go stale after an
// edit. A selection, a caret at or before the "@", or a deleted "@" gives nothing.
std::optional<TextRange> MentionPicker::queryRange() const {
  BlockTextView* editor = editor_;
  if (!editor || !editor->owner()) return std::nullopt;
  const DocumentEditorText& text = editor->editorText();
  const TextRange selected = editor->selectedTextRange();
  if (!selected.isEmpty() || location_ < 0 || location_ >= text.length()) return std::nullopt;
  const qsizetype caret = selected.location;
  // The extra one counts the "@" itself: with location_ 10, a caret at 91 leaves exactly 80
  // characters of query and passes, while 92 does not.
  if (caret <= location_ || caret - location_ > mention_picker::kLongestQuery + 1) return std::nullopt;
  const QString typed = text.text({location_, caret - location_});
  if (!typed.startsWith(u'@') || std::ranges::any_of(typed, mention_picker::breaksLine)) return std::nullopt;
  return TextRange{location_, caret - location_};
}

std::optional<QString> MentionPicker::status() const {
  MentionMeaningState state = meaningState_;
  if (const MentionMeaning* meaning = services_.meaning) {
    state.restoring = meaning->restoring();
    state.preparing = meaning->preparing();
  }
  return mentionStatus(query_, selection_.rows, state);
}

bool MentionPicker::show() {
  if (!editor_ || !editor_->window() || !queryRange()) return false;
  host_ = std::make_unique<PopupHost>(*editor_);
  host_->outsidePress = [this] { services_.close(); };
  host_->unavailable = [this] { services_.close(); };
  host_->reposition = [this] { position(); };
  auto* view = new PickerSurface;
  view->setObjectName(QStringLiteral("mention-picker"));
  view->setAccessibleName(QStringLiteral("Mention"));
  view->setFocusPolicy(Qt::NoFocus);
  view->setLook(look_);
  view_ = view;
  status_ = pickerLabel(QString(), 12, QFont::Normal, view);
  if (!host_->show(view)) return false;
  synchronize();
  // synchronize() may have closed the picker, which clears view_.
  if (!view_) return false;
  if (services_.meaning)
    services_.meaning->watchKey(this, [this] {
      if (view_) search(true);
    });
  return true;
}

// With an unchanged query, as when it is called twice for the same text, search() returns at once
// and the rows are only redrawn.
void MentionPicker::synchronize() {
  const std::optional<TextRange> range = queryRange();
  if (!range) {
    services_.close();
    return;
  }
  query_ = editor_->editorText().text({range->location + 1, range->length - 1});
  search();
  showRows();
}

// searchedFor_ starts without a value, so the first search runs even for an empty query. A repeat
// for the same query keeps the rows, the highlight and the matches by meaning until newer ones
// arrive.
void MentionPicker::search(bool again) {
  if (!services_.catalog || !services_.store || (!again && searchedFor_ == query_)) return;
  if (searchedFor_ != query_) {
    // A new query starts a new list: no rows, no highlight, nothing kept.
    selection_ = {};
    thoughts_.clear();
    meaning_.clear();
  }
  searchedFor_ = query_;
  MentionRequest request;
  request.library = services_.store->archive().collection;
  request.revision = services_.store->revisions().collection;
  if (editor_ && editor_->owner()) request.excluded = editor_->owner()->ref().rawID;
  request.query = query_;
  request.limit = kMostMentionThoughts;
  request.recentLimit = 4;
  ThoughtMentionCatalog* catalog = services_.catalog;
  catalog->search(std::move(request)).then(this, [this, catalog](const MentionAnswer& answer) {
    // Answers to an earlier request than the catalogue's latest are dropped, so slow results for
    // "pl" cannot replace those for "pla".
    if (answer.operation != catalog->latestOperation() || !answer.matches) return;
    thoughts_ = *answer.matches;
    showRows();
  });
  searchByMeaning();
  // synchronize() redraws after a normal search; a repeat comes from the key watcher, so the
  // changed status must be shown here.
  if (again) showRows();
}

void MentionPicker::searchByMeaning() {
  // Every search drops the pause and whatever is in flight.
  ++meaningSearch_;
  meaningPause_.reset();
  meaningState_ = {};
  const QString trimmed = query_.trimmed();
  MentionMeaning* meaning = services_.meaning;
  if (trimmed.isEmpty() || !meaning || !meaning->configured() || !editor_ || !editor_->owner()) return;
  std::optional<QString> excluded;
  if (const Thought* source = velmora::source(services_.store->archive().collection, editor_->owner()->ref()))
    excluded = source->id;
  meaningState_.pending = true;
  // The number is copied now and compared when the answer comes. If this search is 5 and another
  // keystroke starts 6, the answer to 5 finds the numbers unequal and changes nothing; close()
  // bumps the number for the same purpose.
  const quint64 started = meaningSearch_;
  meaningPause_ = services_.store->delays().after(kMeaningPause, [this, meaning, trimmed, excluded, started] {
    meaning->search(trimmed, excluded)
        .then(this, [this, started](const std::optional<std::vector<SearchMatch>>& found) {
          if (started != meaningSearch_) return;
          meaningState_.pending = false;
          // No value means the search failed, while an empty list is a success without matches.
          // After a failed repeat, the earlier matches by meaning stay listed.
          meaningState_.failed = !found;
          if (found) meaning_ = *found;
          showRows();
        });
  });
}

void MentionPicker::showRows() {
  if (!editor_) return;
  // Matches by meaning were found on the index's copy of the library: one
  // that went since is left out.
  std::vector<SearchMatch> meaning;
  if (services_.store)
    for (const SearchMatch& match : meaning_)
      if (match.ref && isAvailable(services_.store->archive().collection, *match.ref)) meaning.push_back(match);
  // The selection is updated before the view is checked, because the row widgets below are drawn
  // from its merged order and highlight.
  selection_.update(mentionRows(query_, mergeMentionMatches(thoughts_, meaning), mention_picker::calendarNow(),
                                editor_->owner()->store().clock().now()));
  if (!view_) return;
  const std::vector<MentionRow>& shown = selection_.rows;
  const std::size_t chosen = selected();
  for (const QPointer<PickerRow>& row : rowViews_)
    if (row) row->deleteLater();
  rowViews_.clear();
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const MentionRow& data = shown[i];
    const QString symbol = data.kind == MentionRow::Kind::thought ? QStringLiteral("doc.text")
                                                                   : QStringLiteral("calendar");
    auto* row = new PickerRow(data.title, symbol, view_);
    row->setLook(look_);
    row->setAccessibleName(data.title);
    row->setAccessibleDescription(data.detail);
    row->setChosen(i == chosen);
    row->setAccessory(i == chosen ? std::optional(QStringLiteral("return")) : std::nullopt);
    // The captured index stays right because the widgets are rebuilt whenever the rows change
    // here.
    connect(row, &PickerRow::clicked, this, [this, i] { choose(i); });
    row->setGeometry(8, 8 + rowsHeight(i), mention_picker::kPanelWidth - 16, mention_picker::kRowHeight);
    row->show();
    rowViews_.emplace_back(row);
  }
  const std::optional<QString> line = status();
  status_->setText(line.value_or(QString()));
  status_->setVisible(line.has_value());
  setPickerInk(*status_, look_, PickerInk::tertiary);
  // Has to agree with the height in position(): three rows take 114, so the status line sits at
  // 126 and ends at 144 in a panel 160 high.
  status_->setGeometry(18, 12 + rowsHeight(shown.size()), mention_picker::kPanelWidth - 36, 18);
  status_->setToolTip(line.value_or(QString()));
  position();
}

int MentionPicker::rowsHeight(std::size_t rows) {
  return static_cast<int>(rows) * mention_picker::kRowHeight;
}

void MentionPicker::position() {
  BlockTextView* editor = editor_;
  if (!editor || !host_ || !view_) return;
  QTextCursor cursor(editor->document());
  // The panel hangs from the "@", not from the caret, so it does not slide sideways as the query
  // grows.
  cursor.setPosition(editor->editorText().documentPosition(location_));
  const QRectF anchor = host_->toWindow(QRectF(editor->cursorRect(cursor)));
  const QRectF area = host_->area();
  const double height = 16 + rowsHeight(selection_.rows.size()) + (status() ? 30 : 0);
  const double width = std::min<double>(area.width(), mention_picker::kPanelWidth);
  double y = anchor.bottom() + 6;
  // Without room below, the panel goes above the line, but not past the area's top. With the area
  // ending at 600, a line from 560 to 580 and a height of 160, it would reach 746, so it starts at
  // 394.
  if (y + height > area.bottom()) y = std::max(area.top(), anchor.top() - 6 - height);
  const double x = std::min(std::max(area.left(), anchor.left() - 12), area.right() - width);
  host_->place(QRectF(x, y, width, height).toRect());
}

// Returns true when the key is used up; on false the editor handles it as usual. While an input
// method is composing, keys are left to it.
bool MentionPicker::handleKey(QKeyEvent& event) {
  BlockTextView* editor = editor_;
  if (!editor || editor->hasMarkedText()) return false;
  // The keypad flag is left out of the mask, so Enter on the keypad still counts as a key without
  // modifiers.
  const Qt::KeyboardModifiers held =
      event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (held) return false;
  switch (event.key()) {
  case Qt::Key_Return:
  case Qt::Key_Enter:
  case Qt::Key_Tab:
    if (selected() < selection_.rows.size()) {
      choose(selected());
      return true;
    }
    // With no row highlighted, selected() equals the row count; the picker closes and Return or
    // Tab goes on to the editor.
    services_.close();
    return false;
  case Qt::Key_Escape: services_.close(); return true;
  case Qt::Key_Down:
  case Qt::Key_Up:
    selection_.move(event.key() == Qt::Key_Down ? 1 : -1);
    showRows();
    return true;
  default: return false;
  }
}

void MentionPicker::choose(std::size_t index) {
  BlockTextView* editor = editor_;
  const std::optional<TextRange> range = queryRange();
  if (!editor || !range || index >= selection_.rows.size() || !editor->owner()) return;
  // The row and the date callback are copied before services_.close() empties the picker's slot.
  // Everything after that call works on locals only, so keep members out of the code below it.
  const MentionRow row = selection_.rows[index];
  auto pickDate = services_.pickDate;
  services_.close();
  switch (row.kind) {
  case MentionRow::Kind::thought: {
    // The picker is already closed here, so when links cannot be edited the "@" text simply stays
    // as typed.
    if (!row.thoughtID || !EditorLinkEditing::canEditLinks(*editor)) return;
    const LinkMention chip{MentionTexts::kThoughtLinkPrefix + *row.thoughtID, std::nullopt};
    BlockEditorCoordinator* owner = editor->owner();
    editor->input().labelledBatch(MentionTexts::kMentionThought, [&] {
      owner->nextEditLabel = MentionTexts::kMentionThought;
      EditorLinkEditing::replaceValidatedLink(*editor, *range, chip);
    });
    break;
  }
  case MentionRow::Kind::day:
    if (row.day)
      EditorDates::replaceDate(*editor, *range,
                               DateMention{newIdentifier(), *row.day, false, mention_picker::calendarNow().zoneID});
    break;
  case MentionRow::Kind::pickDate:
    // The text is left unchanged here; the date picker receives the range of the "@" and its
    // query.
    if (pickDate) pickDate(*range);
    break;
  }
  if (editor->isVisible()) editor->setFocus(Qt::OtherFocusReason);
}

// May run more than once, by way of the close callback and again from the destructor; the second
// time there is no host left to close.
void MentionPicker::close() {
  ++meaningSearch_;
  meaningPause_.reset();
  if (host_) host_->close();
  host_.reset();
  view_ = nullptr;
}

} // namespace velmora
