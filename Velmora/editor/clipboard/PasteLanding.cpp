// A paste too large to lay out in one turn of the event loop, shown in
// steps: Qt lays out what a change inserts before the change returns (about
// a second per million characters on a loaded machine, and a paragraph's
// own cost for every block however short), so a paste of two million
// characters, or of thousands of blocks, would keep the window from
// repainting for seconds. Each step shows at most kLaidOutInOneStep
// characters more, or of blocks kBlocksLaidOutInOneStep; between steps the
// window repaints. Meanwhile the view is read-only, the editor persists
// nothing and the library's changes wait (BlockEditor), so every step builds
// on the one before; the last one persists the whole paste as one undo step.
// Keys typed meanwhile are kept and typed, in order, after it.
#include "Velmora/editor/clipboard/EditorClipboard.h"

#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/editor/input/EditorInput.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/WritingEdits.h"
#include "Velmora/store/WritingReplacement.h"

#include "core/foundation/NextTurn.h"
#include "core/model/Availability.h"
#include "core/storage/TaskQueue.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QPointer>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(pasteLandingLog, "velmora.editor", QtWarningMsg)

// What the library holds of the writing.
std::vector<Block> storedWriting(const AppStore& store, const ContentRef& ref) {
  return content(store.archive().collection, ref);
}

} // namespace

void EditorClipboard::landInSteps(LandingStep step, std::function<void()> done, LandingTarget target) {
  BlockEditorCoordinator& editor = *owner();
  landing_ = Landing{++landings_,
                     steppedLabel_.value_or(ClipboardLabels::kPaste),
                     editor.ref(),
                     editor.lastBlocks(),
                     storedWriting(editor.store(), editor.ref()),
                     editor.captureWritingSelection(),
                     std::move(step),
                     std::move(done),
                     std::move(target)};
  editor.landingInSteps = true;
  view_.setReadOnly(true);
  qCInfo(pasteLandingLog, "a paste lands in steps");
  // Even the first step waits for the next turn: the command that started
  // it has changed nothing when it returns.
  const quint64 id = landing_->id;
  onNextTurn(&view_, [this, id] { landNextStep(id); });
}

void EditorClipboard::landNextStep(quint64 id) {
  if (!landing_ || landing_->id != id) return;
  BlockEditorCoordinator* editor = owner();
  if (!editor || editor->ref() != landing_->ref) {
    // The editor went on to other writing: what was shown of the paste went
    // with it, stored only if it was stored whole; nor are the keys typed
    // into it.
    landing_.reset();
    waiting_.dropKeys();
    if (editor) endLanding(*editor);
    return;
  }
  if (landing_->storedWhole && showingHeld_ && !finishing_) {
    showingPutOff_ = true;
    return;
  }
  if (!landing_->storing) {
    const bool batching = std::exchange(editor->batching, true);
    const bool more = landing_->step();
    editor->batching = batching;
    if (more) {
      onNextTurn(&view_, [this, id] { landNextStep(id); });
      return;
    }
    if (landing_->storedWhole) {
      endStoredLanding(*editor);
      return;
    }
    if (storedWriting(editor->store(), landing_->ref) == landing_->stored) {
      if (landing_->done) landing_->done();
      landing_->storing = WritingEditSelections{landing_->before, editor->captureWritingSelection()};
      // The library's step for what the paste shows is made on the worker,
      // unless the paste must be stored now.
      if (!finishing_ && editor->ref().isThought()) {
        storeOnWorker(*editor);
        return;
      }
    }
  }
  const Landing landed = std::move(*landing_);
  landing_.reset();
  endLanding(*editor);
  if (!landed.storing || storedWriting(editor->store(), landed.ref) != landed.stored) {
    // The library's writing changed meanwhile (an undo from the menu, a
    // change from another device): what it holds now wins over the paste.
    editor->render(storedWriting(editor->store(), landed.ref), true);
    return;
  }
  editor->persist(editor->lastBlocks(), landed.previous, landed.label, false, *landed.storing);
  DocumentEditorText& text = view_.editorText();
  editor->neighbours().refreshLinks(text, {0, text.length()});
}

void EditorClipboard::storeOnWorker(BlockEditorCoordinator& editor) {
  AppStore& store = editor.store();
  if (!reader_) reader_ = std::make_unique<TaskQueue>(1);
  // Only values cross; the step comes back to this editor if it is still
  // there, and is committed only onto the library it was made from.
  QPointer<BlockTextView> view(&view_);
  reader_->post([view, id = landing_->id, library = store.archive().collection, revision = store.revisions().collection,
                 ref = editor.ref(), blocks = editor.lastBlocks(), label = landing_->label,
                 key = visitCoalescingKey(store, std::nullopt), now = store.clock().now()]() mutable {
    auto prepared = std::make_shared<std::optional<PreparedWriting>>(
        prepareWriting(library, revision, ref, std::move(blocks), label, key, now));
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [view, id, prepared = std::move(prepared)] {
          if (view) view->clipboard().storeLanded(id, std::move(*prepared));
        },
        Qt::QueuedConnection);
  });
}

