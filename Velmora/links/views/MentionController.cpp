/*
 * Follows the text after an "@", offers rows for it and carries out the chosen one. Keys and
 * choices first pass through synchronize, which closes the picker when the text no longer fits and
 * starts a search when the query changed. Local and by-meaning answers arrive later and meet in
 * refresh, which rebuilds the rows, the view and the position. Many steps can end in
 * services_.close, and callers read closed_ afterwards, so this object has to stay alive until the
 * running method returns.
 */
#include "Velmora/links/views/MentionController.h"

#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/editor/chips/EditorDates.h"
#include "Velmora/editor/chips/EditorLinkEditing.h"
#include "Velmora/editor/input/EditorInput.h"
#include "Velmora/links/views/MentionPickerView.h"
#include "Velmora/pickers/ThoughtMentionCatalog.h"
#include "Velmora/pickers/views/PopupHost.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/DelayedCalls.h"

#include "core/model/Availability.h"
#include "core/model/Thought.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QTextCursor>
#include <QTimeZone>

#include <algorithm>

namespace velmora {

namespace mention_controller {

// What ends the query: a line break of any kind, a tab, a second "@" or a
// chip's placeholder.
bool endsQuery(QChar c) {
  switch (c.unicode()) {
  case u'\n':
  case u'\r':
  case 0x0B:
  case 0x0C:
  case 0x85:
  case 0x2028:
  case 0x2029:
  case u'\t':
  case u'@':
  case 0xFFFC: return true;
  default: return false;
  }
}

// Asked when a modifier is held, or for Backtab. Letters are not listed, so typing a capital with
// Shift leaves the picker open.
bool isArrowOrEnd(int key) {
  switch (key) {
  case Qt::Key_Return:
  case Qt::Key_Enter:
  case Qt::Key_Tab:
  case Qt::Key_Backtab:
  case Qt::Key_Home:
  case Qt::Key_End:
  case Qt::Key_Left:
  case Qt::Key_Right:
  case Qt::Key_Up:
  case Qt::Key_Down: return true;
  default: return false;
  }
}

DateEnvironment environment(const AppStore* store) {
  return {store ? &store->clock() : nullptr, QString::fromUtf8(QTimeZone::systemTimeZoneId()), QLocale()};
}

} // namespace mention_controller

MentionController::MentionController(BlockTextView& editor, qsizetype start, QString blockID, PickerLook look,
                                     Services services)
    : editor_(&editor),
      start_(start),
      blockID_(std::move(blockID)),
      look_(look),
      services_(std::move(services)),
      range_{start, 1} {
  // Without an owner sourceRef_ stays empty, canEdit is false and show closes the picker at once.
  // The id of the thought being written in is kept so that the searches can leave it out.
  if (BlockEditorCoordinator* owner = editor.owner()) {
    sourceRef_ = owner->ref();
    library_ = owner->store().archive().collection;
    libraryRevision_ = owner->store().revisions().collection;
    if (const Thought* source = velmora::source(library_, owner->ref())) sourceID_ = source->id;
  }
}

MentionController::~MentionController() {
  close();
}

MentionPickerView* MentionController::view() const {
  return view_;
}

// Compares the editor's present owner with the ref kept at opening, so an editor that now shows
// other content ends the picker. Availability is asked of the live archive, not of library_.
bool MentionController::canEdit() const {
  BlockTextView* editor = editor_;
  if (!editor || editor->isReadOnly() || !editor->window() || !sourceRef_) return false;
  BlockEditorCoordinator* owner = editor->owner();
  if (!owner || !(owner->ref() == *sourceRef_) || owner->store().readOnly()) return false;
  return isAvailable(owner->store().archive().collection, *sourceRef_);
}

// With "see @tom", start_ at 4 and the caret at 8, this gives the range {4, 4} and the query
// "tom". The length limit counts the "@", so the query itself has at most 349 units. Bounds are
// tested before the text at start_ is read.
std::optional<MentionController::Typed> MentionController::readTyped() const {
  BlockTextView* editor = editor_;
  if (!editor || !editor->owner()) return std::nullopt;
  const DocumentEditorText& text = editor->editorText();
  const TextRange selected = editor->selectedTextRange();
  const qsizetype caret = selected.location;
  if (!selected.isEmpty() || caret <= start_ || caret > text.length() || start_ < 0 || start_ >= text.length())
    return std::nullopt;
  if (text.text({start_, 1}) != QStringLiteral("@") || editor->owner()->currentID() != blockID_ ||
      caret - start_ > kLongestQuery)
    return std::nullopt;
  QString query = text.text({start_ + 1, caret - start_ - 1});
  if (std::ranges::any_of(query, mention_controller::endsQuery)) return std::nullopt;
  return Typed{{start_, caret - start_}, std::move(query)};
}

std::optional<TextRange> MentionController::queryRange() const {
  if (closed_) return std::nullopt;
  const std::optional<Typed> typed = readTyped();
  return typed ? std::optional(typed->range) : std::nullopt;
}

bool MentionController::show() {
  BlockTextView* editor = editor_;
  if (!editor) return false;
  if (!canEdit()) {
    services_.close();
    return false;
  }
  host_ = std::make_unique<PopupHost>(*editor);
  host_->outsidePress = [this] { services_.close(); };
  host_->unavailable = [this] { services_.close(); };
  host_->reposition = [this] { position(); };
  auto* view = new MentionPickerView;
  view->setLook(look_);
  view->chooseRow = [this](const MentionChoice& choice) { choose(choice); };
  view->pointedAt = [this](const QString& id) { pointed(id); };
  view_ = view;
  if (!host_->show(view)) return false;
  // query_ is still unset here, and unset differs even from an empty query, so this call starts
  // the first search. It may also close the picker, hence the test after it.
  synchronize();
  if (closed_) return false;
  if (services_.meaning)
    services_.meaning->watchKey(this, [this] {
      if (!closed_ && query_) search();
    });
  return true;
}

void MentionController::synchronize() {
  if (closed_) return;
  if (!canEdit()) {
    services_.close();
    return;
  }
  // While an input method is composing, the text is provisional, so the picker keeps its rows
  // until a later call.
  if (editor_->hasMarkedText()) return;
  const std::optional<Typed> typed = readTyped();
  if (!typed) {
    services_.close();
    return;
  }
  range_ = typed->range;
  // An unchanged query keeps its rows, highlight and running searches. A changed one clears the
  // old results, so matches for "to" are not listed under "tom", and navigating starts again as
  // false.
  if (query_ == typed->query) {
    position();
    return;
  }
  query_ = typed->query;
  selection_ = {};
  local_.clear();
  semantic_.clear();
  search();
  position();
}

void MentionController::search() {
  // Each search takes a new number, and its answers compare theirs with the current one before
  // touching any state. Dropping the pause stops a meaning search that has not been sent yet; one
  // already sent is caught by the number.
  ++search_;
  meaningPause_.reset();
  const QString trimmed = query_.value_or(QString()).trimmed();
  feedback_ = {.localPending = true};
  unavailableResult_ = false;
  refresh();
  if (closed_ || !services_.catalog) return;
  const quint64 started = search_;
  MentionRequest request;
  request.library = library_;
  request.revision = libraryRevision_;
  request.excluded = sourceID_;
  request.query = trimmed;
  request.limit = kMostMentionThoughts;
  request.recentLimit = 4;
  services_.catalog->search(std::move(request)).then(this, [this, started](const MentionAnswer& answer) {
    if (started != search_ || closed_) return;
    feedback_.localPending = false;
    if (answer.matches)
      local_ = *answer.matches;
    else
      feedback_.localFailed = true;
    refresh();
  });
  searchByMeaning(trimmed);
}

void MentionController::searchByMeaning(const QString& trimmed) {
  MentionMeaning* meaning = services_.meaning;
  if (trimmed.isEmpty() || !meaning || !meaning->configured() || !services_.store || closed_) return;
  feedback_.semanticPending = true;
  refresh();
  const quint64 started = search_;
  // Every keystroke that changes the query drops this pause, so only a
  // pause in typing reaches the service.
  meaningPause_ = services_.store->delays().after(kMeaningPause, [this, meaning, trimmed, started] {
    meaning->search(trimmed, sourceID_).then(this, [this, started](const MentionMeaningResult& found) {
      if (started != search_ || closed_) return;
      feedback_.semanticPending = false;
      if (found)
        semantic_ = *found;
      else
        feedback_.semanticFailed = true;
      refresh();
    });
  });
}

void MentionController::refresh() {
  if (closed_) return;
  if (!canEdit()) {
    services_.close();
    return;
  }
  const AppStore& store = editor_->owner()->store();
  const Collection& library = store.archive().collection;
  std::vector<MentionChoice> thoughts;
  // Matches come from the library as it was at opening, so each is checked against the live one,
  // and those gone do not use up one of the eight places. With nothing typed, three date rows and
  // at most three thoughts make six.
  for (const SearchMatch& match : mergeMentionMatches(local_, semantic_)) {
    if (static_cast<qsizetype>(thoughts.size()) >= kMostMentionThoughts) break;
    if (match.ref && isAvailable(library, *match.ref)) thoughts.push_back(thoughtChoice(match));
  }
  if (query_.value_or(QString()).isEmpty() && static_cast<qsizetype>(thoughts.size()) > kMostRecentMentionThoughts)
    thoughts.resize(kMostRecentMentionThoughts);
  std::vector<MentionChoice> rows =
      MentionChoice::dates(query_.value_or(QString()), store.clock().now(), mention_controller::environment(&store));
  std::ranges::move(thoughts, std::back_inserter(rows));
  selection_.update(std::move(rows));
  showSelection();
  position();
}

QString MentionController::status() const {
  if (unavailableResult_) return MentionTexts::kUnavailable;
  const MentionMeaning* meaning = services_.meaning;
  const bool restoring = meaning && meaning->restoring();
  const bool preparing = meaning && meaning->configured() && meaning->preparing();
  return feedback_.message(query_.value_or(QString()), restoring, preparing);
}

void MentionController::showSelection() {
  if (view_) view_->update(selection_, status());
}

void MentionController::position() {
  if (closed_) return;
  if (!canEdit()) {
    services_.close();
    return;
  }
  BlockTextView* editor = editor_;
  if (!host_ || !view_) return;
  if (start_ < 0 || start_ >= editor->editorText().length()) return;
  QTextCursor cursor(editor->document());
  cursor.setPosition(editor->editorText().documentPosition(start_));
  // Widened by one because QRectF::intersects is false for a rectangle of no width.
  const QRectF at = QRectF(editor->cursorRect(cursor)).adjusted(0, 0, 1, 0);
  if (!at.intersects(QRectF(editor->viewport()->rect()))) {
    // The "@" scrolled out of sight.
    services_.close();
    return;
  }
  const QRectF anchor = host_->toWindow(at);
  const QRectF area = host_->area();
  const double below = area.bottom() - (anchor.bottom() + 6);
  const double aboveSpace = anchor.top() - 6 - area.top();
  const double preferred = view_->preferredHeight();
  // Decided once, since the preferred height can change with the rows and the panel would then
  // jump sides. A preferred 400 with 200 below and 500 above goes above, 400 high; a preferred 500
  // with 440 below stays below, cut to 440.
  if (!above_) above_ = below < std::min(preferred, 430.0) && aboveSpace > below;
  const double height = std::min(*above_ ? aboveSpace : below, preferred);
  // A short list needs just its own height: one of 90 fits where 100 is left, while one of 300
  // closes the picker when less than 160 is left.
  if (height < std::min(preferred, 160.0)) {
    services_.close();
    return;
  }
  const double width = std::min<double>(area.width(), MentionPickerView::kWidth);
  // Starts 12 left of the "@" and is pushed back inside the area: with an area from 0 to 800, a
  // width of 370 and an "@" at 700, x is 430 rather than 688.
  const double x = std::min(std::max(area.left(), anchor.left() - 12), area.right() - width);
  const double y = *above_ ? anchor.top() - 6 - height : anchor.bottom() + 6;
  host_->place(QRectF(x, y, width, height).toRect());
}

// True means the key is used up, false that the editor handles it. The picker is first brought in
// line with the text, so a key is not applied to the rows of an older query.
bool MentionController::handleKey(QKeyEvent& event) {
  BlockTextView* editor = editor_;
  if (!editor || editor->hasMarkedText()) return false;
  synchronize();
  if (closed_) return false;
  // The keypad flag is left out of the mask, so keypad Enter counts as a plain key.
  const Qt::KeyboardModifiers held =
      event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (held || event.key() == Qt::Key_Backtab) {
    // The key goes on to the editor; those that move the caret or insert a
    // line end the picker first.
    if (mention_controller::isArrowOrEnd(event.key())) services_.close();
    return false;
  }
  switch (event.key()) {
  case Qt::Key_Return:
  case Qt::Key_Enter:
  case Qt::Key_Tab:
    if (const MentionChoice* chosen = selection_.selected()) {
      // choose may rebuild the rows while synchronizing, and a reference into them would dangle,
      // so the row is copied first.
      const MentionChoice choice = *chosen;
      choose(choice);
      return true;
    }
    services_.close();
    return false;
  case Qt::Key_Escape: services_.close(); return true;
  case Qt::Key_Down:
  case Qt::Key_Up:
    selection_.move(event.key() == Qt::Key_Down ? 1 : -1);
    showSelection();
    if (view_) view_->revealChosen();
    announce();
    return true;
  case Qt::Key_Home:
  case Qt::Key_End:
  case Qt::Key_Left:
  case Qt::Key_Right: services_.close(); return false;
  default: return false;
  }
}

// Counts as moving the highlight, so rows arriving later are added at the end instead of shifting
// under the pointer. An id that is no longer listed is ignored.
void MentionController::pointed(const QString& id) {
  if (std::ranges::none_of(selection_.rows, [&](const MentionChoice& row) { return row.id == id; })) return;
  selection_.navigating = true;
  selection_.selectedID = id;
  showSelection();
}

void MentionController::announce() {
  const std::optional<std::size_t> index = selection_.selectedIndex();
  if (!index || !editor_) return;
  const MentionChoice& row = selection_.rows[*index];
  lastAnnouncement_ = row.title + QStringLiteral(", ") + row.detail + QStringLiteral(", ") +
                      QString::number(*index + 1) + QStringLiteral(" of ") + QString::number(selection_.rows.size());
  if (view_) {
    view_->setAccessibleDescription(lastAnnouncement_);
    QAccessibleEvent announcement(view_.data(), QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&announcement);
  }
}

void MentionController::choose(const MentionChoice& chosen) {
  QPointer<BlockTextView> editor = editor_;
  if (!editor || editor->hasMarkedText()) return;
  synchronize();
  if (closed_ || std::ranges::none_of(selection_.rows, [&](const MentionChoice& row) { return row.id == chosen.id; }))
    return;
  const MentionChoice choice = chosen;
  const TextRange range = range_;
  if (const auto* thought = std::get_if<MentionThoughtAction>(&choice.action)) {
    const std::optional<ContentRef>& ref = thought->match.ref;
    BlockEditorCoordinator* owner = editor->owner();
    if (!ref || !owner || !isAvailable(owner->store().archive().collection, *ref)) {
      // Gone since the search: the picker stays, saying so, until the next
      // search.
      unavailableResult_ = true;
      refresh();
      return;
    }
    // Closes before the text changes, so the edit is not followed as typing. From here on this
    // branch works with locals alone, and the editor pointer is tested again in case the editor
    // went away during the edit.
    services_.close();
    if (!EditorLinkEditing::canEditLinks(*editor)) return;
    const LinkMention chip{MentionTexts::kThoughtLinkPrefix + ref->rawID, std::nullopt};
    editor->input().labelledBatch(MentionTexts::kMentionThought, [&] {
      owner->nextEditLabel = MentionTexts::kMentionThought;
      EditorLinkEditing::replaceValidatedLink(*editor, range, chip);
    });
    if (editor && editor->isVisible()) editor->setFocus(Qt::OtherFocusReason);
  } else if (const auto* date = std::get_if<MentionDateAction>(&choice.action)) {
    services_.close();
    EditorDates::replaceDate(*editor, range, date->mention);
    if (editor && editor->isVisible()) editor->setFocus(Qt::OtherFocusReason);
  } else if (const auto* calendar = std::get_if<MentionCalendarAction>(&choice.action)) {
    // The date picker takes the keyboard: the editor must not take it back.
    auto pickDate = services_.pickDate;
    services_.close();
    if (pickDate) pickDate(range, calendar->mention);
  }
}

// Sets closed_ first, so synchronize, refresh and position do nothing if called back while the
// host closes. Raising search_ drops the answers still on their way. A second call, as from the
// destructor, finds host_ empty and skips the panel.
void MentionController::close() {
  closed_ = true;
  ++search_;
  meaningPause_.reset();
  if (host_) {
    host_->close();
    // The host may be calling us from its own event filter: it goes later.
    host_.release()->deleteLater();
  }
  view_ = nullptr;
}

} // namespace velmora
