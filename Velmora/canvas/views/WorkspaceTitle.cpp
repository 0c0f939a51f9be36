/*
 * Shows the open workspace's title as a menu button and swaps in a text field while it is renamed.
 * renamingID_ holds the state: beginRename() sets it, and finishRename() and cancelRename() clear
 * it before the field is hidden, so signals sent by the hiding find nothing left to finish. The
 * store owns the title; refresh() copies it to the button, which has no text until the first call.
 * Callbacks from setActions() may be unset and are tested before use.
 */
#include "Velmora/canvas/views/WorkspaceTitle.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/MenuTrace.h"
#include "Velmora/controls/NameField.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/SidebarPinning.h"
#include "Velmora/store/WorkspaceRenaming.h"
#include "core/model/Availability.h"
#include "core/model/ContentSize.h"
#include "core/model/WorkspaceTitles.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>

#include <algorithm>
#include <cmath>
#include <utility>

namespace velmora {

namespace {

// The button, the field and titleWidth() share this font, so the measured width matches what is
// drawn.
QFont titleFont() {
  QFont font;
  font.setPixelSize(16);
  font.setWeight(QFont::Medium);
  return font;
}

} // namespace

WorkspaceTitle::WorkspaceTitle(AppStore& store, QWidget* parent) : QWidget(parent), store_(store) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  // The title, then the chevron that says it opens a menu, 6 points inside
  // each side.
  ControlButton::Style style;
  style.textPadding = 6;
  style.menuChevron = true;
  button_ = new ControlButton(style, this);
  button_->setFixedHeight(32);
  button_->setObjectName(QStringLiteral("workspace-title"));
  button_->setFont(titleFont());
  // A title is one line of at most a paragraph's length, pasted or typed; a
  // longer paste says what it left out.
  auto* field = new NameField(QString(), contentSize::kLongestParagraph, this);
  connect(field, &NameField::pastedTextCut, this, [this] {
    store_.updateInterface(
        [](InterfaceState& ui) { ui.notice = NameField::cutNotice(contentSize::kLongestParagraph); });
  });
  field_ = field;
  field_->setObjectName(QStringLiteral("workspace-title-field"));
  field_->setPlaceholderText(kUntitledWorkspace);
  field_->setAccessibleName(QStringLiteral("Workspace title"));
  field_->setFont(titleFont());
  field_->setFixedHeight(24);
  field_->hide();
  // The filter sees Escape before the line edit does.
  field_->installEventFilter(this);
  row->addWidget(button_);
  row->addWidget(field_);
  connect(button_, &ControlButton::clicked, this, [this] {
    QMenu* menu = makeMenu(this);
    // popup() returns at once, so the menu has to outlive this handler and deletes itself on
    // closing. Each click builds a new one from the store's state at that moment.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    traceActiveMenuItems(*menu);
    menu->popup(button_->mapToGlobal(QPoint(0, button_->height())));
  });
  // Return sends both signals, and losing the focus sends the second. Whichever call comes first
  // empties renamingID_, and the later ones return at once.
  connect(field_, &QLineEdit::returnPressed, this, &WorkspaceTitle::finishRename);
  connect(field_, &QLineEdit::editingFinished, this, &WorkspaceTitle::finishRename);
}

void WorkspaceTitle::setAppearance(Appearance appearance) {
  button_->setAppearance(appearance);
}

int WorkspaceTitle::titleWidth(const QString& title) {
  const QString shown = title.isEmpty() ? kUntitledWorkspace : title;
  const double measured = QFontMetricsF(titleFont()).horizontalAdvance(shown);
  // Of the 32 pixels the button needs 27: two paddings of 6, the chevron's 9 and its gap of 6. A
  // title measuring 100.2 gives 101 + 32 = 133; one of 340.5 gives 373, held to 360, and the
  // button elides it.
  return std::clamp(static_cast<int>(std::ceil(measured)) + 32, 32, kMaximumWidth);
}

void WorkspaceTitle::refresh() {
  const std::optional<Workspace> workspace = store_.workspace();
  // A rename belongs to one workspace and ends without saving when that workspace is no longer the
  // open one. A new title on the same workspace doesn't end it.
  if (renamingID_ && (!workspace || workspace->id != *renamingID_ || store_.readOnly())) cancelRename();
  const QString title = workspace ? workspace->title : QString();
  const QString shown = title.isEmpty() ? kUntitledWorkspace : title;
  const int width = titleWidth(title);
  button_->setText(shown);
  button_->setFixedWidth(width);
  button_->setToolTip(QStringLiteral("Workspace actions: ") + title);
  button_->setAccessibleName(QStringLiteral("Workspace actions: ") + title);
  const bool covered = store_.interface().showSearch || store_.interface().showSettings;
  // Disabling this widget disables the button and the field inside it as well.
  setEnabled(!covered);
}

