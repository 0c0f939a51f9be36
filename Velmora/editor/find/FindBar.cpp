/*
 * Builds the row of find controls and turns typing, clicks and keys into calls of the callbacks
 * the owner has set; a callback left unset is skipped. Edits arrive through the field's own
 * signal, while Escape and Return are caught by an event filter before the field sees them. Two
 * flags hold reports back: one while the owner sets the text, one while an input method composes.
 */
#include "Velmora/editor/find/FindBar.h"

#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace velmora {

namespace {

QPushButton* findBarButton(const QString& title, const QString& tip, QWidget* parent) {
  auto* button = new QPushButton(title, parent);
  button->setToolTip(tip);
  button->setAccessibleName(tip);
  // The keyboard stays in the field; the buttons are for the pointer.
  button->setFocusPolicy(Qt::NoFocus);
  // In a dialog a push button is auto-default unless told otherwise, and Return in the field could
  // then press it besides stepping.
  button->setAutoDefault(false);
  return button;
}

} // namespace

FindBar::FindBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("find-bar"));
  setAutoFillBackground(true);
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("find-field"));
  field_->setPlaceholderText(QStringLiteral("Find in document"));
  field_->setAccessibleName(QStringLiteral("Find in document"));
  field_->setClearButtonEnabled(true);
  field_->setMinimumWidth(80);
  // The filter has to sit on the field itself, since that is where the key and input method events
  // are delivered.
  field_->installEventFilter(this);
  count_ = new QLabel(this);
  count_->setObjectName(QStringLiteral("find-count"));
  count_->setAccessibleName(QStringLiteral("Find results"));
  QFont small = count_->font();
  small.setPixelSize(11);
  count_->setFont(small);
  count_->setForegroundRole(QPalette::PlaceholderText);
  count_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
  previous_ = findBarButton(QStringLiteral("↑"), QStringLiteral("Previous match · Ctrl+Shift+G"), this);
  next_ = findBarButton(QStringLiteral("↓"), QStringLiteral("Next match · Ctrl+G"), this);
  done_ = findBarButton(QStringLiteral("Done"), QStringLiteral("Edit current match"), this);
  close_ = findBarButton(QStringLiteral("×"), QStringLiteral("Close Find and return to previous position · Esc"), this);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 0, 12, 0);
  row->setSpacing(6);
  row->addWidget(field_, 1, Qt::AlignVCenter);
  for (QWidget* control : std::initializer_list<QWidget*>{count_, previous_, next_, done_, close_})
    row->addWidget(control, 0, Qt::AlignVCenter);
  setFixedHeight(kHeight);

  // textChanged also fires for text set by code, so the flag from setQuery decides whether the
  // change is the user's.
  connect(field_, &QLineEdit::textChanged, this, [this] {
    if (!settingQuery_ && queryChanged) queryChanged();
  });
  connect(previous_, &QPushButton::clicked, this, [this] {
    if (step) step(-1);
  });
  connect(next_, &QPushButton::clicked, this, [this] {
    if (step) step(1);
  });
  connect(done_, &QPushButton::clicked, this, [this] {
    if (accept) accept();
  });
  connect(close_, &QPushButton::clicked, this, [this] {
    if (cancel) cancel();
  });
  // No query has been searched yet, so stepping and accepting start disabled until the owner
  // reports matches.
  setHasMatches(false);
}

void FindBar::setQuery(const QString& query) {
  // setText emits textChanged before it returns, so the flag needs to be up only around this one
  // call.
  settingQuery_ = true;
  field_->setText(query);
  settingQuery_ = false;
}

void FindBar::setCount(const QString& text) {
  count_->setText(text);
}

void FindBar::setHasMatches(bool has) {
  // Closing stays possible without matches. Only the buttons are disabled: Return in the field
  // still calls step.
  for (QPushButton* button : {previous_, next_, done_}) button->setEnabled(has);
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_) {
    // A commit arrives with an empty preedit string, which ends the composing state; until then
    // Escape and Return go on to the field.
    if (event->type() == QEvent::InputMethod)
      composing_ = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty();
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      const bool escape = key->key() == Qt::Key_Escape;
      const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
      if ((escape || enter) && !composing_) {
        // Claimed before any shortcut, handled on the press.
        event->accept();
        // Accepting the ShortcutOverride makes Qt send the key on as an ordinary KeyPress. Acting
        // only on that second event gives one step per press; Shift+Return steps back.
        if (event->type() == QEvent::KeyPress) {
          if (escape && cancel) cancel();
          if (enter && step) step(key->modifiers() & Qt::ShiftModifier ? -1 : 1);
        }
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

} // namespace velmora
