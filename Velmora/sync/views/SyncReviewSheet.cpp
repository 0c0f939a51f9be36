/*
 * Walks the user through passages whose saved versions conflict, one at a time, and writes each
 * choice back to the library. refresh() runs on the changed signals of the controller and the
 * store: it takes the head of the review list, rebuilds the cards only when the key or register
 * differs from the copies in key_ and register_, then lets updateControls() set selection, buttons
 * and notices. Keeping hands the register the user reviewed to resolveSync and ends in
 * finishKeep(), which moves on to the next passage. With no passage to show, an empty state with a
 * Done button replaces the cards and the footer.
 */
#include "Velmora/sync/views/SyncReviewSheet.h"

#include "Velmora/blocks/WritingPreviewCache.h"
#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/QuestionBox.h"
#include "Velmora/controls/SettingsRows.h"
#include "Velmora/controls/WindowQuestion.h"
#include "Velmora/controls/look/ControlSurface.h"
#include "Velmora/controls/look/SymbolCatalog.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/sync/SyncController.h"
#include "Velmora/sync/SyncResolution.h"
#include "Velmora/sync/SyncReviewContent.h"
#include "Velmora/sync/views/SyncSymbols.h"
#include "Velmora/sync/views/SyncVersionBody.h"
#include "Velmora/sync/views/SyncViewParts.h"

#include "core/model/Availability.h"
#include "core/model/ReadableText.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {

namespace {

// A passage's review key is this prefix followed by the block's id: "block:b7" stands for block
// "b7". rebuildPassage cuts the prefix off by its length.
const QString kBlockKeyPrefix = QStringLiteral("block:");
const QString kStaleSentence = QStringLiteral(
    "This writing changed while you were reviewing it. Review the latest versions before choosing what to keep.");

// A version's card: a rounded outline, stronger while it is selected.
class SyncVersionCard final : public QWidget {
public:
  SyncVersionCard(Appearance appearance, QWidget* parent) : QWidget(parent), appearance_(appearance) {}
  // updateControls calls this for every card at every refresh, so an unchanged state returns
  // before a repaint is asked for.
  void setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    update();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor line = primaryLabelColor(appearance_);
    line.setAlphaF(selected_ ? 0.35F : 0.1F);
    painter.setPen(QPen(line, 1));
    painter.setBrush(Qt::NoBrush);
    // A 1 px pen is centred on its path, so the path is inset by half a pixel to keep the whole
    // line inside the widget. In a card 100 px wide it runs from 0.5 to 99.5 and covers the
    // outermost pixel columns exactly.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
  }

private:
  Appearance appearance_;
  bool selected_ = false;
};

// Stands in when the constructor is given no DeletionConfirmation. The answer comes back through
// the callback, so the caller must not expect it when this returns.
void askToKeepDeletion(QWidget* parent, std::function<void(bool)> answered) {
  auto* box = new QuestionBox(QStringLiteral("Keep the deleted version?"),
                              QStringLiteral("This discards the other saved versions of this passage. Choose a "
                                             "writing version to preserve the text instead."),
                              parent);
  QPushButton* keep = box->addButton(QStringLiteral("Keep deletion"), QMessageBox::DestructiveRole);
  QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
  // Return answers "Cancel": keeping the deletion discards the other
  // versions for good, so a Return pressed without reading keeps them.
  box->setDefaultButton(cancel);
  box->setEscapeButton(cancel);
  askOverWindow(box, keep, std::move(answered));
}

// Tries the generated title first, then a preview of the thought's own text, and falls back to a
// fixed phrase when the preview is empty, so the heading is not blank for a thought without text.
QString thoughtTitle(const Collection& library, const Thought& thought) {
  const ContentRef ref = ContentRef::thought(thought.id);
  if (std::optional<QString> title = generatedTitle(library, ref)) return *title;
  // The namespace is spelled out because the new variable is already in scope in its own
  // initializer and would hide the function of the same name.
  const QString preview = velmora::preview(library, ref, 72);
  return preview.isEmpty() ? QStringLiteral("Untitled thought") : preview;
}

} // namespace

// Compares the whole register by value, not just the chosen version. If a choice was made on
// versions a and b and a receive adds c, the result is empty even though a is still there, because
// the user has not seen c.
std::optional<SyncVersion> SyncReviewChoice::version(const QString& forKey, const SyncRegister& syncRegister) const {
  if (key != forKey || !(shownRegister == syncRegister)) return std::nullopt;
  for (const SyncVersion& candidate : syncRegister.versions)
    if (candidate.id == versionID) return candidate;
  return std::nullopt;
}

