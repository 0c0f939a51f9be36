/*
 * Shows why one card was suggested and keeps that in step with the library. The constructor builds
 * three alternative bodies, and refresh() makes exactly one visible, chosen from the store's
 * collection and the details' loading and failure state. It then hands the input's fingerprint to
 * followInput(), which asks the details for an explanation when the input has changed; their
 * changed signal leads back to refresh(). An unchanged fingerprint starts no request, which ends
 * that circle. Closing runs through the dismiss function, and abandon() has to cut the signals
 * before a delayed deletion.
 */
#include "Velmora/intelligence/views/SuggestionPopover.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/look/ControlSurface.h"
#include "Velmora/controls/look/SymbolCatalog.h"
#include "Velmora/intelligence/SuggestionDetails.h"
#include "Velmora/intelligence/SuggestionEvidencePolicy.h"
#include "Velmora/intelligence/SuggestionExplanation.h"
#include "Velmora/store/AppStore.h"

#include "core/model/Collection.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

namespace velmora {

namespace suggestion_popover {

// The width is fixed, and refresh() works out the height that the wrapped text needs at it.
constexpr int kWidth = 340;

QFont sizedFont(const QFont& base, int pixels, QFont::Weight weight = QFont::Normal) {
  QFont font = base;
  font.setPixelSize(pixels);
  font.setWeight(weight);
  return font;
}

// The text format stays with the label, so the reason and quote that refresh() sets later are
// shown literally too, whatever markup they contain.
QLabel* textLabel(const QString& text, int pixels, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setFont(sizedFont(label->font(), pixels));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  return label;
}

// The thin rule beside a quote, as tall as the quote.
class QuoteBar final : public QWidget {
public:
  QuoteBar(Appearance appearance, QWidget* parent) : QWidget(parent), appearance_(appearance) {
    setFixedWidth(2);
    // Expanding lets the row stretch the bar to the height of the label beside it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = primaryLabelColor(appearance_);
    fill.setAlphaF(0.16);
    QPainterPath bar;
    // A corner radius of 1 is half the width of 2, so the ends are fully round.
    bar.addRoundedRect(QRectF(rect()), 1, 1);
    painter.fillPath(bar, fill);
  }

private:
  Appearance appearance_;
};

// A small turning arc while something is on its way.
class SmallSpinner final : public QWidget {
public:
  SmallSpinner(Appearance appearance, QWidget* parent) : QWidget(parent), appearance_(appearance) {
    setFixedSize(16, 16);
    timer_ = new QTimer(this);
    timer_->setInterval(80);
    connect(timer_, &QTimer::timeout, this, [this] {
      // Twelve steps of 30 degrees make a turn, at 80 ms each 960 ms; the remainder keeps the
      // angle between 0 and 330.
      angle_ = (angle_ + 30) % 360;
      update();
    });
  }

protected:
  // The timer runs only while the spinner is shown, so a hidden progress body causes no repaints.
  void showEvent(QShowEvent*) override { timer_->start(); }
  void hideEvent(QHideEvent*) override { timer_->stop(); }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(secondaryLabelColor(appearance_), 2);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // drawArc counts in sixteenths of a degree, anticlockwise when positive. The negated start
    // therefore turns the arc clockwise: at 30 degrees it begins at -480. The span of 270 degrees
    // leaves a quarter open, and the inset of 2 keeps the pen's width inside the 16 pixel square.
    painter.drawArc(QRectF(2, 2, 12, 12), -angle_ * 16, 270 * 16);
  }

private:
  Appearance appearance_;
  QTimer* timer_;
  int angle_ = 0;
};

ControlButton* popoverAction(const QString& text, bool bordered, QWidget* parent) {
  ControlButton::Style style;
  style.emphasis = bordered ? ControlEmphasis::secondary : ControlEmphasis::quiet;
  style.cornerRadius = 10;
  style.textPadding = 9;
  style.iconSize = 14;
  auto* button = new ControlButton(style, parent);
  button->setText(text);
  button->setAccessibleName(text);
  button->setFont(sizedFont(button->font(), 12, QFont::Medium));
  // The width is measured after the text and font are set, and then fixed; whatever changes the
  // content later has to measure it again.
  button->setFixedSize(button->sizeHint().width(), 30);
  return button;
}

// The first card of the workspace for the reference, whatever its flags.
const Card* cardFor(const Workspace& workspace, const ContentRef& ref) {
  // The result points into the workspace's own cards, so it is usable only while that workspace
  // lives unchanged.
  for (const Card& card : workspace.cards)
    if (card.ref == ref) return &card;
  return nullptr;
}

} // namespace suggestion_popover

