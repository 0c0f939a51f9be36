/*
 * Builds the settings page once, in the constructor, and afterwards only updates its widgets:
 * refresh() takes one copy of the connection's state and derives the changing texts, visibility
 * and enabled flags from it. User actions travel the other way, as calls on the connection, whose
 * changed signal runs refresh() again. The free functions turn a state into a status text and two
 * yes-or-no answers, so the parts of the page agree on what counts as busy or locked. Every widget
 * must exist before the constructor's closing refresh(), which uses them unchecked.
 */
#include "Velmora/intelligence/views/AiSettingsPage.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/QuestionBox.h"
#include "Velmora/controls/SettingsRows.h"
#include "Velmora/controls/WindowQuestion.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Plain text format keeps markup characters visible as typed. The colour goes in through the
// palette's WindowText role, which QLabel draws its text with.
QLabel* wrappingText(const QString& text, int pixelSize, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  label->setFont(font);
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  return label;
}

bool restoring(const ModelConnectionState& state) {
  return state.credential == CredentialState::restoring;
}

} // namespace

// The order of the tests is the rule. A state with both working and connectionError set reads
// "Connecting…" or "Disconnecting…", so an earlier error does not hide the operation now running.
QString aiStatusText(const ModelConnectionState& state) {
  if (restoring(state))
    return state.waitingForKeychain ? QStringLiteral("Waiting for keyring access")
                                    : QStringLiteral("Restoring connection…");
  // Only configured tells the two operations apart: with a key in use the running one is shown as
  // a disconnect, without one as a connect.
  if (state.working) return state.configured ? QStringLiteral("Disconnecting…") : QStringLiteral("Connecting…");
  if (state.connectionError || state.clientError) return QStringLiteral("Needs attention");
  // A locked key, or one the keyring failed to give, needs access; a
  // keyring that isn't there, or an item holding no key, is said as such,
  // not as a key waiting to be let through.
  if (aiNeedsUnlock(state)) return QStringLiteral("Saved key needs access");
  // Reached only for a failure of another kind than error, since aiNeedsUnlock() has already taken
  // that kind.
  if (state.credential == CredentialState::failed) return QStringLiteral("Keyring unavailable");
  if (state.configured) return state.status;
  return QStringLiteral("Not connected");
}

bool aiBusy(const ModelConnectionState& state) {
  return restoring(state) || state.working;
}

// A saved key that is locked, or that the keyring failed to read, can be
// asked for again; with no keyring, or an item that holds no key, there is
// nothing to unlock.
bool aiNeedsUnlock(const ModelConnectionState& state) {
  // The failure kind counts only together with the failed state; in any other state it is ignored.
  return state.credential == CredentialState::locked ||
         (state.credential == CredentialState::failed && state.keyringFailure.kind == KeyringFailure::Kind::error);
}

void askToDisconnect(QWidget* parent, std::function<void(bool)> answered) {
  auto* alert = new QuestionBox(QStringLiteral("Disconnect AI?"),
                                QStringLiteral("This removes the API key from this computer. Search by meaning and "
                                               "new suggestions will be unavailable until you reconnect. Your "
                                               "writing stays here."),
                                parent);
  QPushButton* cancel = alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
  QPushButton* disconnect = alert->addButton(QStringLiteral("Disconnect"), QMessageBox::DestructiveRole);
  // Return and Escape both land on Cancel, so removing the key takes a deliberate choice of the
  // other button.
  alert->setDefaultButton(cancel);
  alert->setEscapeButton(cancel);
  askOverWindow(alert, disconnect, std::move(answered));
}