// Only a count of one takes the singular: 1 gives "1 passage remaining", 0 and 2 give "0 passages
// remaining" and "2 passages remaining".
QString SyncReviewSheet::remainingText(std::size_t count) {
  return QString::number(count) +
         (count == 1 ? QStringLiteral(" passage remaining") : QStringLiteral(" passages remaining"));
}

SyncReviewSheet::SyncReviewSheet(SyncController& sync, AppStore& store, Appearance appearance, QWidget* parent,
                                 DeletionConfirmation confirmDeletion)
    : QDialog(parent),
      sync_(sync),
      store_(store),
      appearance_(appearance),
      confirmDeletion_(confirmDeletion ? std::move(confirmDeletion) : DeletionConfirmation(askToKeepDeletion)) {
  setObjectName(QStringLiteral("sync-review"));
  setWindowTitle(QStringLiteral("Review writing"));
  setModal(true);
  setFixedSize(kWidth, kHeight);
  // The versions are writing: the sheet is drawn on the writing's paper,
  // not the window's grey.
  QPalette paper = palette();
  paper.setColor(QPalette::Window, textBackgroundColor(appearance));
  setPalette(paper);
  setAutoFillBackground(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(28, 28, 28, 28);
  column->setSpacing(18);

  auto* header = new QHBoxLayout;
  QLabel* title = syncLabel(QStringLiteral("Review writing"), 22, QFont::DemiBold, this);
  header->addWidget(title);
  header->addStretch(1);
  ControlButton* close = ControlButton::quiet(symbolIcon(QStringLiteral("xmark"), primaryLabelColor(appearance)),
                                              QStringLiteral("Close review"), this);
  close->setAppearance(appearance);
  connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
  header->addWidget(close);
  column->addLayout(header);

  passageSlot_ = new QVBoxLayout;
  passageSlot_->setSpacing(0);
  // This slot alone has a stretch factor, so the passage takes the height the other parts leave.
  // When a notice appears below, the fixed-size sheet stays as it is and the passage gives up the
  // room.
  column->addLayout(passageSlot_, 1);

  stale_ = new SettingsIssueText(kStaleSentence, appearance, this);
  column->addWidget(stale_);

  footer_ = new QWidget(this);
  auto* footer = new QHBoxLayout(footer_);
  footer->setContentsMargins(0, 0, 0, 0);
  footer->setSpacing(10);
  decideLater_ = ControlButton::toolbarAction(QStringLiteral("Decide later"), ControlEmphasis::quiet, false, footer_);
  keepAll_ = ControlButton::toolbarAction(QStringLiteral("Keep both"), ControlEmphasis::secondary, false, footer_);
  keepAll_->setObjectName(QStringLiteral("sync-review-keep-all"));
  keepSelected_ =
      ControlButton::toolbarAction(QStringLiteral("Keep selected"), ControlEmphasis::primary, false, footer_);
  keepSelected_->setObjectName(QStringLiteral("sync-review-keep-selected"));
  for (ControlButton* button : {decideLater_, keepAll_, keepSelected_}) button->setAppearance(appearance);
  footer->addWidget(decideLater_);
  footer->addStretch(1);
  footer->addWidget(keepAll_);
  footer->addWidget(keepSelected_);
  column->addWidget(footer_);
  // Escape is the dialog's reject: deciding later.
  connect(decideLater_, &QAbstractButton::clicked, this, &QDialog::reject);
  connect(keepAll_, &QAbstractButton::clicked, this, &SyncReviewSheet::keepAll);
  connect(keepSelected_, &QAbstractButton::clicked, this, &SyncReviewSheet::keepSelected);

  issue_ = new SettingsIssueText(QString(), appearance, this);
  column->addWidget(issue_);

  // Shown afresh: no issue from an earlier look.
  sync_.setReviewIssue(std::nullopt);
  // Connected only after the old issue was cleared, so that clearing cannot run refresh through
  // this connection while the sheet is still being set up.
  connect(&sync_, &SyncController::changed, this, &SyncReviewSheet::refresh);
  connect(&store_, &AppStore::libraryChanged, this, &SyncReviewSheet::refresh);
  // Must come last: updateControls uses the footer buttons and both notices without null checks.
  refresh();
}

// Null when nothing waits for review, the archive has no sync data, or the key has no record;
// refresh turns each of these into the empty state. The pointer leads into the store's own
// records, so refresh copies the register instead of keeping the pointer.
const SyncRegister* SyncReviewSheet::currentRegister() const {
  if (sync_.reviewKeys().empty() || !store_.archive().sync) return nullptr;
  return store_.archive().sync->records.find(sync_.reviewKeys().front());
}

void SyncReviewSheet::refresh() {
  const SyncRegister* shown = currentRegister();
  std::optional<QString> key = shown ? std::optional<QString>(sync_.reviewKeys().front()) : std::nullopt;
  // Two missing registers count as equal, and two present ones are compared by value. A library
  // change elsewhere therefore leaves the cards, and the user's scroll position, alone.
  const bool samePassage = key == key_ && ((!shown && !register_) || (shown && register_ && *shown == *register_));
  // At construction key_ and register_ are empty, which looks the same as "nothing to review".
  // Without this test a sheet opened on an empty list would never build its empty state.
  const bool firstTime = !passage_ && !empty_;
  if (!samePassage || firstTime) {
    key_ = std::move(key);
    register_ = shown ? std::optional<SyncRegister>(*shown) : std::nullopt;
    rebuildPassage();
  }
  // The number of waiting passages can change while the one shown stays the same, so the label is
  // set even when nothing was rebuilt.
  if (remaining_) remaining_->setText(remainingText(sync_.reviewKeys().size()));
  updateControls();
}

// Replaces the content of passageSlot_ from key_ and register_, which refresh must have set
// before. It leaves exactly one of passage_ and empty_ non-null, and the other methods use that to
// tell the two states apart.
void SyncReviewSheet::rebuildPassage() {
  // Hiding frees the space in the layout at once, while deleteLater waits for the event loop,
  // since a button inside the old content may still be handling the click that led here.
  for (QWidget* old : {passage_, empty_}) {
    if (!old) continue;
    old->hide();
    old->deleteLater();
  }
  // The labels, buttons and cards are children of the content just discarded, so every pointer to
  // them is dropped before anything can use it.
  passage_ = nullptr;
  empty_ = nullptr;
  remaining_ = nullptr;
  thoughtTitle_ = nullptr;
  versionButtons_.clear();
  cards_.clear();

  if (!key_ || !register_) {
    empty_ = new QWidget(this);
    auto* column = new QVBoxLayout(empty_);
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch(1);
    auto* centred = new QHBoxLayout;
    centred->addStretch(1);
    auto* icon = new QLabel(empty_);
    icon->setPixmap(syncSymbol(SyncSymbol::checkCircle, primaryLabelColor(appearance_)).pixmap(18, 18));
    centred->addWidget(icon);
    centred->addWidget(syncLabel(QStringLiteral("All edits reviewed"), 16, QFont::Normal, empty_));
    centred->addStretch(1);
    column->addLayout(centred);
    column->addStretch(1);
    auto* trailing = new QHBoxLayout;
    trailing->addStretch(1);
    done_ = ControlButton::toolbarAction(QStringLiteral("Done"), ControlEmphasis::primary, false, empty_);
    done_->setAppearance(appearance_);
    connect(done_, &QAbstractButton::clicked, this, &QDialog::accept);
    trailing->addWidget(done_);
    column->addLayout(trailing);
    passageSlot_->addWidget(empty_);
    // The footer's choices have no passage to act on here. It is only hidden, not deleted, because
    // updateControls still sets its buttons.
    footer_->hide();
    return;
  }
  // The previous Done button belonged to the discarded empty state.
  done_ = nullptr;
  footer_->show();

  passage_ = new QWidget(this);
  auto* column = new QVBoxLayout(passage_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(18);
  column->addWidget(syncWrappingLabel(
      QStringLiteral("This passage changed separately on your computers, or its original thought was deleted. Your "
                     "writing is preserved until you choose what to keep."),
      13, appearance_, true, passage_));

  auto* place = new QHBoxLayout;
  const Collection& library = store_.archive().collection;
  const QString blockID = key_->mid(kBlockKeyPrefix.size());
  if (const Thought* thought = source(library, ContentRef::block(blockID))) {
    thoughtTitle_ = syncLabel(thoughtTitle(library, *thought), 14, QFont::Medium, passage_);
    thoughtTitle_->setWordWrap(true);
    // Caps the title at two lines plus 2 px of slack: with a line spacing of 18 px that is 38 px.
    // A longer title is cut rather than pushing the versions down.
    thoughtTitle_->setMaximumHeight(thoughtTitle_->fontMetrics().lineSpacing() * 2 + 2);
    place->addWidget(thoughtTitle_, 1, Qt::AlignBaseline);
    place->addSpacing(12);
  } else {
    place->addStretch(1);
  }
  remaining_ = syncSecondaryLabel(remainingText(sync_.reviewKeys().size()), 11, appearance_, passage_);
  place->addWidget(remaining_, 0, Qt::AlignBaseline);
  column->addLayout(place);

  auto* scroll = new QScrollArea(passage_);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* list = new QWidget;
  auto* cards = new QVBoxLayout(list);
  cards->setContentsMargins(2, 2, 2, 2);
  cards->setSpacing(12);

  const WritingAssetStore assets(QDir(QFileInfo(store_.file()).absolutePath()).filePath(QStringLiteral("Attachments")));
  readable_ = true;
  written_ = 0;
  std::vector<SyncReviewContent> contents;
  // All versions are read before any card is made, because one unreadable version must disable
  // every chooser. In a single pass, a readable first version would get an enabled button before
  // an unreadable second one was found. A version without a value is a deletion and is not counted
  // in written_.
  for (const SyncVersion& version : register_->versions) {
    contents.push_back(SyncReviewContent::read(version.value));
    if (contents.back().kind() == SyncReviewContent::Kind::unreadable) readable_ = false;
    if (version.value) ++written_;
  }
  for (std::size_t n = 0; n < register_->versions.size(); ++n) {
    const SyncVersion& version = register_->versions[n];
    const SyncReviewContent& content = contents[n];
    auto* card = new SyncVersionCard(appearance_, list);
    auto* inside = new QVBoxLayout(card);
    inside->setContentsMargins(12, 12, 12, 12);
    inside->setSpacing(12);
    const QString title = content.title(static_cast<int>(n));
    ControlButton::Style style;
    style.emphasis = ControlEmphasis::secondary;
    style.cornerRadius = 6;
    style.textPadding = 12;
    auto* chooser = new ControlButton(style, card);
    chooser->setAppearance(appearance_);
    chooser->setText(title);
    chooser->setIcon(syncSymbol(SyncSymbol::circle, primaryLabelColor(appearance_)));
    chooser->setObjectName(QStringLiteral("sync-review-version-") + version.id);
    chooser->setAccessibleName(QStringLiteral("Select ") + title.toLower());
    chooser->setMinimumHeight(36);
    chooser->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    chooser->setEnabled(readable_);
    // The id is captured by value, since the version it comes from lives in register_, which a
    // later refresh may replace.
    connect(chooser, &QAbstractButton::clicked, this, [this, id = version.id] { select(id); });
    inside->addWidget(chooser);
    auto* body = new SyncVersionBody(content, assets, WritingPreviewCache::of(store_), appearance_, card);
    body->setContentsMargins(4, 0, 4, 4);
    inside->addWidget(body);
    cards->addWidget(card);
    versionButtons_.push_back(chooser);
    cards_.push_back(card);
  }
  cards->addStretch(1);
  // The scroll area takes ownership of the list, which was created without a parent.
  scroll->setWidget(list);
  column->addWidget(scroll, 1);
  passageSlot_->addWidget(passage_);
}

// Derives selection, button states and notices afresh from the choice, the passage and the
// controller's issue, so it can run at any time after construction.
void SyncReviewSheet::updateControls() {
  std::optional<SyncVersion> selected;
  if (choice_ && key_ && register_) selected = choice_->version(*key_, *register_);
  for (std::size_t n = 0; n < versionButtons_.size(); ++n) {
    // Button n, card n and version n belong together, because rebuildPassage adds one of each per
    // version in register order. In the empty state both lists are empty and the loop does not
    // run.
    const bool isSelected = selected && register_->versions[n].id == selected->id;
    ControlButton* button = versionButtons_[n];
    if (button->style().selected != isSelected) {
      button->setSelected(isSelected);
      button->setIcon(
          syncSymbol(isSelected ? SyncSymbol::selectedCircle : SyncSymbol::circle, primaryLabelColor(appearance_)));
    }
    // The cast holds because rebuildPassage puts nothing but SyncVersionCard objects into cards_.
    static_cast<SyncVersionCard*>(cards_[n])->setSelected(isSelected);
  }
  const bool writable = !store_.readOnly();
  // Counts written versions, not all of them: two texts and one deletion still read "Keep both",
  // while three texts read "Keep all".
  const QString allTitle = written_ < 3 ? QStringLiteral("Keep both") : QStringLiteral("Keep all");
  if (keepAll_->text() != allTitle) {
    keepAll_->setText(allTitle);
    keepAll_->setAccessibleName(allTitle);
    // The button has a fixed size, so it must be measured again for the new title.
    keepAll_->setFixedSize(keepAll_->sizeHint());
  }
  // Keeping all needs at least two texts; one text beside a deletion leaves the button disabled.
  // passage_ is tested because readable_ and written_ still hold the last passage's values in the
  // empty state.
  keepAll_->setEnabled(passage_ && readable_ && writable && written_ >= 2);
  keepSelected_->setEnabled(passage_ && readable_ && writable && selected.has_value());
  const std::optional<QString>& issue = sync_.reviewIssue();
  // An issue takes precedence over the stale notice, so the two are not shown together.
  stale_->setVisible(passage_ && choice_ && !selected && !issue);
  issue_->setVisible(issue.has_value());
  if (issue) issue_->setMessage(*issue);
}

void SyncReviewSheet::select(const QString& versionID) {
  if (!key_ || !register_) return;
  // Stores copies of the key and register as they are drawn now; they are what a later receive is
  // measured against. Choosing again after a change replaces the stale choice and so removes the
  // notice.
  choice_ = SyncReviewChoice{*key_, *register_, versionID};
  sync_.setReviewIssue(std::nullopt);
  updateControls();
}

void SyncReviewSheet::keepAll() {
  if (!key_ || !register_ || !keepAll_->isEnabled()) return;
  std::optional<QString> versionID;
  // A selection is optional here. If one still holds, its id goes along to resolveSync; a stale
  // one is treated as none.
  if (choice_)
    if (std::optional<SyncVersion> selected = choice_->version(*key_, *register_)) versionID = selected->id;
  // Copied because a change signal during the resolve would run refresh, which overwrites key_ and
  // register_.
  const QString key = *key_;
  const SyncRegister reviewed = *register_;
  AppStore* store = sync_.store();
  if (!store) return finishKeep(describe(SyncUIError::save));
  const auto resolved = resolveSync(*store, libraryFileWriter(*store, sync_.disk()), key, versionID, true, reviewed);
  finishKeep(resolved ? std::nullopt : std::optional<QString>(resolved.error().description));
}

void SyncReviewSheet::keepSelected() {
  if (!key_ || !register_ || !choice_) return;
  const std::optional<SyncVersion> selected = choice_->version(*key_, *register_);
  if (!selected) return;
  const QString key = choice_->key;
  const SyncRegister reviewed = choice_->shownRegister;
  // A version with a value is text and is kept without a question. Only a deletion is confirmed
  // first, and answering no leaves the selection as it was.
  if (selected->value) {
    keep(key, reviewed, selected->id);
    return;
  }
  // The sheet may close, or a receive change the passage, while the
  // question is open: the register drawn is the one the choice was made
  // on, and resolving refuses a changed one.
  confirmDeletion_(this, [self = QPointer<SyncReviewSheet>(this), key, reviewed, versionID = selected->id](bool yes) {
    if (yes && self) self->keep(key, reviewed, versionID);
  });
}

// Differs from keepAll in passing false for the flag and always naming a version. The register
// passed is the one the choice was made on, not the one current at the time of the call.
void SyncReviewSheet::keep(const QString& key, const SyncRegister& reviewed, const QString& versionID) {
  AppStore* store = sync_.store();
  if (!store) return finishKeep(describe(SyncUIError::save));
  const auto resolved = resolveSync(*store, libraryFileWriter(*store, sync_.disk()), key, versionID, false, reviewed);
  finishKeep(resolved ? std::nullopt : std::optional<QString>(resolved.error().description));
}

// Both ways of keeping end here, failed or not. An empty failure clears the issue left by an
// earlier attempt.
void SyncReviewSheet::finishKeep(std::optional<QString> failure) {
  // Dropped even after a failure, so the user selects again; otherwise the finished choice would
  // show as stale beside the next passage.
  choice_.reset();
  sync_.setReviewIssue(std::move(failure));
  // The review list is brought up to date before refresh reads its first key.
  sync_.refreshReview();
  refresh();
}

} // namespace velmora