// The store and the details are held by reference and must outlive the popover. The dismiss
// function is called untested, so it must not be empty; showOriginal may be, as openOriginal()
// tests it.
SuggestionPopover::SuggestionPopover(AppStore& store, SuggestionDetails& details, ContentRef ref, QString workspaceID,
                                     std::function<void()> dismiss,
                                     std::function<void(const ContentRef&, const QString&)> showOriginal,
                                     Appearance appearance, QWidget* parent)
    : FloatingContentView(appearance, parent),
      store_(store),
      details_(details),
      ref_(std::move(ref)),
      workspaceID_(std::move(workspaceID)),
      dismiss_(std::move(dismiss)),
      openOriginal_(std::move(showOriginal)) {
  using namespace suggestion_popover;
  setObjectName(QStringLiteral("suggestion-popover"));
  // Lets the popover itself hold the keyboard focus, which keyPressEvent() needs to see Escape.
  setFocusPolicy(Qt::StrongFocus);
  setFixedWidth(kWidth);
  const QColor primary = primaryLabelColor(appearance);
  const QColor secondary = secondaryLabelColor(appearance);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(16);

  auto* header = new QHBoxLayout;
  auto* title = textLabel(QStringLiteral("Why suggested"), 17, primary, this);
  title->setWordWrap(false);
  title->setFont(sizedFont(title->font(), 17, QFont::Medium));
  header->addWidget(title);
  header->addStretch(1);
  close_ =
      ControlButton::quiet(symbolIcon(QStringLiteral("xmark"), secondary), QStringLiteral("Close explanation"), this);
  connect(close_, &ControlButton::clicked, this, [this] { dismiss_(); });
  header->addWidget(close_, 0, Qt::AlignVCenter);
  column->addLayout(header);

  // The explanation: reason, quote, and the way to the original.
  explanation_ = new QWidget(this);
  auto* explained = new QVBoxLayout(explanation_);
  explained->setContentsMargins(0, 0, 0, 0);
  explained->setSpacing(16);
  reason_ = textLabel({}, 13, primary, explanation_);
  reason_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  explained->addWidget(reason_);
  auto* quoteRow = new QHBoxLayout;
  quoteRow->setSpacing(12);
  quoteRow->addWidget(new QuoteBar(appearance, explanation_));
  quote_ = textLabel({}, 13, secondary, explanation_);
  quote_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  quoteRow->addWidget(quote_, 1, Qt::AlignTop);
  explained->addLayout(quoteRow);
  showOriginal_ = popoverAction(QStringLiteral("Show in original"), false, explanation_);
  showOriginal_->setIcon(symbolIcon(QStringLiteral("doc.text"), primary));
  // popoverAction() fixed the size before there was an icon, so the width is measured again to
  // make room for it.
  showOriginal_->setFixedSize(showOriginal_->sizeHint().width(), 30);
  showOriginal_->setToolTip(QStringLiteral("Open the original thought at this passage"));
  connect(showOriginal_, &ControlButton::clicked, this, [this] { openOriginal(); });
  explained->addWidget(showOriginal_, 0, Qt::AlignLeft);
  column->addWidget(explanation_);

  // Progress while the original writing is checked.
  progress_ = new QWidget(this);
  auto* waiting = new QHBoxLayout(progress_);
  waiting->setContentsMargins(0, 8, 0, 8);
  waiting->setSpacing(10);
  waiting->addWidget(new SmallSpinner(appearance, progress_), 0, Qt::AlignVCenter);
  progressText_ = textLabel(QStringLiteral("Checking the original writing…"), 13, secondary, progress_);
  waiting->addWidget(progressText_, 1, Qt::AlignVCenter);
  column->addWidget(progress_);

  // Why there is nothing to show, and another go.
  noticeBox_ = new QWidget(this);
  auto* noticeColumn = new QVBoxLayout(noticeBox_);
  noticeColumn->setContentsMargins(0, 0, 0, 0);
  noticeColumn->setSpacing(16);
  notice_ = textLabel({}, 13, secondary, noticeBox_);
  noticeColumn->addWidget(notice_);
  tryAgain_ = popoverAction(QStringLiteral("Try again"), true, noticeBox_);
  // Not this popover's request: it may finish after the popover closed.
  connect(tryAgain_, &ControlButton::clicked, this, [this] { details_.refresh(ref_, workspaceID_, CancelToken()); });
  noticeColumn->addWidget(tryAgain_, 0, Qt::AlignLeft);
  column->addWidget(noticeBox_);

  // The connections stand before the first refresh(), because that call may already start a
  // request, and a changed signal raised during it must be heard.
  connect(&store_, &AppStore::libraryChanged, this, [this] { refresh(); });
  connect(&store_, &AppStore::readOnlyChanged, this, [this] { refresh(); });
  connect(&details_, &SuggestionDetails::changed, this, [this] { refresh(); });
  refresh();
}