// The connection is kept in a QPointer: once it is destroyed, the handlers and refresh() find null
// and do nothing. It must still be alive here, for the signal connection and the first refresh().
AiSettingsPage::AiSettingsPage(ModelConnectionSeam& connection, Appearance appearance, DisconnectConfirmation confirm,
                               QWidget* parent)
    : QWidget(parent), connection_(&connection), confirm_(std::move(confirm)) {
  const QColor secondary = settingsSecondaryText(appearance);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(20);

  // 1. The status row, with an indicator or "Disconnect…" as its action.
  statusAction_ = new QWidget;
  auto* actionRow = new QHBoxLayout(statusAction_);
  actionRow->setContentsMargins(0, 0, 0, 0);
  busy_ = new QProgressBar(statusAction_);
  // An empty range, 0 to 0, makes the bar run without a percentage, as the state carries no
  // measure of progress.
  busy_->setRange(0, 0);
  busy_->setTextVisible(false);
  busy_->setFixedSize(64, 8);
  busy_->setAccessibleName(QStringLiteral("Working"));
  disconnect_ = makeSettingsActionButton(QStringLiteral("Disconnect…"), ControlEmphasis::secondary, false, appearance,
                                         statusAction_);
  disconnect_->setAccessibleName(QStringLiteral("Disconnect AI"));
  connect(disconnect_, &ControlButton::clicked, this, [this] {
    // Without a confirmation function the click does nothing, so this page never removes the key
    // unasked; calling an empty std::function would throw.
    if (!connection_ || !confirm_) return;
    // The page may be made again, or closed, while the question is open.
    confirm_(this, [self = QPointer<AiSettingsPage>(this)](bool confirmed) {
      // The page is tested before its member is read, and the connection separately, since either
      // may be gone by the time the answer arrives.
      if (confirmed && self && self->connection_) self->connection_->disconnectKey();
    });
  });
  actionRow->addWidget(busy_, 0, Qt::AlignVCenter);
  actionRow->addWidget(disconnect_);
  // The detail starts empty because refresh() writes it, first at the end of this constructor.
  status_ = new SettingsRow(QStringLiteral("OpenAI"), QString(), statusAction_, appearance, this);
  column->addWidget(status_);

  // 2. While the saved key is read: what is happening.
  restoring_ = wrappingText(QString(), 12, secondary, this);
  column->addWidget(restoring_);

  // ... with no key in use: the connect block.
  connectBlock_ = new QWidget(this);
  auto* block = new QVBoxLayout(connectBlock_);
  block->setContentsMargins(0, 0, 0, 0);
  block->setSpacing(20);
  block->addWidget(wrappingText(QStringLiteral("Connect an API key for search by meaning, related writing, "
                                               "overviews, and automatic titles."),
                                13, secondary, connectBlock_));
  // Part of the connect block, so it disappears with it; error_ sits in the page's own column and
  // can show while a key is in use.
  credentialIssue_ = new SettingsIssueText(QString(), appearance, connectBlock_);
  block->addWidget(credentialIssue_);
  auto* entry = new QHBoxLayout;
  entry->setSpacing(8);
  key_ = new QLineEdit(connectBlock_);
  key_->setEchoMode(QLineEdit::Password);
  key_->setPlaceholderText(QStringLiteral("OpenAI API key"));
  key_->setAccessibleName(QStringLiteral("OpenAI API key"));
  key_->setMinimumHeight(30);
  // textEdited reports only the user's edits, not setText(). When refresh() writes the
  // connection's key into the field, nothing is sent back through setKey(), which keeps the two
  // from calling each other in a circle.
  connect(key_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (connection_) connection_->setKey(text);
  });
  // Return starts the same connect as the button; neither asks without key
  // text or while an operation runs (the connection ignores those too).
  auto connectKey = [this] {
    if (!connection_) return;
    // Return gets here even while the Connect button is disabled, so the button's conditions are
    // tested again, on a state read at this moment.
    const ModelConnectionState state = connection_->state();
    if (!state.working && !restoring(state) && hasKeyText(state.key)) connection_->connectKey();
  };
  connect(key_, &QLineEdit::returnPressed, this, connectKey);
  connect_ =
      makeSettingsActionButton(QStringLiteral("Connect"), ControlEmphasis::primary, false, appearance, connectBlock_);
  connect(connect_, &ControlButton::clicked, this, connectKey);
  entry->addWidget(key_, 1);
  entry->addWidget(connect_);
  block->addLayout(entry);
  block->addWidget(wrappingText(QStringLiteral("Your writing and searches are sent to OpenAI. Your key is stored in "
                                               "your desktop’s keyring and stays on this computer."),
                                12, secondary, connectBlock_));
  auto* links = new QHBoxLayout;
  auto* link =
      new QLabel(QStringLiteral("<a href=\"https://platform.openai.com/api-keys\">Get an API key</a>"), connectBlock_);
  QFont linkFont = link->font();
  linkFont.setPixelSize(12);
  link->setFont(linkFont);
  link->setTextFormat(Qt::RichText);
  // The label opens the address in the browser itself, so no handler for linkActivated is needed.
  link->setOpenExternalLinks(true);
  link->setToolTip(QStringLiteral("Open OpenAI API keys in your browser"));
  links->addWidget(link);
  links->addStretch(1);
  unlock_ = makeSettingsActionButton(QStringLiteral("Unlock saved key"), ControlEmphasis::secondary, false, appearance,
                                     connectBlock_);
  connect(unlock_, &ControlButton::clicked, this, [this] {
    if (connection_) connection_->unlockSavedKey();
  });
  links->addWidget(unlock_);
  block->addLayout(links);
  column->addWidget(connectBlock_);

  // 3. The last failure.
  error_ = new SettingsIssueText(QString(), appearance, this);
  column->addWidget(error_);

  // 4. "Models and data", folded each time the page is made.
  modelsToggle_ = new QToolButton(this);
  modelsToggle_->setText(QStringLiteral("Models and data"));
  modelsToggle_->setCheckable(true);
  modelsToggle_->setAutoRaise(true);
  modelsToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  modelsToggle_->setArrowType(Qt::RightArrow);
  QFont toggleFont = modelsToggle_->font();
  toggleFont.setPixelSize(13);
  modelsToggle_->setFont(toggleFont);
  column->addWidget(modelsToggle_);
  models_ = new QWidget(this);
  auto* details = new QVBoxLayout(models_);
  details->setContentsMargins(0, 12, 0, 0);
  details->setSpacing(12);
  // The model names are literals, not read from the connection, so they have to be kept in step by
  // hand with the models in use.
  details->addWidget(
      new SettingsDetailRow(QStringLiteral("Search"), QStringLiteral("text-embedding-3-large"), appearance, models_));
  details->addWidget(new SettingsDetailRow(QStringLiteral("Suggestions, overviews & titles"),
                                           QStringLiteral("GPT-5.4 mini"), appearance, models_));
  details->addWidget(wrappingText(QStringLiteral("OpenAI processes your saved writing, relevant context, and search "
                                                 "queries. Generated overviews do not replace your writing."),
                                  12, secondary, models_));
  // toggled is raised only by a change, so the folded start is set by hand to match the unchecked
  // button and its right arrow.
  models_->hide();
  column->addWidget(models_);
  connect(modelsToggle_, &QToolButton::toggled, this, [this](bool open) {
    models_->setVisible(open);
    modelsToggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
  });

  // The signal reports only later changes, so the state as it stands now is rendered by the direct
  // call that follows.
  connect(&connection, &ModelConnectionSeam::changed, this, &AiSettingsPage::refresh);
  refresh();
}