// The handlers for tasks, pin and Trash keep the id by value, so they act on the workspace the
// menu was made for even if another has opened since. Rename instead reads the open workspace when
// it is chosen. With no workspace the menu is empty.
QMenu* WorkspaceTitle::makeMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  const std::optional<Workspace> workspace = store_.workspace();
  if (!workspace) return menu;
  const bool readOnly = store_.readOnly();
  const QString id = workspace->id;
  if (workspace->center && isAvailable(store_.archive().collection, *workspace->center)) {
    QAction* start =
        menu->addAction(workspace->center->isThought() ? QStringLiteral("New workspace from this thought")
                                                       : QStringLiteral("New workspace from this passage"));
    start->setEnabled(!readOnly);
    connect(start, &QAction::triggered, this, [this, centre = *workspace->center] {
      // Asked again here, because the library may have become read-only while the menu stood open.
      if (!store_.readOnly() && actions_.startWorkspace) actions_.startWorkspace(centre);
    });
  }
  connect(menu->addAction(QStringLiteral("View tasks")), &QAction::triggered, this,
          [this, id] { store_.neighbours().browsing().browseTasks(store_, id); });
  menu->addSeparator();
  QAction* rename = menu->addAction(QStringLiteral("Rename workspace…"));
  rename->setEnabled(!readOnly);
  connect(rename, &QAction::triggered, this, &WorkspaceTitle::beginRename);
  // Pinning and the Trash are offered only for a saved workspace. Pinning stays enabled in a
  // read-only library, unlike the other changes.
  if (workspace->saved) {
    const std::vector<QString>& pins = store_.interface().pinnedWorkspaceIDs;
    const bool pinned = std::ranges::find(pins, id) != pins.end();
    connect(menu->addAction(pinned ? QStringLiteral("Unpin workspace") : QStringLiteral("Pin workspace")),
            &QAction::triggered, this, [this, id] { toggleWorkspacePin(store_, id); });
    menu->addSeparator();
    QAction* trash = menu->addAction(QStringLiteral("Move workspace to Trash…"));
    trash->setEnabled(!readOnly);
    connect(trash, &QAction::triggered, this, [this, id] {
      if (actions_.trashWorkspace) actions_.trashWorkspace(id);
    });
  }
  return menu;
}

void WorkspaceTitle::beginRename() {
  const std::optional<Workspace> workspace = store_.workspace();
  if (!workspace || store_.readOnly()) return;
  // A short title still gets room to type: a title width of 133 gives 145, raised to 160, while
  // 355 gives 367, held to 360.
  const int width = std::clamp(titleWidth(workspace->title) + 12, 160, kMaximumWidth);
  renamingID_ = workspace->id;
  originalTitle_ = workspace->title;
  field_->setText(workspace->title);
  field_->setFixedWidth(width);
  button_->hide();
  field_->show();
  field_->selectAll();
  field_->setFocus(Qt::OtherFocusReason);
}

void WorkspaceTitle::finishRename() {
  if (!renamingID_) return;
  // Emptied before hideField(), because hiding a focused field sends editingFinished, which leads
  // back here.
  const QString id = *std::exchange(renamingID_, std::nullopt);
  hideField();
  const std::optional<Workspace> workspace = store_.workspace();
  // Typed for a workspace no longer open: dropped.
  if (!workspace || workspace->id != id) return;
  const QString draft = field_->text();
  // Spaces put around an unchanged title rename nothing: " Notes " still equals "Notes". The
  // comparison is with the title as it was when the rename began.
  if (draft.trimmed() == originalTitle_) return;
  renameWorkspace(store_, draft);
  finishWorkspaceRename(store_);
  refresh();
}

void WorkspaceTitle::cancelRename() {
  // Cleared first for the same reason as in finishRename(): otherwise the focus leaving the field
  // would save the draft.
  renamingID_.reset();
  hideField();
}

void WorkspaceTitle::hideField() {
  // Hidden with the keyboard, the field would pass it on along the tab
  // order, to the toolbar's next button, where a Space would press it.
  if (field_->window()->focusWidget() == field_ && actions_.focusCanvas) actions_.focusCanvas();
  field_->hide();
  button_->show();
}

bool WorkspaceTitle::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    cancelRename();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

} // namespace velmora