// Covers deletion without abandon() before it, as when the host is destroyed while the popover
// shows.
SuggestionPopover::~SuggestionPopover() {
  request_.cancel();
}

// The host deletes a closed popover later, not at once. Without the disconnects, a library change
// in between would run refresh(), which could start a new request for a popover already hidden.
// They come before the cancel, so nothing it sets off gets back here.
void SuggestionPopover::abandon() {
  QObject::disconnect(&store_, nullptr, this, nullptr);
  QObject::disconnect(&details_, nullptr, this, nullptr);
  request_.cancel();
}

void SuggestionPopover::refresh() {
  using namespace suggestion_popover;
  // A local copy: the workspace and card pointers below point into it and stay valid until the
  // function ends.
  const Collection library = store_.archive().collection;
  const Workspace* workspace = library.workspaces.find(workspaceID_);
  const Card* card = workspace ? cardFor(*workspace, ref_) : nullptr;
  // A stored reason is not enough by itself; the evidence is worked out anew against the present
  // library, and without it the explanation is not shown.
  const std::optional<SuggestionEvidence> evidence =
      card ? SuggestionEvidencePolicy::current(*card, *workspace, library) : std::nullopt;
  const QString key = SuggestionDetails::key(workspaceID_, ref_);

  // An explanation that holds comes before the loading state, so it stays readable while another
  // request for the same key runs.
  if (evidence && card->reason) {
    shown_ = Shown::explanation;
    reason_->setText(*card->reason);
    quote_->setText(evidence->quote);
    // Kept for the click on "Show in original", which comes after the local evidence is gone.
    quotedBlock_ = evidence->blockID;
  } else if (details_.loading().contains(key)) {
    shown_ = Shown::progress;
  } else {
    shown_ = Shown::notice;
    // Read-only mode comes before a recorded failure, and it also disables "Try again"; the
    // general sentence is left for when neither applies.
    const bool readOnly = store_.readOnly();
    if (readOnly)
      notice_->setText(QStringLiteral("An explanation is not available in read-only mode."));
    else if (auto failure = details_.failure(key))
      notice_->setText(*failure);
    else
      notice_->setText(QStringLiteral("An explanation is not available yet."));
    tryAgain_->setEnabled(!readOnly);
  }
  explanation_->setVisible(shown_ == Shown::explanation);
  progress_->setVisible(shown_ == Shown::progress);
  noticeBox_->setVisible(shown_ == Shown::notice);
  // Wrapped lines decide the height at the fixed width.
  setFixedHeight(hasHeightForWidth() ? heightForWidth(kWidth) : sizeHint().height());

  // Comes last because it may raise changed and so run a nested refresh(), whose newer result must
  // not be overwritten by this one. A workspace no longer found gives an empty fingerprint, which
  // ends the request.
  followInput(workspace ? SuggestionExplanationInput(ref_, *workspace, library).fingerprint() : QString());
}

// Going from fingerprint A to A does nothing, A to B cancels the first request and asks again, and
// B to empty cancels without asking. If B then returns, it is asked for anew, since the empty
// value has replaced it.
void SuggestionPopover::followInput(const QString& fingerprint) {
  if (fingerprint == requestedFor_ && !fingerprint.isEmpty()) return;
  request_.cancel();
  request_ = CancelToken();
  // Recorded before the request goes out: if changed is raised during the call, the nested
  // refresh() finds its fingerprint here and does not ask a second time.
  requestedFor_ = fingerprint;
  if (fingerprint.isEmpty()) return;
  // The store decides whether asking is needed at all; it tells us through
  // its changed signal, which renders this popover again.
  details_.refresh(ref_, workspaceID_, request_);
}

void SuggestionPopover::openOriginal() {
  if (shown_ != Shown::explanation) return;
  // Everything needed afterwards is copied first, since dismissing may end this popover; no member
  // is touched after dismiss_().
  const ContentRef ref = ref_;
  const QString blockID = quotedBlock_;
  auto open = openOriginal_;
  // The host's close() gives the keyboard back to the canvas, so the original is opened after that
  // and can take the focus in its turn.
  dismiss_();
  if (open) open(ref, blockID);
}

void SuggestionPopover::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // Accepting the event keeps Escape from travelling on to the parent widgets.
    event->accept();
    dismiss_();
    return;
  }
  FloatingContentView::keyPressEvent(event);
}

} // namespace velmora