// Sets everything from the current state without comparing it to the previous one, so it may run
// at any time and any number of times. Once the connection is gone, the page stays as last drawn.
void AiSettingsPage::refresh() {
  if (!connection_) return;
  const ModelConnectionState state = connection_->state();
  const bool busy = aiBusy(state);
  const bool isRestoring = restoring(state);

  status_->setDetail(aiStatusText(state));
  busy_->setVisible(busy);
  // The indicator and the button exclude each other. Configured and working shows only the
  // indicator, configured and idle only the button; with neither busy nor configured the whole
  // action is hidden.
  disconnect_->setVisible(!busy && state.configured);
  statusAction_->setVisible(busy || state.configured);
  // Swapping the indicator for the button changes the room the container needs, so it is fitted
  // again.
  statusAction_->adjustSize();

  restoring_->setVisible(isRestoring);
  restoring_->setText(state.waitingForKeychain
                          ? QStringLiteral("Allow Velmora to use your saved API key in your desktop’s prompt.")
                          : QStringLiteral("Restoring your saved connection…"));

  // A running connect does not hide the block: the field stays in view, disabled, until the state
  // becomes configured.
  connectBlock_->setVisible(!isRestoring && !state.configured);
  const std::optional<QString> issue = credentialIssue(state);
  credentialIssue_->setVisible(issue.has_value());
  // An absent issue also empties the text, so a hidden label does not keep an old message.
  credentialIssue_->setMessage(issue.value_or(QString()));
  // The field is the connection's key; a user typing is never interrupted.
  if (key_->text() != state.key) key_->setText(state.key);
  // Working alone decides here, not aiBusy(): while restoring, the block that holds the field is
  // hidden anyway.
  key_->setEnabled(!state.working);
  connect_->setEnabled(!state.working && hasKeyText(state.key));
  unlock_->setVisible(aiNeedsUnlock(state));
  unlock_->setEnabled(!state.working);

  // Only one failure is shown; with both set, the connection's comes before the client's.
  const std::optional<QString> error = state.connectionError ? state.connectionError : state.clientError;
  error_->setVisible(error.has_value());
  error_->setMessage(error.value_or(QString()));
}

} // namespace velmora