void EditorClipboard::storeLanded(quint64 id, std::optional<PreparedWriting> prepared) {
  // Stored meanwhile (the editor committed, or closed), or another landing.
  if (!landing_ || landing_->id != id || !landing_->storing) return;
  BlockEditorCoordinator* editor = owner();
  if (!editor) return;
  const Landing landed = std::move(*landing_);
  landing_.reset();
  const bool stored = prepared && commitPreparedWriting(editor->store(), std::move(*prepared), *landed.storing);
  endLanding(*editor);
  if (editor->ref() != landed.ref) return;
  if (!stored) {
    // The library moved while the step was made: stored as any edit is,
    // unless its writing changed, which then wins over the paste.
    if (storedWriting(editor->store(), landed.ref) == landed.stored)
      editor->persist(editor->lastBlocks(), landed.previous, landed.label, false, *landed.storing);
    else
      editor->render(storedWriting(editor->store(), landed.ref), true);
  }
  DocumentEditorText& text = view_.editorText();
  editor->neighbours().refreshLinks(text, {0, text.length()});
}

void EditorClipboard::finishLanding() {
  // Leaving drops nothing a person pasted: a reading is waited for.
  if (reading_) {
    qCInfo(pasteLandingLog, "a paste still being read is waited for");
    landReadingNow();
  }
  // Laying out the rest could take seconds, longer than a quit may: a paste
  // of blocks is stored as it will show, and goes on showing in steps.
  if (landing_ && waiting_.empty()) {
    if (landing_->storedWhole) return;
    BlockEditorCoordinator* editor = owner();
    if (editor && editor->ref() == landing_->ref && storeWholeNow(*editor)) {
      qCInfo(pasteLandingLog, "a paste still landing in steps is stored whole at once");
      return;
    }
  }
  if (landing_) qCInfo(pasteLandingLog, "a paste still landing in steps lands whole at once");
  // The steps still waiting for their turns, and a step of the library
  // being made, find the landing gone.
  const bool finishing = std::exchange(finishing_, true);
  for (const quint64 id = landing_ ? landing_->id : 0; landing_ && landing_->id == id;) landNextStep(id);
  finishing_ = finishing;
  // What was typed meanwhile is stored with it.
  typeHeldKeys(true);
}

bool EditorClipboard::storeWholeNow(BlockEditorCoordinator& editor) {
  if (!landing_->target || landing_->storing) return false;
  AppStore& store = editor.store();
  if (storedWriting(store, landing_->ref) != landing_->stored) return false;
  // Filed without the selection after it, which only its last step shows.
  if (!replaceEditedWriting(store, landing_->ref, landing_->previous, landing_->target(), landing_->label, std::nullopt,
                            WritingEditSelections{landing_->before, std::nullopt}))
    return false;
  landing_->storedWhole = true;
  landing_->stored = storedWriting(store, landing_->ref);
  return true;
}

void EditorClipboard::endStoredLanding(BlockEditorCoordinator& editor) {
  const Landing landed = std::move(*landing_);
  landing_.reset();
  AppStore& store = editor.store();
  const bool unchanged = storedWriting(store, landed.ref) == landed.stored;
  if (unchanged && landed.done) landed.done();
  endLanding(editor);
  // An undo or another device changed the writing meanwhile: it wins.
  if (!unchanged || editor.lastBlocks() != landed.stored)
    editor.render(storedWriting(store, landed.ref), true);
  else
    editor.noteShownRevision(store.revisions().collection);
  DocumentEditorText& text = view_.editorText();
  editor.neighbours().refreshLinks(text, {0, text.length()});
}

void EditorClipboard::endLanding(BlockEditorCoordinator& editor) {
  editor.landingInSteps = false;
  editableAgain(editor);
  if (!waiting_.empty() && !finishing_) onNextTurn(&view_, [this] { typeHeldKeys(); });
}

void EditorClipboard::editableAgain(const BlockEditorCoordinator& editor) {
  view_.setReadOnly(editor.store().readOnly() || editor.showsPart());
}

void EditorClipboard::holdShowing(bool held) {
  showingHeld_ = held;
  if (held || !std::exchange(showingPutOff_, false) || !landing_) return;
  onNextTurn(&view_, [this, id = landing_->id] { landNextStep(id); });
}

