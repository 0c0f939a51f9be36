/*
 * Lays out the capture field and its buttons and keeps them showing the task list session's draft
 * and destination. What the user types or picks goes into the session; the signals of the session
 * and the store then come back through refresh(), which brings the controls up to date. The menu
 * and the chosen thought's title are costly to label, so both are kept until the library's
 * revision changes or, for the menu, the scope and, for the title, the thought.
 */
#include "Velmora/tasks/views/compose/TaskComposer.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/DestinationContexts.h"
#include "Velmora/store/TaskComposerRules.h"
#include "Velmora/store/TaskOperations.h"
#include "Velmora/tasks/TaskListSession.h"
#include "Velmora/tasks/views/compose/TaskCaptureField.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Menu texts are shown as typed: "&" is no mnemonic.
QString plainMenuText(QString text) {
  // "R&D" is handed over as "R&&D" and shown as "R&D"; left single, the sign would vanish and
  // underline the D.
  return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

TaskComposer::TaskComposer(AppStore& store, TaskListSession& session, Appearance appearance, QWidget* parent)
    : QFrame(parent), store_(store), session_(session), appearance_(appearance) {
  setObjectName(QStringLiteral("task-composer"));
  setMaximumWidth(880 + 2 * 24);
  auto* outer = new QVBoxLayout(this);
  // At the sides 24 lies outside the painted box and 14 is padding inside it; below, 16 lies
  // outside and 14 inside. paintEvent() insets the box by the same 24 and 16, so the numbers must
  // change together.
  outer->setContentsMargins(24 + 14, 14, 24 + 14, 16 + 14);
  outer->setSpacing(12);

  field_ = new TaskCaptureField(this);
  field_->setFixedHeight(int(height_));
  outer->addWidget(field_);

  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  destination_ = ControlButton::toolbarAction(QStringLiteral("Choose thought…"), ControlEmphasis::quiet, true, this);
  destination_->setObjectName(QStringLiteral("task-capture-destination"));
  destination_->setAccessibleName(QStringLiteral("Add task to thought"));
  destination_->setToolTip(QStringLiteral("Choose where this task belongs"));
  destination_->setMaximumWidth(260);
  menu_ = new QMenu(this);
  connect(destination_, &QAbstractButton::clicked, this,
          [this] { menu_->popup(destination_->mapToGlobal(QPoint(0, destination_->height()))); });
  row->addWidget(destination_);
  row->addStretch(1);
  close_ = ControlButton::toolbarAction(QStringLiteral("Close"), ControlEmphasis::quiet, true, this);
  close_->setObjectName(QStringLiteral("task-capture-close"));
  close_->setToolTip(QStringLiteral("Close input · Esc"));
  connect(close_, &QAbstractButton::clicked, this, [this] { close(); });
  row->addWidget(close_);
  add_ = ControlButton::toolbarAction(QStringLiteral("Add task"), ControlEmphasis::primary, true, this);
  add_->setObjectName(QStringLiteral("task-capture-add"));
  add_->setToolTip(QStringLiteral("Add task · Return"));
  connect(add_, &QAbstractButton::clicked, this, [this] { addTask(); });
  row->addWidget(add_);
  outer->addLayout(row);

  field_->submit = [this] {
    if (canAdd()) addTask();
  };
  field_->cancel = [this] { close(); };
  field_->heightChanged = [this](double height) { takeReportedHeight(height); };
  connect(field_, &TaskCaptureField::draftEdited, this, [this](const QString& draft) { session_.setDraft(draft); });

  connect(&session_, &TaskListSession::requestsChanged, this, &TaskComposer::refresh);
  // The menu goes first: rebuilding it may store the chosen thought's title, which refresh() then
  // reads without building labels again.
  connect(&session_, &TaskListSession::stateChanged, this, [this] {
    rebuildMenu();
    refresh();
  });
  connect(&store_, &AppStore::libraryChanged, this, [this] {
    rebuildMenu();
    refresh();
  });
  connect(&store_, &AppStore::readOnlyChanged, this, &TaskComposer::refresh);

  // Taken before the first refresh(), so that a token already there isn't seen as a new request
  // for the focus; showEvent() asks for it instead.
  captureToken_ = session_.captureToken();
  dropStaleDestination();
  field_->setDraft(session_.draft());
  rebuildMenu();
  refresh();
}

bool TaskComposer::canAdd() const {
  return composerCanAdd(
      store_.archive().collection,
      ComposerDraft{store_.readOnly(), session_.draft(), session_.state().workspaceID, session_.destination()});
}

void TaskComposer::addTask() {
  // Repeated here because the button and outside callers don't pass through the check in the
  // field's submit.
  if (!canAdd()) return;
  createTask(store_);
}

void TaskComposer::close() {
  // Only the session is told; nothing here hides the composer itself.
  session_.setComposing(false);
  session_.renewFocusToken();
}

void TaskComposer::takeReportedHeight(double height) {
  // A rejected height leaves height_ alone, so the next report is compared with the last height
  // applied and small steps can add up.
  if (!heightChangeMatters(height_, height)) return;
  height_ = height;
  // The widget takes whole pixels: 47.6 is set as 48, while height_ keeps 47.6 for the next
  // comparison.
  field_->setFixedHeight(int(std::lround(height)));
}

void TaskComposer::dropStaleDestination() {
  session_.setDestination(
      composerKeptDestination(store_.archive().collection, session_.state().workspaceID, session_.destination()));
}

QString TaskComposer::destinationTitle(const QString& thoughtID) {
  const std::int64_t revision = store_.revisions().collection;
  // One title is held, good for one thought at one revision. When the library goes from revision 7
  // to 8 the same thought is labelled again, so a rename shows.
  if (!destinationTitle_ || destinationTitle_->revision != revision || destinationTitle_->thoughtID != thoughtID) {
    const Collection& library = store_.archive().collection;
    destinationTitle_ =
        DestinationTitle{revision, thoughtID,
                         DestinationContexts::buildFor({thoughtID}, library, false).thoughtTitle(thoughtID, library)};
  }
  return destinationTitle_->title;
}

void TaskComposer::rebuildMenu() {
  // The offered thoughts and their labels follow the library and the scope
  // alone; a selection or page change leaves the menu as it is.
  const std::pair made{store_.revisions().collection, session_.state().workspaceID};
  // The first call gets past this, as menuMadeFor_ starts empty.
  if (menuMadeFor_ == made) return;
  menuMadeFor_ = made;
  menu_->clear();
  const Collection& library = store_.archive().collection;
  const std::vector<QString> offered = composerDestinations(library, session_.state().workspaceID);
  if (!offered.empty()) {
    QSet<QString> ids(offered.begin(), offered.end());
    // The chosen thought's title comes from the same labels.
    const std::optional<QString> chosen = session_.destination();
    // The chosen thought may not be among the offered ones, so it joins the set to get a label; if
    // it is there already, the set stays the same.
    if (chosen) ids.insert(*chosen);
    const DestinationContexts contexts = DestinationContexts::buildFor(ids, library, false);
    // Stored under the revision read above, so destinationTitle() finds it current.
    if (chosen) destinationTitle_ = DestinationTitle{made.first, *chosen, contexts.thoughtTitle(*chosen, library)};
    for (const QString& id : offered) {
      QAction* action = menu_->addAction(plainMenuText(contexts.thoughtTitle(id, library)));
      action->setObjectName(QStringLiteral("task-capture-destination-") + id);
      connect(action, &QAction::triggered, this, [this, id] { session_.setDestination(id); });
    }
  }
  // With no thought offered, the menu still gets the entry below.
  menu_->addSeparator();
  QAction* outside = menu_->addAction(QStringLiteral("Outside this workspace"));
  outside->setObjectName(QStringLiteral("task-capture-outside"));
  // Dropping the scope lifts the limit, so refresh() hides the chooser; the renewed token brings
  // the keyboard back to the field.
  connect(outside, &QAction::triggered, this, [this] {
    session_.setDestination(std::nullopt);
    session_.setScope(std::nullopt);
    session_.renewCaptureToken();
  });
}

void TaskComposer::refresh() {
  // An equal text is ignored, so a draft that has just come from the field keeps its caret and
  // undo history.
  field_->setDraft(session_.draft());
  const bool limited = session_.state().workspaceID.has_value();
  destination_->setVisible(limited);
  if (limited) {
    const std::optional<QString> chosen = session_.destination();
    destination_->setText(chosen ? destinationTitle(*chosen) + QStringLiteral("  \u25BE")
                                 : QStringLiteral("Choose thought…  \u25BE"));
  }
  add_->setEnabled(canAdd());
  // Tokens are compared, not counted: several renewals since the last refresh() give one request
  // for the focus.
  if (session_.captureToken() != captureToken_) {
    captureToken_ = session_.captureToken();
    field_->takeFocus();
  }
}

void TaskComposer::showEvent(QShowEvent* event) {
  QFrame::showEvent(event);
  // The library or the scope may have changed while the composer was hidden.
  dropStaleDestination();
  field_->takeFocus();
}

void TaskComposer::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // A composer 928 wide and 110 high gets a box 880 by 94, starting at x 24 and y 0.
  const QRectF box = QRectF(rect()).adjusted(24, 0, -24, -16);
  QPainterPath path;
  path.addRoundedRect(box, 12, 12);
  painter.fillPath(path, paletteColor(PaletteColor::inset, appearance_));
}

} // namespace velmora