bool EditorClipboard::holdKey(const QKeyEvent& key) {
  if (typingHeldKeys_ || !pasteUnderWay()) return false;
  waiting_.keep(key);
  return true;
}

bool EditorClipboard::holdCommand(WaitingCommand command) {
  if (typingHeldKeys_ || !pasteUnderWay()) return false;
  waiting_.keep(std::move(command));
  return true;
}

void EditorClipboard::typeHeldKeys(bool leaving) {
  if (typingHeldKeys_ || reading_ || landing_ || waiting_.empty()) return;
  qCInfo(pasteLandingLog, "%zu keys and commands that came while a paste was under way act now", waiting_.size());
  typingHeldKeys_ = true;
  const QPointer<BlockTextView> alive(&view_);
  // A key or command that starts another paste leaves the rest to wait for
  // it.
  while (!reading_ && !landing_ && !waiting_.empty()) {
    WaitingInput item = waiting_.takeFirst();
    if (auto* key = std::get_if<std::unique_ptr<QKeyEvent>>(&item)) {
      QWidget* keyboard = QApplication::focusWidget();
      if (keysFollowKeyboard_ && !leaving && keyboard && keyboard != &view_)
        QApplication::sendEvent(keyboard, key->get());
      else
        view_.typeHeldKey(**key);
      continue;
    }
    // Leaving, a command would act on what is being left: it, and what
    // came after it for where it would have led, are dropped.
    if (leaving) {
      qCInfo(pasteLandingLog, "a command and %zu keys and commands after it are dropped on leaving", waiting_.size());
      waiting_.takeAll();
      break;
    }
    // The command may take the keyboard elsewhere or end this editor.
    std::deque<WaitingInput> rest = waiting_.takeAll();
    std::get<WaitingCommand>(item)();
    if (!alive) {
      if (!rest.empty()) {
        auto after = std::make_shared<std::deque<WaitingInput>>(std::move(rest));
        onNextTurn(QCoreApplication::instance(), [after] { deliverWhereTheKeyboardIs(std::move(*after)); });
      }
      return;
    }
    waiting_.putBack(std::move(rest));
    if (waiting_.empty()) continue;
    // The keyboard moves on the next turn, if it moves.
    keysFollowKeyboard_ = true;
    onNextTurn(&view_, [this] { typeHeldKeys(); });
    break;
  }
  if (waiting_.empty()) keysFollowKeyboard_ = false;
  typingHeldKeys_ = false;
}

void EditorClipboard::commitPasted(std::vector<Block> list, qsizetype caret, std::shared_ptr<PastedMiddle> middle,
                                   std::size_t middleAt) {
  BlockEditorCoordinator& editor = *owner();
  if (!middle &&
      (!steppedLabel_ || contentSize::added(editor.projectedBlocks(), list).within(kBlocksLaidOutInOneStep))) {
    if (input().commitList(std::move(list), ClipboardLabels::kPaste))
      input().placeCaret(std::min(caret, view_.editorText().length()));
    return;
  }
  // What the steps build toward: the list, once the middle is read back
  // into it, made ready to commit.
  struct Toward {
    std::vector<Block> list;
    std::shared_ptr<PastedMiddle> middle;
    std::size_t middleAt = 0;
    std::optional<std::vector<Block>> target;
  };
  auto toward = std::make_shared<Toward>(Toward{std::move(list), middle, middleAt, std::nullopt});
  if (!middle) toward->target = input().committable(std::move(toward->list));
  const auto complete = [this, toward] {
    const auto at = toward->list.begin() + static_cast<std::ptrdiff_t>(std::min(toward->middleAt, toward->list.size()));
    toward->list.insert(at, std::make_move_iterator(toward->middle->decoded.begin()),
                        std::make_move_iterator(toward->middle->decoded.end()));
    toward->target = input().committable(std::move(toward->list));
  };
  landInSteps(
      [this, toward, complete] {
        // First the middle is read back, a part per step; then the list it
        // completes shows a step at a time.
        if (!toward->target) {
          if (!decodeMiddleStep(*toward->middle)) complete();
          return true;
        }
        BlockEditorCoordinator& shown = *owner();
        std::vector<Block> step = contentSize::stepToward(shown.lastBlocks(), *toward->target, kBlocksLaidOutInOneStep);
        const bool last = step.size() == toward->target->size();
        return shown.render(std::move(step), true, {}, true) && !last;
      },
      [this, caret, middle] {
        const qsizetype past = middle ? middle->length : 0;
        input().placeCaret(std::min(caret + past, view_.editorText().length()));
      },
      [toward, complete] {
        if (!toward->target) {
          while (decodeMiddleStep(*toward->middle)) {}
          complete();
        }
        return *toward->target;
      });
}

} // namespace velmora
